#pragma once
// CarServiceController: the breakdown and fuel services of a track scene. It sits on the object
// tagged "GameController", next to GameController, where the roof sensor and the fuel service
// control look it up. Each service is a timed routine of its own, so several can run at once.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Prefab.h"

class GameController;

class CarServiceController : public eng::Component {
public:
    // A vehicle stuck on its roof: counted and sounded for the local player, then frozen, lifted
    // upright 2 units above where it lay after 5.5 s. Vehicles tagged neither "Player" nor
    // "Enemy" (one already in service is "Untagged") are ignored.
    void CarAutoService(eng::GameObject& carObject);
    // The player's empty tank: the vehicle is frozen, a fuel tank shown near carPosition, and
    // after 5.5 s the tank is full and the vehicle released.
    void CarFuelService(eng::Vec3 carPosition);

    // Scene content, set by the scene builder.
    const eng::Prefab* cranePrefab = nullptr;
    const eng::Prefab* fuelTankPrefab = nullptr;

protected:
    void OnStart() override;

private:
    eng::Routine DoAutoService(eng::ObjectRef carObject);
    eng::Routine DoFuelService(eng::Vec3 carPosition);

    GameController* gameController = nullptr;
};
