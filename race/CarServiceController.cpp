/*
 * Runs two timed roadside services as coroutines that share one wait length. The car service
 * remembers the car's tag and position, freezes and untags the car, waits, then puts it upright
 * and releases it. The fuel service names no vehicle: it stops, refuels and starts through
 * GameController's static calls. Whatever must outlive the wait is held by reference and resolved
 * again afterwards, since it may be gone by then.
 */
#include "race/CarServiceController.h"

#include <string>

#include "engine/core/Engine.h"
#include "race/PlayerInfo.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace {
constexpr float kServiceSec = 5.5f;
}  // namespace

void CarServiceController::OnStart() { gameController = GameController::Instance(); }

void CarServiceController::CarAutoService(eng::GameObject& carObject) {
    if (carObject.CompareTag("Player")) {
        const PlayerInfo* info = carObject.GetComponent<PlayerInfo>();
        // Online, a "Player" car is local only if its id matches this device's, so one without
        // PlayerInfo adds no breakdown and plays no sound.
        const bool isLocal = !GameController::IsMultiplayer() || (info && info->PlayerId() == GameController::PlayerId());
        if (isLocal) {
            GameController::TotalBroken(GameController::TotalBroken() + 1);
            if (GameController* controller = gameController ? gameController : GameController::Instance())
                controller->PlaySoundFile(GameController::SOUND_CAR_SERVICE);
        }
        GameController::SpeedRPM(0);
        StartRoutine(DoAutoService(&carObject));
    } else if (carObject.CompareTag("Enemy")) {
        StartRoutine(DoAutoService(&carObject));
    }
    // Any other tag, "Untagged" while a service runs among them: ignored.
}

eng::Routine CarServiceController::DoAutoService(eng::ObjectRef carObject) {
    eng::GameObject* car = carObject.Get();
    if (!car) co_return;
    eng::Ref<VehicleController> vehicle = car->GetComponent<VehicleController>();
    if (VehicleController* controller = vehicle.Get()) controller->IsStopVehicle(true);
    // Copied before the tag is overwritten, because this is what the car gets back after the wait.
    const std::string tag = car->Tag();
    // Untagged for the whole service: no pickups, no tag search, no second service.
    car->Tag("Untagged");
    const eng::Vec3 at = car->Position();
    eng::ObjectRef crane;
    if (cranePrefab) crane = &eng::Instantiate(*cranePrefab, {at.x - 1.0f, at.y, at.z});

    co_await eng::WaitForSeconds{kServiceSec};

    // The vehicle may have been destroyed meanwhile (it left the track into a destroying zone).
    if (eng::GameObject* carNow = carObject.Get()) {
        // Uses the position stored before the wait, so any drift meanwhile is undone: a car that
        // lay at y = 3 ends at y = 5.
        carNow->Position({at.x, at.y + 2.0f, at.z});
        carNow->Rotation(0.0f);
        carNow->Tag(tag);
    }
    // Checked apart from the car, so the crane goes even when the car is already destroyed.
    if (eng::GameObject* craneNow = crane.Get()) eng::Destroy(craneNow);
    if (VehicleController* controller = vehicle.Get()) controller->IsStartVehicle(true);
}

void CarServiceController::CarFuelService(eng::Vec3 carPosition) { StartRoutine(DoFuelService(carPosition)); }

eng::Routine CarServiceController::DoFuelService(eng::Vec3 carPosition) {
    GameController::IsStopVehicle(true);
    eng::ObjectRef tank;
    // Only x and y follow the given position, z is fixed at 0: x = 100, y = 5 puts the tank at 94,
    // 3.8.
    if (fuelTankPrefab)
        tank = &eng::Instantiate(*fuelTankPrefab, {carPosition.x - 6.0f, carPosition.y - 1.2f, 0.0f});

    co_await eng::WaitForSeconds{kServiceSec};

    GameController::Fuel(GameController::MAX_FUEL());
    if (eng::GameObject* tankNow = tank.Get()) eng::Destroy(tankNow);
    GameController::IsStartVehicle(true);
}
