#include "race/FuelService.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "race/CarServiceController.h"
#include "state/GameController.h"

void FuelService::OnCreate() {
    eng::GameObject* object = eng::FindWithTag("GameController");
    if (!object) return;
    gameController = object->GetComponent<GameController>();
    carServiceController = object->GetComponent<CarServiceController>();
}

void FuelService::Button_Service_Click() {
    gameObject().SetActive(false);
    // A multiplayer race counts the refuel only once this device's racer is found in the online
    // race manager's list, which comes with the multiplayer game; the tank comes all the same.
    if (!GameController::IsMultiplayer()) GameController::TotalRefuel(GameController::TotalRefuel() + 1);
    CarServiceController* service = carServiceController.Get();
    if (!service) return;
    eng::Vec3 at;
    if (eng::Camera* camera = eng::Camera::Main()) at = camera->gameObject().Position();
    service->CarFuelService(at);
}
