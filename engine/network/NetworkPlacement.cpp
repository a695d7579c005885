#include "engine/network/NetworkPlacement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {
namespace {

constexpr auto kPlacementMsg = static_cast<std::uint16_t>(NetMsg::Placement);
constexpr std::size_t kMaxSnapshots = 24;
constexpr std::size_t kMaxArrivals = 64;
constexpr std::size_t kMinArrivalsForDelay = 8;
// The drawn moment's clock runs at most this much faster or slower than the local one.
constexpr double kMaxRateChange = 0.1;
// Further from its aim than this, the drawn moment jumps (the first draw, a long silence).
constexpr double kResyncSec = 0.35;
constexpr double kFrameSec = 1.0 / 60.0;

// Result is in [-180, 180). fmod keeps the sign of its input, hence the correction: -190 gives
// -10, then 350, then 170.
float WrapDeg(float degrees) {
    float d = std::fmod(degrees + 180.0f, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d - 180.0f;
}

// Values beyond the 16-bit range saturate instead of wrapping round: 400 at 100 units per one is
// sent as 327.67. Non-finite input becomes 0, since converting it to an integer is undefined.
std::int16_t Quantise(float value, float unitsPerOne) {
    const float q = std::round(value * unitsPerOne);
    if (!std::isfinite(q)) return 0;
    return static_cast<std::int16_t>(std::clamp(q, -32767.0f, 32767.0f));
}


// From a to b over dt seconds: the turn that best matches the mean spin, so a fast wheel does
// not seem to run backwards between two samples more than half a turn apart.
float TurnDeg(float a, float b, float spinA, float spinB, float dtSec) {
    // From 0 to 90 degrees in 0.5 s at a spin of 900, the expected turn is 450; the leftover -360
    // wraps to 0, so the result is 450 and not 90.
    const float expected = 0.5f * (spinA + spinB) * dtSec;
    return WrapDeg(b - a - expected) + expected;
}

// The snapshot carried on by its velocity to t, for kMaxExtrapolationSec at most. The wheels go on
// turning; the body keeps its angle (a pitch carried on would set a vehicle held there, or put
// back there, on its tail).
PlacementSnapshot CarriedOn(const PlacementSnapshot& from, double t) {
    const auto dt = static_cast<float>(std::clamp(t - from.senderTimeSec, 0.0, NetworkPlacement::kMaxExtrapolationSec));
    PlacementSnapshot s = from;
    for (std::size_t k = 0; k < s.bodies.size(); ++k) {
        BodyPlacement& b = s.bodies[k];
        b.position = {b.position.x + b.velocity.x * dt, b.position.y + b.velocity.y * dt};
        if (k > 0) b.rotationDeg += b.angularVelocityDegPerSec * dt;
    }
    return s;
}

}  // namespace

// The send side of every placement of the frame, and the message handlers; one per network
// system.
struct PlacementTraffic {
    struct Entry {
        std::uint32_t netId;
        ConnectionId owner;  // not sent back to its owner
        PlacementSnapshot snapshot;
    };
    NetworkSystem* system = nullptr;
    std::uint64_t serial = 0;  // which system it is attached to (an address may come back)
    std::vector<Entry> pending;
    std::set<ConnectionId> reported;  // connections logged for an implausible placement

    static PlacementTraffic& Get() {
        static PlacementTraffic traffic;
        return traffic;
    }

    void Attach(NetworkSystem& to) {
        if (system == &to && serial == to.Serial()) return;
        system = &to;
        serial = to.Serial();
        pending.clear();
        reported.clear();
        to.RegisterServerHandler(kPlacementMsg, [](ConnectionId from, NetReader& r) { return Get().Received(from, r); });
        to.RegisterClientHandler(kPlacementMsg, [](ConnectionId from, NetReader& r) { return Get().Received(from, r); });
        to.AddSendHook([] { Get().Flush(); });
        to.AddRejoinHook([](ConnectionId back) { Get().TellWhereHeld(back); });
    }

