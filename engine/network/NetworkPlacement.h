#pragma once
// NetworkPlacement: carries the placements of a networked object's bodies (position, rotation,
// velocity, angular velocity) from the device that simulates it to the others, which draw it a
// playout delay behind, interpolated between the two placements around that moment.
//
// The playout delay follows the measured jitter: each arrival's lag (receive time - sender time)
// is compared with the quickest of the last few seconds, and the delay is the 95th percentile of
// that lateness plus a frame, so that a placement is nearly always there when it is due. The
// drawn moment runs on its own clock, which speeds up or slows down by at most a tenth to follow
// a changed delay or quickest lag, so it never steps. Over a late or lost packet the object goes
// on by its velocity for up to kMaxExtrapolationSec; when the placement arrives, the difference
// between where it was drawn and where it should have been is blended away over a few frames
// rather than snapped (past kMaxBlendMetres it is snapped: that is no drift, it is a teleport).
// Whatever the blend and the drawn clock ask, a drawn frame moves the object no further than its
// own speed takes it in that frame, plus kStepSlackMetres: a correction along its way waits for
// the slack of the next frames, one across its way or against it costs little.
//
// A sender that puts its object somewhere new on purpose (a breakdown service sets it back on
// its wheels, a fall puts it back at the start) calls MarkReset: the count of resets travels
// with every placement, and a receiver jumps to the new place without blending across it.
//
// The simulating side is the owner for an object a client owns (a player's vehicle), else the
// host (the opponents). A client's placements go to the host, which draws them and passes them
// on to the other clients. The host takes placements only from the object's owner, and only
// plausible ones (Plausible below): a placement that moves the object faster than maxSpeed allows,
// puts it through the ground or goes back in time is neither drawn nor passed on, so the object
// stays at its last plausible placement; the host logs the connection once. A reset may move it
// further, but only as the game's resets do: once in kMinResetGapSec, within kResetBackMetres
// behind or kResetAheadMetres ahead (or back at returnPoint), and near the ground.
//
// Put it on the root beside the NetworkIdentity; the root's Rigidbody2D is the first body, then
// `bodies` (a vehicle's two wheels). On a receiving device the bodies become kinematic: they go
// where the placements say, whatever the local simulation would do.
//
// A client whose connection came back after a drop gets one Placement message on the reliable
// channel with its own objects as the host held them, and puts them there (PlaceAt): it drives on
// from where the others saw it, not from wherever it got to unseen. It sends no placements while
// it is getting back in.
//
// Wire: one Placement message per send tick and destination, on the unreliable channel:
//   [count: packed] then per object [net id: packed][sender time: float s]
//   [resets (high 4 bits, the count mod 16) | body count (low 4 bits): byte]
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
    std::uint8_t resets = 0;  // the sender's resets so far, mod 16
    std::vector<BodyPlacement> bodies;
};

class NetworkPlacement final : public Component {
public:
    static constexpr double kSendIntervalSec = 1.0 / 15.0;
    static constexpr double kInitialDelaySec = 0.12;  // until enough arrivals are measured
    static constexpr double kMinDelaySec = 0.04;
    static constexpr double kMaxDelaySec = 0.3;
    static constexpr double kLagWindowSec = 3.0;
    static constexpr double kMaxExtrapolationSec = 0.25;
    static constexpr double kBlendSec = 0.08;         // time constant of the error blend
    static constexpr float kMaxBlendMetres = 4.0f;
    // A drawn frame moves the object at most its speed x the frame plus this (Bound).
    static constexpr double kStepSlackMetres = 0.008;
    // How much of that the drawn moment's clock may spend on catching up with its aim.
    static constexpr double kClockCatchUpMetres = 0.004;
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
    static constexpr double kMinResetGapSec = 2.0;
    static constexpr float kResetBackMetres = 50.0f;
    static constexpr float kResetAheadMetres = 70.0f;
    static constexpr float kResetAboveGroundMetres = 6.0f;
    // Host side: whether a placement from the owner is plausible after the ones taken before;
    // why says what is wrong when it is not. A plausible one becomes the new reference.
    [[nodiscard]] bool Plausible(const PlacementSnapshot& snapshot, double localTimeSec, std::string& why);

