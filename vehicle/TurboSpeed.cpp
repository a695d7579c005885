/*
 * Runs the turbo button. A press raises the shared turbo flag, which the vehicle's fixed step
 * reads to speed up the wheel motors and SmokeController reads to show its trail, and starts a
 * countdown that lowers the flag again.
 */
#include "vehicle/TurboSpeed.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "state/GameController.h"

void TurboSpeed::OnStart() {
    gameController = GameController::Instance();
    iTurboLevel = GameController::Part4Level();
    if (eng::Label* label = textTurbo.Get()) label->text = std::to_string(iTurboLevel);
}

void TurboSpeed::Button_Turbo_Activated() {
    GameController::IsTurboActivated(true);
    // The turbo's own source obeys the sound switch like every other game sound.
    if (auto* audio = gameObject().GetComponent<eng::AudioSource>(); audio && GameController::IsEnableSound())
        audio->Play();
    // Every press has its own countdown: after presses at 0 s and 1.5 s the turbo ends at 2 s, and
    // the second countdown finds the flag already lowered at 3.5 s.
    StartRoutine(TurboCountdown(kTurboSec));
    --iTurboLevel;
    if (iTurboLevel > 0) {
        if (eng::Label* label = textTurbo.Get()) label->text = std::to_string(iTurboLevel);
        return;
    }
    if (eng::Label* label = textTurbo.Get()) label->text.clear();
    // Only the button is disabled; the countdown of this last use still runs and ends the turbo.
    if (eng::GameObject* panel = panelTurbo.Get())
        if (auto* button = panel->GetComponentInChildren<eng::Button>()) button->Interactable(false);
}

eng::Routine TurboSpeed::TurboCountdown(float p_countdown) {
    co_await eng::WaitForSeconds{p_countdown};
    GameController::IsTurboActivated(false);
}