    // A player back after a drop drives on from where the others saw its vehicle held, not from
    // wherever its device got to unseen: the host sends it its own objects as drawn here.
    void TellWhereHeld(ConnectionId back) {
        NetWriter w;
        std::uint32_t count = 0;
        std::vector<std::pair<std::uint32_t, PlacementSnapshot>> held;
        for (NetworkIdentity* identity : system->OwnedBy(back)) {
            const auto* placement = identity->gameObject().GetComponent<NetworkPlacement>();
            if (!placement || placement->m_LastDrawn.empty()) continue;
            PlacementSnapshot s;
            s.senderTimeSec = static_cast<float>(placement->m_DrawnSec);
            s.resets = placement->m_Drawn.resets;
            s.bodies = placement->m_LastDrawn;
            held.emplace_back(identity->NetId(), std::move(s));
            ++count;
        }
        if (count == 0) return;
        w.PackedUInt(count);
        for (const auto& [netId, s] : held) NetworkPlacement::WriteEntry(w, netId, s);
        system->SendToClient(back, kPlacementMsg, w.Data(), Channel::Reliable);
    }

    bool Received(ConnectionId from, NetReader& r) {
        std::uint32_t count = 0;
        if (!r.PackedUInt(count) || count > 256) return false;
        const double now = Time::UnscaledNow();
        const bool server = system->IsServerActive();
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t netId = 0;
            PlacementSnapshot snapshot;
            if (!NetworkPlacement::ReadEntry(r, netId, snapshot)) return false;
            NetworkIdentity* identity = system->FindIdentity(netId);
            if (!identity) continue;  // gone with a scene change, or not yet spawned here
            if (server && identity->Owner() != from) continue;
            auto* placement = identity->gameObject().GetComponent<NetworkPlacement>();
            if (!placement) continue;
            // The host tells a client where it held the client's own vehicle (TellWhereHeld).
            if (!server && identity->IsOwnedHere()) {
                placement->PlaceAt(snapshot);
                continue;
            }
            if (placement->IsSimulatedHere()) continue;
            if (std::string why; server && !placement->Plausible(snapshot, now, why)) {
                if (reported.insert(from).second)
                    Log::Error("network: connection " + std::to_string(from) + " sent a placement " + why +
                               "; its vehicle is held at its last plausible place");
                continue;
            }
            placement->Receive(snapshot, now);
            if (server) pending.push_back({netId, from, std::move(snapshot)});
        }
        return true;
    }

    void Flush() {
        if (!system || pending.empty()) return;
        if (system != NetworkSystem::Current()) {
            pending.clear();
            return;
        }
        // Tested before the client role, so a device with both roles active sends as the server.
        if (system->IsServerActive()) {
            for (ConnectionId to : system->Connections()) {
                if (to == kLocalConnection || !system->IsConnectionReady(to)) continue;
                NetWriter w;
                // The count precedes the entries in the message, so this pass and the writing pass
                // must use the same filter.
                std::uint32_t count = 0;
                for (const Entry& e : pending)
                    if (e.owner != to && system->Sees(to, e.netId)) ++count;
                if (count == 0) continue;
                w.PackedUInt(count);
                for (const Entry& e : pending)
                    if (e.owner != to && system->Sees(to, e.netId)) NetworkPlacement::WriteEntry(w, e.netId, e.snapshot);
                system->SendToClient(to, kPlacementMsg, w.Data(), Channel::Unreliable);
            }
        } else if (system->IsClientActive()) {
            NetWriter w;
            w.PackedUInt(static_cast<std::uint32_t>(pending.size()));
            for (const Entry& e : pending) NetworkPlacement::WriteEntry(w, e.netId, e.snapshot);
            system->SendToServer(kPlacementMsg, w.Data(), Channel::Unreliable);
        }
        pending.clear();
    }
};

// --- Encoding -------------------------------------------------------------------------------

