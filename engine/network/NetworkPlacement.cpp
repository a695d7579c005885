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
// The quickest packet sets the clock offset; it creeps up this fast so that a sender whose clock
// runs slow is followed too.
constexpr double kOffsetCreepPerSec = 0.02;
constexpr std::size_t kMaxSnapshots = 16;

float WrapDeg(float degrees) {
    float d = std::fmod(degrees + 180.0f, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d - 180.0f;
}

std::int16_t Quantise(float value, float unitsPerOne) {
    const float q = std::round(value * unitsPerOne);
    if (!std::isfinite(q)) return 0;
    return static_cast<std::int16_t>(std::clamp(q, -32767.0f, 32767.0f));
}


// From a to b over dt seconds: the turn that best matches the mean spin, so a fast wheel does
// not seem to run backwards between two samples more than half a turn apart.
float TurnDeg(float a, float b, float spinA, float spinB, float dtSec) {
    const float expected = 0.5f * (spinA + spinB) * dtSec;
    return WrapDeg(b - a - expected) + expected;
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
            if (!placement || placement->IsSimulatedHere()) continue;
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
        if (system->IsServerActive()) {
            for (ConnectionId to : system->Connections()) {
                if (to == kLocalConnection || !system->IsConnectionReady(to)) continue;
                NetWriter w;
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
    w.Byte(static_cast<std::uint8_t>(count));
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
    std::uint8_t count = 0;
    if (!r.PackedUInt(netId) || !r.Float(s.senderTimeSec) || !r.Byte(count)) return false;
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
    if (NetworkSystem* system = NetworkSystem::Current()) PlacementTraffic::Get().Attach(*system);
}

bool NetworkPlacement::IsSimulatedHere() const {
    const NetworkSystem* system = NetworkSystem::Current();
    const NetworkIdentity* identity = gameObject().GetComponent<NetworkIdentity>();
    if (!system || !identity || !identity->IsSpawned()) return true;  // not networked: all ours
    if (system->IsServerActive())
        return identity->Owner() == kNoConnection || identity->Owner() == kLocalConnection;
    return identity->IsOwnedHere();
}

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
    if (maxSpeed > 0.0f && !returned && moved > maxSpeed * static_cast<float>(dt) + kSlackMetres) {
        why = "faster than its vehicle can move";
        return false;
    }
    m_LastTaken = snapshot;
    return true;
}

void NetworkPlacement::Receive(const PlacementSnapshot& snapshot, double localTimeSec) {
    const double sample = localTimeSec - snapshot.senderTimeSec;
    if (!m_HasOffset) {
        m_ClockOffsetSec = sample;
        m_HasOffset = true;
    } else {
        m_ClockOffsetSec = std::min(m_ClockOffsetSec + kOffsetCreepPerSec * (localTimeSec - m_LastOffsetUpdateSec), sample);
    }
    m_LastOffsetUpdateSec = localTimeSec;
    const auto later = std::find_if(m_Snapshots.begin(), m_Snapshots.end(), [&](const PlacementSnapshot& s) {
        return s.senderTimeSec >= snapshot.senderTimeSec;
    });
    if (later != m_Snapshots.end() && later->senderTimeSec == snapshot.senderTimeSec) return;  // a copy
    m_Snapshots.insert(later, snapshot);
    while (m_Snapshots.size() > kMaxSnapshots) m_Snapshots.pop_front();
}

std::optional<PlacementSnapshot> NetworkPlacement::Sample(double localTimeSec) const {
    if (m_Snapshots.empty()) return std::nullopt;
    const double t = localTimeSec - m_ClockOffsetSec - kInterpolationDelaySec;
    const PlacementSnapshot& newest = m_Snapshots.back();
    if (t >= newest.senderTimeSec) {
        const auto dt = static_cast<float>(std::min(t - newest.senderTimeSec, kMaxExtrapolationSec));
        PlacementSnapshot s = newest;
        for (BodyPlacement& b : s.bodies) {
            b.position = {b.position.x + b.velocity.x * dt, b.position.y + b.velocity.y * dt};
            b.rotationDeg += b.angularVelocityDegPerSec * dt;
        }
        return s;
    }
    if (t <= m_Snapshots.front().senderTimeSec) return m_Snapshots.front();
    std::size_t i = 1;
    while (m_Snapshots[i].senderTimeSec < t) ++i;
    const PlacementSnapshot& a = m_Snapshots[i - 1];
    const PlacementSnapshot& b = m_Snapshots[i];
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

void NetworkPlacement::Apply(const PlacementSnapshot& snapshot, bool withVelocity) {
    const std::vector<Rigidbody2D*> all = AllBodies();
    for (std::size_t i = 0; i < all.size() && i < snapshot.bodies.size(); ++i) {
        Rigidbody2D& body = *all[i];
        const BodyPlacement& p = snapshot.bodies[i];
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
    if (auto s = Sample(Time::UnscaledNow())) Apply(*s, true);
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
    if (!system || !identity || !identity->IsSpawned()) return;
    // On shared ticks: every placement of a device leaves in the same datagram.
    const auto tick = static_cast<std::int64_t>(std::floor(Time::UnscaledNow() / kSendIntervalSec + 1e-6));
    if (tick == m_LastSendTick) return;
    m_LastSendTick = tick;
    PlacementTraffic& traffic = PlacementTraffic::Get();
    traffic.Attach(*system);
    traffic.pending.push_back({identity->NetId(), kLocalConnection, Capture()});
}

}  // namespace eng
