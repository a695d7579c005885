#pragma once
// NetworkPlacement: carries the placements of a networked object's bodies (position, rotation,
// velocity, angular velocity) from the device that simulates it to the others, which draw it
// kInterpolationDelaySec behind, interpolated between the two placements around that moment, and
// extrapolate from the newest by its velocity for up to kMaxExtrapolationSec over a late packet.
//
// The simulating side is the owner for an object a client owns (a player's vehicle), else the
// host (the opponents). A client's placements go to the host, which draws them and passes them
// on to the other clients. The host takes placements only from the object's owner, and only
// plausible ones (Plausible below): a placement that moves the object faster than maxSpeed allows,
// puts it through the ground or goes back in time is neither drawn nor passed on, so the object
// stays at its last plausible placement; the host logs the connection once.
//
// Put it on the root beside the NetworkIdentity; the root's Rigidbody2D is the first body, then
// `bodies` (a vehicle's two wheels). On a receiving device the bodies become kinematic: they go
// where the placements say, whatever the local simulation would do.
//
// Wire: one Placement message per send tick and destination, on the unreliable channel:
//   [count: packed] then per object [net id: packed][sender time: float s][body count: byte]
//   body 0: x, y (floats, m), rotation (int16, 1/100 degree, wrapped to +-180), velocity x, y
//           (int16, cm/s), angular velocity (int16, deg/s)
//   next bodies: offset from body 0 (int16 x, y, mm), then rotation, velocity, angular velocity
//   as for body 0.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/network/NetBuffer.h"

namespace eng {

class Rigidbody2D;

struct BodyPlacement {
    Vec2 position;
    float rotationDeg = 0.0f;
    Vec2 velocity;
    float angularVelocityDegPerSec = 0.0f;
};

struct PlacementSnapshot {
    float senderTimeSec = 0.0f;
    std::vector<BodyPlacement> bodies;
};

class NetworkPlacement final : public Component {
public:
    static constexpr double kSendIntervalSec = 1.0 / 15.0;
    static constexpr double kInterpolationDelaySec = 0.1;
    static constexpr double kMaxExtrapolationSec = 0.25;
    static constexpr std::size_t kMaxBodies = 4;

    std::vector<Ref<Rigidbody2D>> bodies;

    // What the host lets a client's placements do to the object it owns. maxSpeed: metres per
    // second, the margin included (0: not checked); a placement near returnPoint (where a vehicle
    // that is put back at the start lands) is taken from anywhere.
    float maxSpeed = 0.0f;
    std::optional<Vec2> returnPoint;
    // The world height of the ground surface at x, or NaN where there is none; set by the game
    // for the scene (empty: no ground check).
    static inline std::function<float(float)> groundAt;
    static constexpr float kSlackMetres = 1.0f;        // on top of maxSpeed x the time between
    static constexpr float kUndergroundMetres = 1.0f;  // the body's centre below the surface
    static constexpr float kReturnRadiusMetres = 3.0f;
    // Host side: whether a placement from the owner is plausible after the ones taken before;
    // why says what is wrong when it is not. A plausible one becomes the new reference.
    [[nodiscard]] bool Plausible(const PlacementSnapshot& snapshot, double localTimeSec, std::string& why);

    // This device simulates the object (and sends its placements).
    bool IsSimulatedHere() const;

    // One object's entry, write and read side by side (the tests and the benchmark use them).
    static void WriteEntry(NetWriter& w, std::uint32_t netId, const PlacementSnapshot& snapshot);
    [[nodiscard]] static bool ReadEntry(NetReader& r, std::uint32_t& netId, PlacementSnapshot& snapshot);

    // The placement to draw at a local time, from what has arrived (nullopt before anything has).
    std::optional<PlacementSnapshot> Sample(double localTimeSec) const;
    // A placement arrived (receiving side), at localTimeSec.
    void Receive(const PlacementSnapshot& snapshot, double localTimeSec);

protected:
    void OnCreate() override;
    void OnFixedUpdate() override;
    void OnUpdate() override;

private:
    friend struct PlacementTraffic;
    std::vector<Rigidbody2D*> AllBodies() const;
    PlacementSnapshot Capture() const;
    void Apply(const PlacementSnapshot& snapshot, bool withVelocity);
    void Follow();

    std::deque<PlacementSnapshot> m_Snapshots;
    double m_ClockOffsetSec = 0.0;  // local time - sender time, for the quickest packet
    double m_LastOffsetUpdateSec = 0.0;
    bool m_HasOffset = false;
    // The last placement the host took from the owner, and the first (for the sender's clock).
    std::optional<PlacementSnapshot> m_LastTaken;
    double m_FirstTakenAtSec = 0.0;
    float m_FirstSenderSec = 0.0f;
    std::int64_t m_LastSendTick = -1;
};

}  // namespace eng