void NetworkPlacement::WriteEntry(NetWriter& w, std::uint32_t netId, const PlacementSnapshot& s) {
    w.PackedUInt(netId);
    w.Float(s.senderTimeSec);
    const std::size_t count = std::min(s.bodies.size(), kMaxBodies);
    w.Byte(static_cast<std::uint8_t>(((s.resets & 0x0F) << 4) | count));
    for (std::size_t i = 0; i < count; ++i) {
        const BodyPlacement& b = s.bodies[i];
        if (i == 0) {
            w.Float(b.position.x);
            w.Float(b.position.y);
        } else {
            w.Int16(Quantise(b.position.x - s.bodies[0].position.x, 1000.0f));
            w.Int16(Quantise(b.position.y - s.bodies[0].position.y, 1000.0f));
        }
        w.Int16(Quantise(WrapDeg(b.rotationDeg), 100.0f));
        w.Int16(Quantise(b.velocity.x, 100.0f));
        w.Int16(Quantise(b.velocity.y, 100.0f));
        w.Int16(Quantise(b.angularVelocityDegPerSec, 1.0f));
    }
}

bool NetworkPlacement::ReadEntry(NetReader& r, std::uint32_t& netId, PlacementSnapshot& s) {
    std::uint8_t packed = 0;
    if (!r.PackedUInt(netId) || !r.Float(s.senderTimeSec) || !r.Byte(packed)) return false;
    const std::uint8_t count = packed & 0x0F;
    s.resets = static_cast<std::uint8_t>(packed >> 4);
    if (count > kMaxBodies || !std::isfinite(s.senderTimeSec)) return r.Fail();
    s.bodies.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        BodyPlacement& b = s.bodies[i];
        std::int16_t q[6] = {};
        if (i == 0) {
            if (!r.Float(b.position.x) || !r.Float(b.position.y)) return false;
            if (!std::isfinite(b.position.x) || !std::isfinite(b.position.y)) return r.Fail();
            for (int k = 2; k < 6; ++k)
                if (!r.Int16(q[k])) return false;
        } else {
            for (int k = 0; k < 6; ++k)
                if (!r.Int16(q[k])) return false;
            b.position = {s.bodies[0].position.x + q[0] / 1000.0f, s.bodies[0].position.y + q[1] / 1000.0f};
        }
        b.rotationDeg = q[2] / 100.0f;
        b.velocity = {q[3] / 100.0f, q[4] / 100.0f};
        b.angularVelocityDegPerSec = q[5];
    }
    return true;
}

// --- The component --------------------------------------------------------------------------

void NetworkPlacement::OnCreate() {
    // Attaching here lets a device that only receives have its handlers too. Without a current
    // system, OnUpdate attaches before the first send.
    if (NetworkSystem* system = NetworkSystem::Current()) PlacementTraffic::Get().Attach(*system);
}

bool NetworkPlacement::IsSimulatedHere() const {
    const NetworkSystem* system = NetworkSystem::Current();
    const NetworkIdentity* identity = gameObject().GetComponent<NetworkIdentity>();
    if (!system || !identity || !identity->IsSpawned()) return true;  // not networked: all ours
    // The server simulates unowned objects and those of its own local connection; a client
    // simulates only what it owns.
    if (system->IsServerActive())
        return identity->Owner() == kNoConnection || identity->Owner() == kLocalConnection;
    return identity->IsOwnedHere();
}

// Snapshots match bodies by index alone, so sender and receiver need the same order: the object's
// own body first, then the listed ones that still exist.
std::vector<Rigidbody2D*> NetworkPlacement::AllBodies() const {
    std::vector<Rigidbody2D*> all;
    if (auto* own = gameObject().GetComponent<Rigidbody2D>()) all.push_back(own);
    for (const Ref<Rigidbody2D>& body : bodies)
        if (Rigidbody2D* b = body.Get()) all.push_back(b);
    if (all.size() > kMaxBodies) all.resize(kMaxBodies);
    return all;
}

PlacementSnapshot NetworkPlacement::Capture() const {
    PlacementSnapshot s;
    s.senderTimeSec = static_cast<float>(Time::UnscaledNow());
    s.resets = static_cast<std::uint8_t>(m_Resets & 0x0F);
    for (Rigidbody2D* body : AllBodies())
        s.bodies.push_back({body->Position(), body->Rotation(), body->Velocity(), body->AngularVelocityDegPerSec()});
    return s;
}

