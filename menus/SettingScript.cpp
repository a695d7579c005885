#include "menus/SettingScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "menus/MenuWidgets.h"
#include "state/GameController.h"
#include "state/GameMusic.h"

void SettingScript::OnCreate() {
    eng::GameObject* controller = eng::FindWithTag("GameController");
    // Without a controller the music lookup is skipped too; ToggleMusic can then still reach the
    // player through GameMusic::Instance().
    if (!controller) return;
    gameController = controller->GetComponent<GameController>();
    if (eng::GameObject* music = eng::FindWithTag("GameMusic")) gameMusic = music->GetComponent<GameMusic>();
}

void SettingScript::OnStart() {
    // Set without notifying, so that loading the panel does not run ToggleMusic and start or stop
    // the music.
    if (eng::Toggle* t = toggleSound.Get()) t->SetIsOnWithoutNotify(GameController::IsEnableSound());
    if (eng::Toggle* t = toggleMusic.Get()) t->SetIsOnWithoutNotify(GameController::IsEnableMusic());
}

void SettingScript::OnUpdate() {
    if (panelQuit && eng::Input::BackPressed()) ShowQuitPanel();
}

void SettingScript::ToggleMusic() {
    if (eng::Toggle* toggle = toggleMusic.Get()) PlayMusic(toggle->IsOn());
}

void SettingScript::PlayMusic(bool on) {
    // This scene's own copy of the player gives way to the kept one; drive the one that plays.
    GameMusic* music = GameMusic::Instance() ? GameMusic::Instance() : gameMusic.Get();
    if (!music) return;
    if (eng::AudioSource* source = music->Source()) {
        if (on && !source->IsPlaying())
            source->Play();
        else if (!on)
            source->Stop();
    }
    music->isPlaying = on;
}

void SettingScript::SaveSettingPanel() {
    if (eng::Toggle* t = toggleSound.Get()) GameController::IsEnableSound(t->IsOn());
    if (eng::Toggle* t = toggleMusic.Get()) GameController::IsEnableMusic(t->IsOn());
    ShowSettingPanel(false);
}

void SettingScript::ShowSettingPanel(bool isActive) {
    if (isActive) {
        OnStart();  // the switches show the settings in force, not a flip left unsaved
        menus::Show(panelSettings, true);
    } else {
        const bool wasOpen = panelSettings.Get() && panelSettings.Get()->ActiveSelf();
        if (GameController* c = gameController.Get(); c && wasOpen) c->PlaySoundFile(GameController::SOUND_UI_CLOSE);
        // Left without saving, a music flip is taken back: the music plays as the setting says,
        // and the switch shows it so when the panel opens again.
        if (wasOpen && toggleMusic && GameController::IsEnableMusic() != toggleMusic->IsOn())
            PlayMusic(GameController::IsEnableMusic());
        menus::Show(panelSettings, false);
        menus::Show(panelMenu, true);
    }
}

void SettingScript::ShowQuitPanel() {
    // Pressing back again while the confirmation is up changes nothing and plays no second sound.
    if (GameController* c = gameController.Get(); c && panelQuit.Get() && !panelQuit.Get()->ActiveSelf())
        c->PlaySoundFile(GameController::SOUND_UI_OPEN);
    menus::Show(panelQuit, true);
}
