/*
 * Turns one wheel's ground contacts into the vehicle's airborne state. The wheel sensors share the
 * flags on the parent VehicleController: each writes only its own wheel's flag, and the one that
 * leaves the ground last finds both set and raises the jump. The vehicle's update reads these
 * flags to choose between driving and tilting.
 */
#include "vehicle/CarGroundCheck.h"

#include <cassert>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "race/PlayerInfo.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

void CarGroundCheck::OnCreate() {
    eng::GameObject* vehicle = gameObject().Parent();
    // Both trigger handlers use this pointer without a test, so it has to be found here.
    parentVehicleController = vehicle ? vehicle->GetComponent<VehicleController>() : nullptr;
    assert(parentVehicleController && "a wheel sensor is a direct child of its vehicle");
}

// Decided once; a later change of the vehicle's tag or player id is not noticed.
void CarGroundCheck::OnStart() { isLocalPlayer = CheckLocalPlayer(); }

bool CarGroundCheck::CheckLocalPlayer() const {
    const eng::GameObject* vehicle = gameObject().Parent();
    if (!vehicle || !vehicle->CompareTag("Player")) return false;
    if (!GameController::IsMultiplayer()) return true;
    const PlayerInfo* info = vehicle->GetComponent<PlayerInfo>();
    return info && info->PlayerId() == GameController::PlayerId();
}

void CarGroundCheck::OnTriggerExit(eng::Collider& other) {
    if (!other.gameObject().CompareTag("Collidable")) return;
    VehicleController& vehicle = *parentVehicleController;
    if (isFrontWheel) vehicle.IsFrontWheelJump(true);
    else vehicle.IsBackWheelJump(true);
    if (vehicle.IsFrontWheelJump() && vehicle.IsBackWheelJump()) {
        fTimeJump = static_cast<float>(eng::Time::TimeSinceSceneLoad());
        vehicle.IsVehicleJump(true);
    }
}

void CarGroundCheck::OnTriggerEnter(eng::Collider& other) {
    if (!other.gameObject().CompareTag("Collidable")) return;
    VehicleController& vehicle = *parentVehicleController;
    if (isFrontWheel) vehicle.IsFrontWheelJump(false);
    else vehicle.IsBackWheelJump(false);
    const float now = static_cast<float>(eng::Time::TimeSinceSceneLoad());
    if (now > fTimeJump + kLandingSoundAfterSec && isLocalPlayer)
        if (GameController* controller = GameController::Instance())
            controller->PlaySoundFile(GameController::SOUND_CAR_DROP);
    // One wheel down ends the jump, even while the other wheel's flag is still set.
    vehicle.IsVehicleJump(false);
    fTimeJump = 0.0f;
}