bool NetworkPlacement::Plausible(const PlacementSnapshot& snapshot, double localTimeSec, std::string& why) {
    if (snapshot.bodies.empty()) return true;
    const Vec2 at = snapshot.bodies[0].position;
    if (groundAt) {
        const float ground = groundAt(at.x);
        if (std::isfinite(ground) && at.y < ground - kUndergroundMetres) {
            why = "through the ground";
            return false;
        }
    }
    if (!m_LastTaken) {
        m_LastTaken = snapshot;
        m_FirstTakenAtSec = localTimeSec;
        m_FirstSenderSec = snapshot.senderTimeSec;
        return true;
    }
    const PlacementSnapshot& last = *m_LastTaken;
    const double dt = static_cast<double>(snapshot.senderTimeSec) - last.senderTimeSec;
    if (dt < 0.0) {
        why = "from back in time";
        return false;
    }
    // The sender's clock may not run ahead of ours: that would buy it distance.
    const double senderElapsed = static_cast<double>(snapshot.senderTimeSec) - m_FirstSenderSec;
    if (senderElapsed > (localTimeSec - m_FirstTakenAtSec) * 1.05 + 1.0) {
        why = "from ahead of its time";
        return false;
    }
    const Vec2 from = last.bodies.empty() ? at : last.bodies[0].position;
    const float moved = std::hypot(at.x - from.x, at.y - from.y);
    const bool returned = returnPoint && std::hypot(at.x - returnPoint->x, at.y - returnPoint->y) < kReturnRadiusMetres;
    const bool reset = snapshot.resets != last.resets;
    if (reset && maxSpeed > 0.0f && !returned) {
        // Set back on its wheels near where it stopped, as the breakdown service does.
        const float ground = groundAt ? groundAt(at.x) : std::nanf("");
        const bool near = at.x >= from.x - kResetBackMetres && at.x <= from.x + kResetAheadMetres;
        if (localTimeSec - m_LastResetAtSec < kMinResetGapSec || !near ||
            (std::isfinite(ground) && at.y > ground + kResetAboveGroundMetres)) {
            why = "put somewhere a reset cannot go";
            return false;
        }
    }
    if (maxSpeed > 0.0f && !returned && !reset && moved > maxSpeed * static_cast<float>(dt) + kSlackMetres) {
        why = "faster than its vehicle can move";
        return false;
    }
    if (reset) m_LastResetAtSec = localTimeSec;
    m_LastTaken = snapshot;
    return true;
}

void NetworkPlacement::Receive(const PlacementSnapshot& snapshot, double localTimeSec) {
    const auto later = std::find_if(m_Snapshots.begin(), m_Snapshots.end(), [&](const PlacementSnapshot& s) {
        return s.senderTimeSec >= snapshot.senderTimeSec;
    });
    if (later != m_Snapshots.end() && later->senderTimeSec == snapshot.senderTimeSec) return;  // a copy
    // Where the object is drawn now and where it would be with this placement: the difference
    // joins the error that fades away, unless the placement is a reset (a jump on purpose).
    std::optional<PlacementSnapshot> before;
    if (m_HasDrawn) before = SampleAt(m_DrawnSec);
    m_Snapshots.insert(later, snapshot);
    while (m_Snapshots.size() > kMaxSnapshots) m_Snapshots.pop_front();
    m_Arrivals.push_back({localTimeSec, localTimeSec - snapshot.senderTimeSec});
    UpdateDelay(localTimeSec);
    if (!before) return;
    const std::optional<PlacementSnapshot> after = SampleAt(m_DrawnSec);
    if (!after || after->resets != before->resets) {
        m_Error.clear();
        return;
    }
    m_Error.resize(after->bodies.size());
    for (std::size_t k = 0; k < after->bodies.size() && k < before->bodies.size(); ++k) {
        BodyPlacement& e = m_Error[k];
        e.position = {e.position.x + before->bodies[k].position.x - after->bodies[k].position.x,
                      e.position.y + before->bodies[k].position.y - after->bodies[k].position.y};
        e.rotationDeg = WrapDeg(e.rotationDeg + before->bodies[k].rotationDeg - after->bodies[k].rotationDeg);
    }
}

