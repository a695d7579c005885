#pragma once
// OptionScript: the options panel of a race: a summary of the race setup, resume, restart and
// back to the menu. Showing the panel pauses a single-player race (time scale 0); a multiplayer
// race goes on. UIController opens and closes it with the Escape or back key.
//
// Scene content: put it on the options panel, built inactive; set textOptionMap and
// textOptionEnemy; bind the resume button's onClick to OnClickResume, restart to OnClickRestart
// and menu to OnClickMenu. toggleFps (optional) shows the frame-rate readout: bind its
// onValueChanged to OnChangeFps.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

class GameController;

class OptionScript : public eng::Component {
public:
    eng::Ref<eng::Label> textOptionMap;
    eng::Ref<eng::Label> textOptionEnemy;
    eng::Ref<eng::Toggle> toggleFps;

    // The preference that keeps the readout on from one run to the next (1 shown, 0 hidden).
    static constexpr const char* kShowFpsKey = "ShowFps";

    // Hides the panel and lets the race run on.
    void OnClickResume();
    void OnClickRestart();
    void OnClickMenu();
    void OnChangeFps(bool shown);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;

private:
    eng::Ref<GameController> gameController;
};
