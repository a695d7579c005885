#include "race/UIController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ads/AdSdk.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "race/Speedometer.h"
#include "state/GameController.h"
#include "state/RaceInputs.h"

namespace {

// What "%02d" prints; the clock is set every step, and snprintf cost more than the rest of it.
std::string TwoDigits(int value) { return (value >= 0 && value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

void UIController::OnStart() {
    gameController = GameController::Instance();
    // The reset clears the started flag, so it must come before the lines below that may set it.
    ResetVars();
    const int countdown = GameController::StartCountdown();
    if (countdown <= 0)
        GameController::IsRaceStarted(true);
    else
        StartRoutine(StartCountdown(countdown));
}

void UIController::ResetVars() {
    fTime = 0.0f;
    countdownTime = 0.0f;
    iMinute = 0;
    iSecond = 0;
    GameController::PlayerRank(0);
    GameController::RaceTime(0.0f);
    GameController::CoinCollected(0);
    GameController::TotalBroken(0);
    GameController::TotalRefuel(0);
    GameController::IsRaceSync(false);
    GameController::RaceSyncLateSec(0.0);
    GameController::IsRaceStarted(false);
    GameController::IsRaceCompleted(false);
    const int distance = GameController::MapDistance();
    if (eng::Label* label = textDistanceHalf.Get()) label->text = std::to_string(distance / 2);
    if (eng::Label* label = textDistanceFull.Get()) label->text = std::to_string(distance);
}

eng::Routine UIController::StartCountdown(int p_countdown) {
    // A full-screen advert at the scene's start goes first; the count begins once it is closed.
    while (eng::ads::IsAdCoveringScreen() || RaceInputs::IsStartHeld()) co_await eng::NextFrame{};
    if (GameController::IsMultiplayer()) {
        // Every frame: the devices' counts begin at the same moment only if none waits longer.
        while (!GameController::IsRaceSync()) co_await eng::NextFrame{};
    }
    // The devices of a multiplayer race count from one moment of the host's clock, which fell
    // `late` before this frame: the steps already past are skipped and the first is shorter.
    const double late = GameController::IsMultiplayer() ? std::max(0.0, GameController::RaceSyncLateSec()) : 0.0;
    const double goAt = eng::Time::TimeSinceSceneLoad() - late + p_countdown + 1.0;
    const int first = static_cast<int>(std::min(std::floor(late), static_cast<double>(p_countdown + 1)));
    if (eng::GameObject* panel = countdownPanel.Get()) panel->SetActive(first <= p_countdown);
    for (int i = first; i <= p_countdown; ++i) {
        const bool isStart = i >= p_countdown;
        if (eng::Label* label = textCountdown.Get()) label->text = isStart ? "START" : std::to_string(p_countdown - i);
        if (gameController)
            gameController->PlaySoundFile(isStart ? GameController::SOUND_COUNTDOWN_START
                                                  : GameController::SOUND_COUNTDOWN);
        co_await eng::WaitForSeconds{i == first ? static_cast<float>(1.0 - (late - first)) : 1.0f};
    }
    GameController::IsRaceStarted(true);
    if (GameController::IsMultiplayer()) {
        // The race clock reads 0 at the shared moment, not at this frame.
        GameController::RaceClockStartSec(goAt);
        countdownTime = static_cast<float>(goAt);
    }
    if (eng::GameObject* panel = countdownPanel.Get()) panel->SetActive(false);
}

void UIController::OnUpdate() {
    // The key is read before the early returns below, so the options panel also works during the
    // countdown and after the race.
    if (eng::Input::BackPressed()) Button_Option_Click();

    if (GameController::IsRaceCompleted()) return;
    const float t = static_cast<float>(eng::Time::TimeSinceSceneLoad());
    if (!GameController::IsRaceStarted()) {
        // The last frame before the start becomes the clock's zero. If that was at 5.0, a frame at
        // 7.5 gives fTime 2.5, shown as 02:30.
        countdownTime = t;
        return;
    }
    fTime = t - countdownTime;
    GameController::RaceTime(fTime);
    iMinute = static_cast<int>(fTime);
    iSecond = static_cast<int>((fTime - static_cast<float>(iMinute)) * 60.0f);
}

void UIController::OnFixedUpdate() {
    // The total follows the store past the finish too: a coin picked in the finish frame or
    // while the car rolls out is in the purse, and the HUD behind the result panel says so.
    if (eng::Label* label = textCoin.Get()) label->text = GameController::PlayerCoinToString();
    if (GameController::IsRaceCompleted()) return;
    if (eng::Label* label = textTime.Get()) label->text = TwoDigits(iMinute) + ":" + TwoDigits(iSecond);
    if (GameController::IsPlayerFinished()) return;
    if (eng::GameObject* object = speedometer.Get())
        if (Speedometer* gauge = object->GetComponent<Speedometer>()) gauge->SetValue(GameController::SpeedRPM());
    if (eng::Slider* slider = sliderDistance.Get()) {
        const int distance = GameController::MapDistance();
        if (distance > 0) slider->Value(GameController::Distance() / static_cast<float>(distance));
    }
}

void UIController::Button_Gas_KeyDown() {
    if (!RaceInputs::Pass(RaceControl::GasDown)) return;
    GameController::IsGasPressed(true);
    if (eng::RectTransform* pedal = transformGas.Get()) pedal->tiltXDeg = kPedalPressedTiltDeg;
}

void UIController::Button_Gas_KeyUp() {
    if (!RaceInputs::Pass(RaceControl::GasUp)) return;
    GameController::IsGasPressed(false);
    if (eng::RectTransform* pedal = transformGas.Get()) pedal->tiltXDeg = 0.0f;
}

void UIController::Button_Brake_KeyDown() {
    if (!RaceInputs::Pass(RaceControl::BrakeDown)) return;
    GameController::IsBrakePressed(true);
    if (eng::RectTransform* pedal = transformBrake.Get()) pedal->tiltXDeg = kPedalPressedTiltDeg;
}

void UIController::Button_Brake_KeyUp() {
    if (!RaceInputs::Pass(RaceControl::BrakeUp)) return;
    GameController::IsBrakePressed(false);
    if (eng::RectTransform* pedal = transformBrake.Get()) pedal->tiltXDeg = 0.0f;
}

void UIController::Button_Option_Click() {
    if (!RaceInputs::Pass(RaceControl::Options)) return;
    eng::GameObject* panel = optionPanel.Get();
    if (!panel) return;
    if (panel->ActiveSelf()) {
        if (gameController)
            gameController->ClosePanel(panel);
        else
            panel->SetActive(false);
        // The panel paused only a single-player race; a multiplayer one never stopped.
        if (!GameController::IsMultiplayer()) GameController::Resume();
    } else if (gameController) {
        gameController->OpenPanel(panel);
    } else {
        panel->SetActive(true);
    }
}
