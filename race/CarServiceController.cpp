/*
 * Runs two timed services as routines, each freezing a vehicle, waiting 5.5 s and releasing it. A
 * breakdown fixes its landing place before the wait and applies it afterwards; a refuel fills the
 * tank instead. The landing place comes from the ground line: heights give slopes, slopes give
 * level stretches, and a search along x picks one. The vehicle's previous breakdown decides which
 * way that search goes first.
 */
#include "race/CarServiceController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/network/NetworkPlacement.h"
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

// The reference is taken by value so that it lives in the routine's own frame across the wait; it
// is resolved again afterwards instead of reusing the raw pointer.
eng::Routine CarServiceController::DoAutoService(eng::ObjectRef carObject) {
    eng::GameObject* car = carObject.Get();
    if (!car) co_return;
    eng::Ref<VehicleController> vehicle = car->GetComponent<VehicleController>();
    if (VehicleController* controller = vehicle.Get()) controller->IsStopVehicle(true);
    const std::string tag = car->Tag();
    // Untagged for the whole service: no pickups, no tag search, no second service.
    car->Tag("Untagged");
    const eng::Vec3 at = car->Position();
    float lastAt = std::nanf("");
    auto last = std::find_if(m_LastServiceX.begin(), m_LastServiceX.end(),
                             [car](const auto& entry) { return entry.first == car; });
    if (last != m_LastServiceX.end()) lastAt = last->second;
    else last = m_LastServiceX.insert(m_LastServiceX.end(), {car, at.x});
    // Overwritten only after lastAt was read, otherwise the distance would be 0 and every
    // breakdown would look like a repeat. On a first breakdown lastAt stays NaN.
    last->second = at.x;
    const Placement place = AfterServicePlace(at, lastAt);
    eng::ObjectRef crane;
    if (cranePrefab) crane = &eng::Instantiate(*cranePrefab, {at.x - 1.0f, at.y, at.z});

    co_await eng::WaitForSeconds{kServiceSec};

    // The vehicle may have been destroyed meanwhile (it left the track into a destroying zone).
    if (eng::GameObject* carNow = carObject.Get()) {
        carNow->Position(place.position);
        carNow->Rotation(place.rotationDeg);
        carNow->Tag(tag);
        // Other devices jump it there instead of sliding it across.
        if (auto* placement = carNow->GetComponent<eng::NetworkPlacement>()) placement->MarkReset();
    }
    if (eng::GameObject* craneNow = crane.Get()) eng::Destroy(craneNow);
    if (VehicleController* controller = vehicle.Get()) controller->IsStartVehicle(true);
}

// Linear interpolation, flat beyond both ends. Needs a non-empty line sorted by x; the two early
// returns keep both it - 1 and it inside the line. Between (10, 2) and (20, 4), x = 15 gives 3.
float CarServiceController::GroundY(float x) const {
    const auto& g = groundLine;
    if (x <= g.front().x) return g.front().y;
    if (x >= g.back().x) return g.back().y;
    auto it = std::upper_bound(g.begin(), g.end(), x, [](float v, const eng::Vec2& p) { return v < p.x; });
    const eng::Vec2 a = *(it - 1), b = *it;
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

// Slope across 0.5 units centred on x, negative downhill: a rise of 0.05 gives about 5.7 degrees,
// which passes as level; 0.07 gives about 8, which does not.
float CarServiceController::SlopeDeg(float x) const {
    constexpr float kHalf = 0.25f;
    return std::atan2(GroundY(x + kHalf) - GroundY(x - kHalf), 2.0f * kHalf) * eng::kRadToDeg;
}

bool CarServiceController::IsLevel(float x) const {
    for (float s = x - kLevelBehind; s <= x + kLevelAhead; s += 0.5f)
        if (std::abs(SlopeDeg(s)) > kLevelDeg) return false;
    return true;
}

CarServiceController::Placement CarServiceController::AfterServicePlace(eng::Vec3 at, float lastAt) const {
    if (groundLine.size() < 2) return {{at.x, at.y + 2.0f, at.z}, 0.0f};
    const float minX = groundLine.front().x + kLevelBehind;
    // Never past the line: the service must not finish a race for anybody.
    const float maxX = std::min(groundLine.back().x - kLevelAhead,
                                std::max(minX, static_cast<float>(GameController::MapDistance()) - kLevelAhead));
    const bool again = !std::isnan(lastAt) && std::abs(at.x - lastAt) < kSamePlace;
    float x = std::clamp(at.x, minX, maxX);
    // Returns the first level x, or NaN when there is none or the range is empty; the sign of step
    // selects the end test.
    auto search = [&](float from, float to, float step) {
        for (float s = from; step > 0.0f ? s <= to : s >= to; s += step)
            if (IsLevel(s)) return s;
        return std::nanf("");
    };
    // Ahead: past the stretch it is on, onto the first level ground that follows a climb.
    float found = again ? search(std::max(x, lastAt) + kLevelAhead, std::min(maxX, x + kSearchAhead), 0.5f)
                        : search(x, std::max(minX, x - kSearchBack), -0.5f);
    // The other direction is the fallback. Away from the track's limits, a first breakdown at 100
    // searches 100 down to 60, then up to 160; a repeat at 110 after one at 100 searches 114 up to
    // 170, then 110 down to 70.
    if (std::isnan(found)) found = again ? search(x, std::max(minX, x - kSearchBack), -0.5f)
                                         : search(x, std::min(maxX, x + kSearchAhead), 0.5f);
    // With no level ground either way, x stays at the clamped breakdown point and the vehicle lies
    // along whatever slope is there.
    if (!std::isnan(found)) x = found;
    return {{x, GroundY(x) + kSpawnHeight, at.z}, SlopeDeg(x)};
}

void CarServiceController::CarFuelService(eng::Vec3 carPosition) { StartRoutine(DoFuelService(carPosition)); }

eng::Routine CarServiceController::DoFuelService(eng::Vec3 carPosition) {
    GameController::IsStopVehicle(true);
    eng::ObjectRef tank;
    if (fuelTankPrefab)
        tank = &eng::Instantiate(*fuelTankPrefab, {carPosition.x - 6.0f, carPosition.y - 1.2f, 0.0f});

    co_await eng::WaitForSeconds{kServiceSec};

    // Filled before the release, so the vehicle does not set off on an empty tank.
    GameController::Fuel(GameController::MAX_FUEL());
    if (eng::GameObject* tankNow = tank.Get()) eng::Destroy(tankNow);
    GameController::IsStartVehicle(true);
}
