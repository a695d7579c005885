#pragma once
// The object templates a track scene instantiates while it runs: the breakdown crane, the fuel
// tanker, the finish fireworks and a rank panel row. RegisterRacePrefabs() registers them under
// these resource paths (idempotent):

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"

inline constexpr std::string_view kCranePrefab = "Prefabs/Objects/Crane";
inline constexpr std::string_view kFuelTankPrefab = "Prefabs/Objects/FuelTank";
inline constexpr std::string_view kFireworksPrefab = "Prefabs/Effects/Fireworks";
inline constexpr std::string_view kRankRowPrefab = "Prefabs/UI/RankRow";
inline constexpr std::string_view kCoinPrefab = "Prefabs/Objects/Coin";
inline constexpr std::string_view kFuelCanPrefab = "Prefabs/Objects/FuelCan";

// Pickup pictures, world units (square).
inline constexpr float kCoinSize = 0.8f;
inline constexpr float kFuelCanSize = 1.05f;

void RegisterRacePrefabs();

// One rank panel row, canvas units; the race manager stacks rows one height apart.
inline constexpr float kRankRowWidth = 412.0f;
inline constexpr float kRankRowHeight = 38.0f;

// A fireworks show: rockets rise from the object (which the race manager puts below the view)
// and burst into coloured stars, one after another, for as long as the object lives.
class FireworksShow : public eng::Component {
public:
    static constexpr int kRockets = 6;  // the template's children: trail and burst of each
    float launchEverySec = 0.42f;
    eng::Vec2 burstHeight{10.5f, 14.5f};   // above the object
    float burstSpreadX = 9.0f;              // either side of the object, without a camera
    float burstRadius = 3.2f;               // how far a burst's stars fly
    float riseSec = 0.75f;

    // The world x range in which a burst is seen whole: the camera's view left of the rank panel
    // (when it is open), less a burst's radius at each end. Without a camera: the spread.
    eng::Vec2 ClearSpanX() const;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    struct Rocket {
        eng::ParticleSystem* trail = nullptr;
        eng::ParticleSystem* burst = nullptr;
        eng::Vec2 from, to;
        float age = -1.0f;   // < 0: on the pad
        float rest = 0.0f;   // its last burst is still fading
    };
    std::vector<Rocket> m_Rockets;
    float m_UntilLaunch = 0.0f;
    eng::Vec2 m_FromCamera;  // where the show stands from the camera, kept as the camera moves
    bool m_Placed = false;
    int m_Launched = 0;
    std::uint32_t m_Seed = 0x68e31da4u;
    float Next01();
};