    // This device simulates the object (and sends its placements).
    bool IsSimulatedHere() const;

    // One object's entry, write and read side by side (the tests and the benchmark use them).
    static void WriteEntry(NetWriter& w, std::uint32_t netId, const PlacementSnapshot& snapshot);
    [[nodiscard]] static bool ReadEntry(NetReader& r, std::uint32_t& netId, PlacementSnapshot& snapshot);

    // Sending side: the object was put somewhere new on purpose; receivers jump there.
    void MarkReset() { ++m_Resets; }
    // Sending side: puts the bodies back where the placement sent at or before localTimeSec had
    // them, standing still (false when none is kept: the last few seconds' are).
    bool ReturnTo(double localTimeSec);
    // Sending side: puts the bodies where the snapshot says, standing still.
    void PlaceAt(const PlacementSnapshot& snapshot);

    // Receiving side. The placement at a moment of the sender's clock, from what has arrived
    // (nullopt before anything has): interpolated, or carried on from the newest.
    std::optional<PlacementSnapshot> SampleAt(double senderTimeSec) const;
    // A placement arrived, at localTimeSec.
    void Receive(const PlacementSnapshot& snapshot, double localTimeSec);
    // Moves the drawn moment on to localTimeSec (once a frame) and returns what to draw there,
    // the blended error included.
    std::optional<PlacementSnapshot> Advance(double localTimeSec);
    // The playout delay aimed at now, and the drawn moment's distance behind the quickest lag.
    double TargetDelaySec() const { return m_DelaySec; }
    double DrawDelaySec() const { return m_HasDrawn ? m_LastAdvanceSec - m_BaseLagSec - m_DrawnSec : m_DelaySec; }

    // How the last drawn frame came about (the benchmark names the cause of a jump with it).
    struct Drawn {
        std::int64_t frame = -1;
        double senderTimeSec = 0.0;   // the moment drawn, on the sender's clock
        double beyondNewestSec = 0.0; // > 0: carried on past the newest placement by this much
        std::uint8_t resets = 0;
        bool resynced = false;        // the drawn moment jumped (first draw, or after a silence)
        bool snapped = false;         // an error too large to blend was dropped this frame
        float errorMetres = 0.0f;     // how far body 0 is drawn from where the placements put it
        Vec2 position;                // where body 0 was put
    };
    const Drawn& LastDrawn() const { return m_Drawn; }

protected:
    void OnCreate() override;
    void OnFixedUpdate() override;
    void OnUpdate() override;

private:
    friend struct PlacementTraffic;
    std::vector<Rigidbody2D*> AllBodies() const;
    PlacementSnapshot Capture() const;
    void Apply(const PlacementSnapshot& snapshot, bool withVelocity);
    PlacementSnapshot WithError(PlacementSnapshot snapshot) const;
    void Bound(PlacementSnapshot& drawn, double dt);
    void Follow();

    void UpdateDelay(double localTimeSec);

    std::deque<PlacementSnapshot> m_Snapshots;
    struct Arrival {
        double localSec;
        double lagSec;  // local time - sender time
    };
    std::deque<Arrival> m_Arrivals;
    double m_BaseLagSec = 0.0;  // the quickest lag of the window
    double m_DelaySec = kInitialDelaySec;
    bool m_HasDrawn = false;
    double m_DrawnSec = 0.0;      // the moment drawn, on the sender's clock
    double m_LastAdvanceSec = 0.0;
    std::vector<BodyPlacement> m_Error;  // drawn - true, fading
    std::vector<BodyPlacement> m_LastDrawn;
    std::deque<PlacementSnapshot> m_Sent;  // sending side: the last few seconds' placements
    Drawn m_Drawn;
    std::uint8_t m_Resets = 0;   // sending side
    double m_LastResetAtSec = -1e9;  // host side: the last reset taken
    // The last placement the host took from the owner, and the first (for the sender's clock).
    std::optional<PlacementSnapshot> m_LastTaken;
    double m_FirstTakenAtSec = 0.0;
    float m_FirstSenderSec = 0.0f;
    std::int64_t m_LastSendTick = -1;
};

}  // namespace eng
