#pragma once
// OptionScript: the options panel of a race: a summary of the race setup, resume, restart and
// back to the menu. Showing the panel pauses a single-player race (time scale 0); a multiplayer
// race goes on. UIController opens and closes it with the Escape or back key.
//
// Scene content: put it on the options panel, built inactive; set textOptionMap and
// textOptionEnemy; bind the resume button's onClick to OnClickResume, restart to OnClickRestart
// and menu to OnClickMenu.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

class GameController;

class OptionScript : public eng::Component {
public:
    eng::Ref<eng::Label> textOptionMap;
    eng::Ref<eng::Label> textOptionEnemy;

    // Hides the panel and lets the race run on.
    void OnClickResume();
    void OnClickRestart();
    void OnClickMenu();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;

private:
    eng::Ref<GameController> gameController;
};
