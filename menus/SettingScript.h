#pragma once
// SettingScript: the settings panel (sound and music switches, applied when saved) and the quit
// confirmation that the back key opens. The music switch starts or stops the music at once; the
// settings themselves change only on save, and leaving without saving takes the music back. Without panelQuit the back key is left to the screen.
//
// Scene content: bind the music switch to ToggleMusic, the save control to SaveSettingPanel, the
// settings control to ShowSettingPanel(true), and the quit confirmation's accept control to
// GameController::QuitApplication.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Toggle.h"

class GameController;
class GameMusic;

class SettingScript : public eng::Component {
public:
    eng::ObjectRef panelMenu;
    eng::ObjectRef panelSettings;
    eng::ObjectRef panelQuit;
    eng::Ref<eng::Toggle> toggleSound;
    eng::Ref<eng::Toggle> toggleMusic;

    void SaveSettingPanel();
    void ToggleMusic();
    void ShowSettingPanel(bool isActive);
    void ShowQuitPanel();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void PlayMusic(bool on);

    eng::Ref<GameController> gameController;
    eng::Ref<GameMusic> gameMusic;
};
