#include "vehicle/Fuelmeter.h"

#include "engine/core/Engine.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace {

void Show(const eng::ObjectRef& panel, bool visible) {
    if (eng::GameObject* object = panel.Get()) object->SetActive(visible);
}

}  // namespace

float Fuelmeter::WaitPerUnitSec(int speedRpm) {
    const int q = (GameController::MAX_FUEL() - speedRpm) / 30;
    return 0.1f + 0.1f * static_cast<float>(q);
}

void Fuelmeter::OnCreate() {
    if (eng::GameObject* controller = eng::FindWithTag("GameController"))
        gameController = controller->GetComponent<GameController>();
    GameController::RestoreFuel();
}

void Fuelmeter::OnStart() {
    if (eng::Label* label = textValue.Get()) label->text.clear();
    // The field still holds its start value here; the first fixed step points it at the tank.
    if (eng::Image* needle = imageArrow.Get()) needle->gameObject().LocalRotation(static_cast<float>(rotation));
    StartDrain();
}

void Fuelmeter::StartDrain() {
    isDraining = true;
    StartRoutine(FuelUsage());
}

eng::Routine Fuelmeter::FuelUsage() {
    for (bool first = true;; first = false) {
        if (!first && !GameController::IsPlayerFinished()) GameController::Fuel(GameController::Fuel() - 1);
        if (GameController::Fuel() <= 0) {
            isDraining = false;
            co_return;
        }
        // The vehicle's own thirst scales the throttle's pace.
        const VehicleController* vehicle = VehicleController::FindLocalPlayer();
        const float thirst = vehicle && vehicle->fuelUse > 0.0f ? vehicle->fuelUse : 1.0f;
        co_await eng::WaitForSeconds{WaitPerUnitSec(GameController::SpeedRPM()) / thirst};
    }
}

eng::Routine Fuelmeter::ShowLowFuel() {
    isShowLowFuel = true;
    Show(panelFuelLow, true);
    if (gameController) gameController->PlaySoundFile(GameController::SOUND_AUDIO_TIIT);
    co_await eng::WaitForSeconds{1.0f};
    Show(panelFuelLow, false);
    co_await eng::WaitForSeconds{0.2f};
    // Once the player is through, the warning stays off for the rest of the race.
    if (!GameController::IsPlayerFinished()) isShowLowFuel = false;
}

void Fuelmeter::OnUpdate() {
    if (GameController::IsFuelEmpty()) {
        if (!isShowFuelEmpty) Show(panelFuelEmpty, GameController::PlayerRank() == 0);
        else if (GameController::IsPlayerFinished()) Show(panelFuelEmpty, false);
        isShowFuelEmpty = true;
        return;
    }
    if (isShowFuelEmpty) {
        isShowFuelEmpty = false;
        Show(panelFuelEmpty, false);
    }
    // Not only after the empty panel: a can taken in the very frame after the last unit went
    // refills the tank before this update ever saw it empty.
    if (!isDraining) StartDrain();
    if (GameController::Fuel() < kLowFuel && !isShowLowFuel) StartRoutine(ShowLowFuel());
}

void Fuelmeter::OnFixedUpdate() { TurnNeedle(); }

void Fuelmeter::TurnNeedle() {
    rotation = 90 - GameController::Fuel();
    if (eng::Image* needle = imageArrow.Get()) needle->gameObject().LocalRotation(static_cast<float>(rotation));
}
