#pragma once
// CarServiceController: the breakdown and fuel services of a track scene. It sits on the object
// tagged "GameController", next to GameController, where the roof sensor and the fuel service
// control look it up. Each service is a timed routine of its own, so several can run at once.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Prefab.h"

class GameController;

class CarServiceController : public eng::Component {
public:
    // A vehicle stuck on its roof: counted and sounded for the local player, then frozen and after
    // 5.5 s put back on its wheels where it can drive on (AfterServicePlace). Vehicles tagged
    // neither "Player" nor "Enemy" (one already in service is "Untagged") are ignored.
    void CarAutoService(eng::GameObject& carObject);

    // Where a vehicle that broke down at `at` goes back on its wheels, and its rotation.
    // Without a ground line: upright, 2 units above where it lay. On a track: on the nearest
    // stretch at or behind `at` that is level enough to set off from (a run-up to the slope it
    // failed on), lying along the ground, kSpawnHeight above it; when it broke down near the place
    // of its last service (the run-up did not help), on the first such stretch ahead instead, so
    // no driver is held on one slope. `lastAt` is that last service's x, or NaN.
    struct Placement {
        eng::Vec3 position;
        float rotationDeg = 0.0f;
    };
    Placement AfterServicePlace(eng::Vec3 at, float lastAt) const;

    // Stretches a vehicle is set down on: no steeper than this over kLevelSpan metres.
    static constexpr float kLevelDeg = 7.0f;
    static constexpr float kLevelBehind = 1.5f;
    static constexpr float kLevelAhead = 4.0f;
    static constexpr float kSearchBack = 40.0f;
    static constexpr float kSearchAhead = 60.0f;
    // A second breakdown within this of the last one counts as the same place.
    static constexpr float kSamePlace = 15.0f;
    static constexpr float kSpawnHeight = 1.2f;
    // The player's empty tank: the vehicle is frozen, a fuel tank shown near carPosition, and
    // after 5.5 s the tank is full and the vehicle released.
    void CarFuelService(eng::Vec3 carPosition);

    // Scene content, set by the scene builder.
    const eng::Prefab* cranePrefab = nullptr;
    const eng::Prefab* fuelTankPrefab = nullptr;
    // The track's ground line, left to right (empty: no track, the vehicle is only lifted).
    std::vector<eng::Vec2> groundLine;

protected:
    void OnStart() override;

private:
    eng::Routine DoAutoService(eng::ObjectRef carObject);
    eng::Routine DoFuelService(eng::Vec3 carPosition);

    float GroundY(float x) const;
    float SlopeDeg(float x) const;
    bool IsLevel(float x) const;

    GameController* gameController = nullptr;
    // Per vehicle, the x of its last breakdown service.
    std::vector<std::pair<const eng::GameObject*, float>> m_LastServiceX;
};