void NetworkPlacement::UpdateDelay(double localTimeSec) {
    while (!m_Arrivals.empty() &&
           (m_Arrivals.size() > kMaxArrivals || m_Arrivals.front().localSec < localTimeSec - kLagWindowSec))
        m_Arrivals.pop_front();
    std::vector<double> lags;
    lags.reserve(m_Arrivals.size());
    for (const Arrival& a : m_Arrivals) lags.push_back(a.lagSec);
    std::sort(lags.begin(), lags.end());
    m_BaseLagSec = lags.front();
    if (lags.size() < kMinArrivalsForDelay) return;
    const std::size_t p95 = std::min(lags.size() - 1, static_cast<std::size_t>(std::ceil(0.95 * lags.size())) - 1);
    m_DelaySec = std::clamp(lags[p95] - m_BaseLagSec + kFrameSec, kMinDelaySec, kMaxDelaySec);
}

std::optional<PlacementSnapshot> NetworkPlacement::SampleAt(double t) const {
    if (m_Snapshots.empty()) return std::nullopt;
    const PlacementSnapshot& newest = m_Snapshots.back();
    if (t >= newest.senderTimeSec) return CarriedOn(newest, t);
    if (t <= m_Snapshots.front().senderTimeSec) return m_Snapshots.front();
    std::size_t i = 1;
    while (m_Snapshots[i].senderTimeSec < t) ++i;
    const PlacementSnapshot& a = m_Snapshots[i - 1];
    const PlacementSnapshot& b = m_Snapshots[i];
    // Across a reset the object goes on as it was until the new place is due.
    if (a.resets != b.resets) return CarriedOn(a, t);
    const float span = b.senderTimeSec - a.senderTimeSec;
    const float f = span > 0.0f ? static_cast<float>((t - a.senderTimeSec) / span) : 1.0f;
    PlacementSnapshot s = b;
    s.senderTimeSec = static_cast<float>(t);
    for (std::size_t k = 0; k < s.bodies.size() && k < a.bodies.size(); ++k) {
        const BodyPlacement& pa = a.bodies[k];
        const BodyPlacement& pb = b.bodies[k];
        BodyPlacement& out = s.bodies[k];
        out.position = {Lerp(pa.position.x, pb.position.x, f), Lerp(pa.position.y, pb.position.y, f)};
        out.rotationDeg =
            pa.rotationDeg + f * TurnDeg(pa.rotationDeg, pb.rotationDeg, pa.angularVelocityDegPerSec,
                                         pb.angularVelocityDegPerSec, span);
        out.velocity = {Lerp(pa.velocity.x, pb.velocity.x, f), Lerp(pa.velocity.y, pb.velocity.y, f)};
        out.angularVelocityDegPerSec = Lerp(pa.angularVelocityDegPerSec, pb.angularVelocityDegPerSec, f);
    }
    return s;
}

