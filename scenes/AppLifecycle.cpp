/*
 * Turns app events into calls on the audio system, the preference store, the replay writers and
 * the race. Going to the background holds the race first, then suspends sound and flushes both
 * stores before returning. Coming back only resumes sound, so a held race stays paused.
 */
#include "scenes/AppLifecycle.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Sprite.h"
#include "engine/resources/PreferenceStore.h"
#include "race/RaceReplays.h"
#include "race/UIController.h"
#include "state/GameController.h"

void AppLifecycle::OnAppEvent(eng::AppEvent event) {
    eng::AudioSystem* audio = eng::AudioSystem::Current();
    switch (event) {
        case eng::AppEvent::Background:
            HoldRace();
            if (audio) audio->Suspended(true);
            eng::PreferenceStore::Global().Flush();
            RaceReplays::Flush();
            break;
        case eng::AppEvent::Foreground:
            if (audio) audio->Suspended(false);
            break;
        case eng::AppEvent::LowMemory:
            eng::Sprites::ClearCache();
            eng::AudioClips::ClearCache();
            break;
    }
}

void AppLifecycle::HoldRace() {
    if (!eng::Engine::Exists()) return;
    UIController* hud = eng::Engine::Current().FindObjectOfType<UIController>();
    if (!hud) return;
    // Done before the returns below, so the pedals are let go in a multiplayer race too.
    GameController::IsGasPressed(false);
    GameController::IsBrakePressed(false);
    // A LAN race is not ours to stop; a finished one has nothing left to pause.
    if (GameController::IsMultiplayer() || GameController::IsRaceCompleted() || GameController::IsPlayerFinished())
        return;
    eng::GameObject* panel = hud->optionPanel.Get();
    // An open panel means the race was already held, so a repeated event changes nothing more.
    if (!panel || panel->ActiveSelf()) return;
    panel->SetActive(true);  // the options panel pauses a single-player race as it shows
    GameController::Pause();
}
