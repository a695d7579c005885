/*
 * Answers the refuel button in a fixed order: hide, count, then start the service found by tag in
 * OnCreate. The count does not depend on the service, so it rises even when no
 * CarServiceController was found.
 */
#include "race/FuelService.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "net/GameManagerOnline.h"
#include "race/CarServiceController.h"
#include "race/PlayerInfo.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

void FuelService::OnCreate() {
    eng::GameObject* object = eng::FindWithTag("GameController");
    if (!object) return;
    gameController = object->GetComponent<GameController>();
    carServiceController = object->GetComponent<CarServiceController>();
}

void FuelService::Button_Service_Click() {
    gameObject().SetActive(false);
    // Online the refuel counts only once this device's racer is found in the race's list; the
    // tank comes all the same.
    if (!GameController::IsMultiplayer()) {
        GameController::TotalRefuel(GameController::TotalRefuel() + 1);
    } else {
        for (const VehicleController* vehicle : GameManagerOnline::sVehicles) {
            const PlayerInfo* info = vehicle->GetPlayerInfo();
            if (info && info->PlayerId() == GameController::PlayerId()) {
                GameController::TotalRefuel(GameController::TotalRefuel() + 1);
                // Stops at the first match, so one click adds at most one refuel.
                break;
            }
        }
    }
    CarServiceController* service = carServiceController.Get();
    if (!service) return;
    eng::Vec3 at;
    // Without a main camera, the position keeps its default value and the service still runs.
    if (eng::Camera* camera = eng::Camera::Main()) at = camera->gameObject().Position();
    // The routine belongs to the service component, not to this object, which is already inactive.
    service->CarFuelService(at);
}