std::optional<PlacementSnapshot> NetworkPlacement::Advance(double localTimeSec) {
    if (m_Snapshots.empty()) return std::nullopt;
    const double aim = localTimeSec - m_BaseLagSec - m_DelaySec;
    const double dt = m_HasDrawn ? std::max(0.0, localTimeSec - m_LastAdvanceSec) : 0.0;
    m_Drawn.resynced = false;
    m_Drawn.snapped = false;
    if (!m_HasDrawn || std::abs(aim - (m_DrawnSec + dt)) > kResyncSec) {
        // After a silence the object goes on from where it was drawn, if that is near.
        m_DrawnSec = aim;
        m_Error.clear();
        const std::optional<PlacementSnapshot> there = SampleAt(aim);
        if (m_HasDrawn && there && there->resets == m_Drawn.resets && !m_LastDrawn.empty()) {
            m_Error.resize(there->bodies.size());
            for (std::size_t k = 0; k < there->bodies.size() && k < m_LastDrawn.size(); ++k) {
                m_Error[k].position = {m_LastDrawn[k].position.x - there->bodies[k].position.x,
                                       m_LastDrawn[k].position.y - there->bodies[k].position.y};
                m_Error[k].rotationDeg = WrapDeg(m_LastDrawn[k].rotationDeg - there->bodies[k].rotationDeg);
            }
        }
        m_Drawn.resynced = m_HasDrawn;
        m_HasDrawn = true;
    } else {
        // Slowing down is free; catching up moves the object faster than it goes, so a moving
        // one catches up by at most kClockCatchUpMetres a frame.
        double faster = kMaxRateChange * dt;
        if (!m_LastDrawn.empty()) {
            const double speed = std::hypot(m_LastDrawn[0].velocity.x, m_LastDrawn[0].velocity.y);
            if (speed > 0.0) faster = std::min(faster, kClockCatchUpMetres / speed);
        }
        m_DrawnSec += dt + std::clamp(aim - (m_DrawnSec + dt), -kMaxRateChange * dt, faster);
    }
    m_LastAdvanceSec = localTimeSec;
    std::optional<PlacementSnapshot> s = SampleAt(m_DrawnSec);
    if (!s) return s;
    const float fade = static_cast<float>(std::exp(-dt / kBlendSec));
    // A reset is where the error starts over; one too large to be drift is dropped.
    const bool reset = s->resets != m_Drawn.resets;
    if (reset) m_Error.clear();
    float error = 0.0f;
    if (!m_Error.empty()) error = std::hypot(m_Error[0].position.x, m_Error[0].position.y);
    if (error > kMaxBlendMetres) {
        m_Error.clear();
        m_Drawn.snapped = true;
        error = 0.0f;
    }
    for (BodyPlacement& e : m_Error) {
        e.position = {e.position.x * fade, e.position.y * fade};
        e.rotationDeg *= fade;
    }
    s = WithError(std::move(*s));
    if (!reset && !m_Drawn.snapped && !m_LastDrawn.empty() && dt > 0.0) Bound(*s, dt);
    if (!m_Error.empty()) error = std::hypot(m_Error[0].position.x, m_Error[0].position.y);
    m_LastDrawn = s->bodies;
    m_Drawn.frame = Time::FrameCount();
    m_Drawn.senderTimeSec = m_DrawnSec;
    m_Drawn.beyondNewestSec = m_DrawnSec - m_Snapshots.back().senderTimeSec;
    m_Drawn.resets = s->resets;
    m_Drawn.errorMetres = error;
    m_Drawn.position = s->bodies.empty() ? Vec2{} : s->bodies[0].position;
    return s;
}

// A drawn object goes no further in a frame than its speed takes it (the larger of its speeds in
// the last drawn frame and this one) plus kStepSlackMetres: the rest of a correction, whatever
// made it, stays in the error for the next frames.
void NetworkPlacement::Bound(PlacementSnapshot& s, double dt) {
    const BodyPlacement& last = m_LastDrawn[0];
    const BodyPlacement& now = s.bodies[0];
    const double speed = std::max(std::hypot(last.velocity.x, last.velocity.y), std::hypot(now.velocity.x, now.velocity.y));
    const double budget = speed * dt + kStepSlackMetres;
    const double dx = now.position.x - last.position.x;
    const double dy = now.position.y - last.position.y;
    const double length = std::hypot(dx, dy);
    if (length <= budget) return;
    const double back = budget / length - 1.0;
    const Vec2 shift{static_cast<float>(dx * back), static_cast<float>(dy * back)};
    m_Error.resize(s.bodies.size());
    for (std::size_t k = 0; k < s.bodies.size(); ++k) {
        s.bodies[k].position = {s.bodies[k].position.x + shift.x, s.bodies[k].position.y + shift.y};
        m_Error[k].position = {m_Error[k].position.x + shift.x, m_Error[k].position.y + shift.y};
    }
}

PlacementSnapshot NetworkPlacement::WithError(PlacementSnapshot s) const {
    for (std::size_t k = 0; k < m_Error.size() && k < s.bodies.size(); ++k) {
        s.bodies[k].position = {s.bodies[k].position.x + m_Error[k].position.x, s.bodies[k].position.y + m_Error[k].position.y};
        s.bodies[k].rotationDeg += m_Error[k].rotationDeg;
    }
    return s;
}

void NetworkPlacement::Apply(const PlacementSnapshot& snapshot, bool withVelocity) {
    const std::vector<Rigidbody2D*> all = AllBodies();
    for (std::size_t i = 0; i < all.size() && i < snapshot.bodies.size(); ++i) {
        Rigidbody2D& body = *all[i];
        const BodyPlacement& p = snapshot.bodies[i];
        // Kinematic bodies are not moved by forces or contacts, so the local simulation does not
        // fight the received placement.
        if (body.Type() != BodyType::Kinematic) body.Type(BodyType::Kinematic);
        body.Position(p.position);
        body.Rotation(p.rotationDeg);
        if (withVelocity) {
            body.Velocity(p.velocity);
            body.AngularVelocityDegPerSec(p.angularVelocityDegPerSec);
        }
    }
}

void NetworkPlacement::Follow() {
    // Once a frame the drawn moment moves on; the fixed steps of the frame put the bodies back
    // where the frame draws them.
    if (m_Drawn.frame == Time::FrameCount() && m_HasDrawn) {
        if (auto s = SampleAt(m_DrawnSec)) Apply(WithError(std::move(*s)), true);
        return;
    }
    if (auto s = Advance(Time::UnscaledNow())) Apply(*s, true);
}

void NetworkPlacement::OnFixedUpdate() {
    if (!NetworkSession::IsActive() || IsSimulatedHere()) return;
    Follow();
}

void NetworkPlacement::OnUpdate() {
    if (!NetworkSession::IsActive()) return;
    if (!IsSimulatedHere()) {
        Follow();
        return;
    }
    NetworkSystem* system = NetworkSystem::Current();
    const NetworkIdentity* identity = gameObject().GetComponent<NetworkIdentity>();
    // Back in only once the host has said so (and where it held the object).
    if (!system || !identity || !identity->IsSpawned() || system->IsRejoining()) return;
    // On shared ticks: every placement of a device leaves in the same datagram.
    const auto tick = static_cast<std::int64_t>(std::floor(Time::UnscaledNow() / kSendIntervalSec + 1e-6));
    if (tick == m_LastSendTick) return;
    m_LastSendTick = tick;
    PlacementTraffic& traffic = PlacementTraffic::Get();
    traffic.Attach(*system);
    PlacementSnapshot now = Capture();
    m_Sent.push_back(now);
    while (m_Sent.size() > kMaxSnapshots * 2) m_Sent.pop_front();
    traffic.pending.push_back({identity->NetId(), kLocalConnection, std::move(now)});
}

void NetworkPlacement::PlaceAt(const PlacementSnapshot& snapshot) {
    const std::vector<Rigidbody2D*> all = AllBodies();
    for (std::size_t i = 0; i < all.size() && i < snapshot.bodies.size(); ++i) {
        all[i]->Position(snapshot.bodies[i].position);
        all[i]->Rotation(snapshot.bodies[i].rotationDeg);
        all[i]->Velocity({});
        all[i]->AngularVelocityDegPerSec(0.0f);
    }
    m_Sent.clear();
}

bool NetworkPlacement::ReturnTo(double localTimeSec) {
    const auto sent = std::find_if(m_Sent.rbegin(), m_Sent.rend(),
                                   [&](const PlacementSnapshot& s) { return s.senderTimeSec <= localTimeSec; });
    if (sent == m_Sent.rend()) return false;
    // Where the others hold it: carried on by its velocity as far as they carry a silent one.
    PlaceAt(CarriedOn(*sent, sent->senderTimeSec + kMaxExtrapolationSec));
    return true;
}

}  // namespace eng
