#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/physics/Box2DBridge.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsHandles.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/WheelJoint2D.h"

namespace eng {
namespace {
PhysicsWorld* g_Current = nullptr;

// Box2D's default contact filter.
bool FiltersCollide(const b2Filter& a, const b2Filter& b) {
    if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
    return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

bool JoinedWithoutCollision(const b2Body& body, const b2Body* other) {
    for (const b2JointEdge* edge = body.GetJointList(); edge; edge = edge->next)
        if (edge->other == other && !edge->joint->GetCollideConnected()) return true;
    return false;
}

int DepthOf(const GameObject& object) {
    int depth = 0;
    for (const GameObject* o = object.Parent(); o; o = o->Parent()) ++depth;
    return depth;
}
}  // namespace

struct PhysicsWorld::Probe {
    Collider* collider = nullptr;
    b2Body* body = nullptr;
    b2CircleShape circle;
    b2PolygonShape polygon;
    bool isCircle = false;
    b2Filter filter;
    std::vector<ColliderId> touching;  // sorted
    // The static solid pieces within reach of cachedBox, as the static world stood at version.
    struct Candidate {
        const b2Fixture* fixture;
        int32 child;
    };
    std::vector<Candidate> candidates;
    b2AABB cachedBox{};
    std::uint64_t version = 0;

    const b2Shape& Shape() const {
        if (isCircle) return circle;
        return polygon;
    }
};

// Box2D calls these inside Step (and inside DestroyFixture, SetEnabled, SetType); the world is
// locked or mid-change then, so they only record.
class PhysicsWorld::ContactRelay final : public b2ContactListener {
public:
    explicit ContactRelay(PhysicsWorld& owner) : m_Owner(owner) {}
    void BeginContact(b2Contact* contact) override { m_Owner.OnContactChanged(*contact, +1); }
    void EndContact(b2Contact* contact) override { m_Owner.OnContactChanged(*contact, -1); }

private:
    PhysicsWorld& m_Owner;
};

class PhysicsWorld::GoodbyeRelay final : public b2DestructionListener {
public:
    explicit GoodbyeRelay(PhysicsWorld& owner) : m_Owner(owner) {}
    void SayGoodbye(b2Joint* joint) override { m_Owner.OnJointGoodbye(*joint); }
    void SayGoodbye(b2Fixture* fixture) override { m_Owner.OnFixtureGoodbye(*fixture); }

private:
    PhysicsWorld& m_Owner;
};

PhysicsWorld::PhysicsWorld()
    : m_World(std::make_unique<b2World>(detail::ToB2(kDefaultGravity))),
      m_ContactRelay(std::make_unique<ContactRelay>(*this)),
      m_GoodbyeRelay(std::make_unique<GoodbyeRelay>(*this)) {
    assert(!g_Current && "only one physics world at a time");
    g_Current = this;
    m_World->SetContactListener(m_ContactRelay.get());
    m_World->SetDestructionListener(m_GoodbyeRelay.get());
    // Continuous collision costs about a third of a step with six vehicles and changes nothing
    // here: a wheel travels well under its own radius per 0.02 s step at race speeds, and the 104
    // races of 13 vehicles over 8 tracks ran alike with it on and off. SetContinuousCollision turns
    // it back on for a scene with small fast bodies.
    m_World->SetContinuousPhysics(false);
}

PhysicsWorld::~PhysicsWorld() {
    if (Engine::Exists()) Engine::Current().RemoveSystem(this);
    // Components may outlive the world (an engine torn down after it): they must not reach
    // into freed Box2D memory later.
    for (BodyHandle* body : m_Bodies) body->Forget();
    for (auto& [id, collider] : m_Colliders) collider->ForgetWorld();
    m_Probes.clear();
    for (Rigidbody2D* body : m_Rigidbodies) body->ForgetWorld();
    for (WheelJoint2D* joint : m_Joints) joint->ForgetWorld();
    m_World->SetContactListener(nullptr);
    m_World->SetDestructionListener(nullptr);
    m_World.reset();
    g_Current = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return g_Current; }

Vec2 PhysicsWorld::Gravity() const { return detail::FromB2(m_World->GetGravity()); }

void PhysicsWorld::SetContinuousCollision(bool on) { m_World->SetContinuousPhysics(on); }

void PhysicsWorld::SetGravity(Vec2 gravity) {
    m_World->SetGravity(detail::ToB2(gravity));
    // Sleeping bodies would otherwise hang in the air under the new gravity.
    for (b2Body* b = m_World->GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
}

void PhysicsWorld::OnSceneLoading(Scene& /*scene*/) { SetGravity(kDefaultGravity); }

Collider* PhysicsWorld::FindCollider(ColliderId id) const {
    const auto it = m_Colliders.find(id);
    return it == m_Colliders.end() ? nullptr : it->second;
}

// --- registries -----------------------------------------------------------------------------------

void PhysicsWorld::RegisterBody(BodyHandle& body) {
    m_Bodies.push_back(&body);
    m_IsWriteOrderStale = true;
}

void PhysicsWorld::UnregisterBody(BodyHandle& body) {
    // Box2D ends a dying body's contacts; its probes end the same way.
    for (std::size_t i = m_Probes.size(); i-- > 0;)
        if (m_Probes[i].body == body.Get()) m_Probes[i].collider->DropStandin();
    std::erase(m_Bodies, &body);
    m_IsWriteOrderStale = true;
}

ColliderId PhysicsWorld::RegisterCollider(Collider& collider) {
    const ColliderId id = m_NextColliderId++;
    m_Colliders[id] = &collider;
    return id;
}

void PhysicsWorld::UnregisterCollider(Collider& collider, bool deliverExits) {
    const ColliderId id = collider.Id();
    std::vector<ColliderId> partners;
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();) {
        if (it->first.first != id && it->first.second != id) {
            ++it;
            continue;
        }
        if (it->second.touching) partners.push_back(it->first.first == id ? it->first.second : it->first.first);
        it = m_Pairs.erase(it);
    }
    if (deliverExits) {
        // The pairs are gone before any callback runs, so a handler that changes the world
        // cannot make this loop see them again.
        for (ColliderId partner : partners)
            if (Collider* other = FindCollider(partner))
                TriggerDispatch::Deliver(other->gameObject(), collider, TriggerDispatch::Kind::Exit);
    }
    m_Colliders.erase(id);
}

void PhysicsWorld::RegisterRigidbody(Rigidbody2D& body) { m_Rigidbodies.push_back(&body); }

void PhysicsWorld::UnregisterRigidbody(Rigidbody2D& body) { std::erase(m_Rigidbodies, &body); }

void PhysicsWorld::WakeBodiesTouching(b2Body& body) {
    if (body.GetType() == b2_dynamicBody) {
        body.SetAwake(true);
        return;
    }
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor()) continue;
        StaticWorldChanged();
        break;
    }
    struct Waker final : b2QueryCallback {
        const b2Body* self = nullptr;
        bool ReportFixture(b2Fixture* fixture) override {
            b2Body* other = fixture->GetBody();
            if (other != self && other->GetType() == b2_dynamicBody) other->SetAwake(true);
            return true;
        }
    } waker;
    waker.self = &body;
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child)
            m_World->QueryAABB(&waker, f->GetAABB(child));
}

void PhysicsWorld::RegisterJoint(WheelJoint2D& joint) { m_Joints.push_back(&joint); }

void PhysicsWorld::UnregisterJoint(WheelJoint2D& joint) { std::erase(m_Joints, &joint); }

void PhysicsWorld::AddProbe(Collider& collider, b2Body& body, const b2Shape& shape, const b2Filter& filter) {
    Probe& probe = m_Probes.emplace_back();
    probe.collider = &collider;
    probe.body = &body;
    probe.isCircle = shape.GetType() == b2Shape::e_circle;
    if (probe.isCircle) probe.circle = static_cast<const b2CircleShape&>(shape);
    else probe.polygon = static_cast<const b2PolygonShape&>(shape);
    probe.filter = filter;
}

void PhysicsWorld::RemoveProbe(Collider& collider) {
    const auto it = std::find_if(m_Probes.begin(), m_Probes.end(), [&](const Probe& p) { return p.collider == &collider; });
    if (it == m_Probes.end()) return;
    for (ColliderId partner : it->touching) ChangePair(collider.Id(), partner, -1);
    m_Probes.erase(it);
}

// --- Box2D callbacks ------------------------------------------------------------------------------

void PhysicsWorld::OnContactChanged(b2Contact& contact, int delta) {
    const b2Fixture& fixtureA = *contact.GetFixtureA();
    const b2Fixture& fixtureB = *contact.GetFixtureB();
    if (!fixtureA.IsSensor() && !fixtureB.IsSensor()) return;
    ChangePair(detail::ColliderIdOf(fixtureA), detail::ColliderIdOf(fixtureB), delta);
}

void PhysicsWorld::ChangePair(ColliderId a, ColliderId b, int delta) {
    if (a == 0 || b == 0 || a == b) return;
    const PairKey key = a < b ? PairKey{a, b} : PairKey{b, a};
    TriggerPair& pair = m_Pairs[key];
    pair.contactCount = std::max(0, pair.contactCount + delta);
    if (!pair.dirty) {
        pair.dirty = true;
        m_DirtyPairs.push_back(key);
    }
}

void PhysicsWorld::OnFixtureGoodbye(b2Fixture& fixture) {
    if (!fixture.IsSensor()) StaticWorldChanged();
    if (Collider* collider = FindCollider(detail::ColliderIdOf(fixture))) {
        collider->m_Fixture.Forget();
        collider->m_AttachedRigidbody = {};
    }
}

void PhysicsWorld::OnJointGoodbye(b2Joint& joint) {
    for (WheelJoint2D* component : m_Joints)
        if (component->m_Joint.Get() == &joint) component->m_Joint.Forget();
}

// --- the step -------------------------------------------------------------------------------------

void PhysicsWorld::OnPhysicsStep(float stepSec) {
    ++m_StepCount;
    for (WheelJoint2D* joint : m_Joints) joint->PrepareForStep();
    PushMovedObjects();
    TestProbes();
    m_World->Step(stepSec, kVelocityIterations, kPositionIterations);
    WriteBackPoses();
}

void PhysicsWorld::PushMovedObjects() {
    for (BodyHandle* handle : m_Bodies) {
        b2Body& body = *handle->Get();
        if (!body.IsEnabled() || !handle->ObjectMoved()) continue;
        const GameObject& object = handle->Object();
        body.SetTransform(detail::ToB2(object.Position().XY()), object.Rotation() * kDegToRad);
        WakeBodiesTouching(body);
        handle->MarkSynced();
    }
}

void PhysicsWorld::TestProbes() {
    // Probes ask the tree again only when they leave the box their candidates were found in: a
    // margin all round, stretched ahead by where the body's speed takes it in kLookAheadSec.
    constexpr float kReach = 0.5f;
    constexpr float kLookAheadSec = 0.25f;
    struct Finder {
        const b2BroadPhase* broadPhase = nullptr;
        Probe* probe = nullptr;
        bool QueryCallback(int32 proxyId) {
            const auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
            const b2Fixture& fixture = *proxy->fixture;
            if (fixture.IsSensor() || fixture.GetBody()->GetType() != b2_staticBody) return true;
            if (!FiltersCollide(probe->filter, fixture.GetFilterData())) return true;
            probe->candidates.push_back({&fixture, proxy->childIndex});
            return true;
        }
    };
    Finder finder;
    finder.broadPhase = &m_World->GetContactManager().m_broadPhase;
    for (Probe& probe : m_Probes) {
        const b2Body& body = *probe.body;
        const bool canTouch = body.IsEnabled() && body.GetType() == b2_dynamicBody;
        // Box2D leaves the contacts of a sleeping body as they were, but for pieces that went.
        if (canTouch && !body.IsAwake() && probe.version == m_StaticVersion) continue;
        m_ProbeHits.clear();
        if (canTouch) {
            const b2Transform& xf = body.GetTransform();
            b2AABB box;
            probe.Shape().ComputeAABB(&box, xf, 0);
            if (probe.version != m_StaticVersion || !probe.cachedBox.Contains(box)) {
                probe.version = m_StaticVersion;
                const b2Vec2 ahead = kLookAheadSec * body.GetLinearVelocity();
                probe.cachedBox.lowerBound = box.lowerBound - b2Vec2(kReach, kReach) + b2Min(ahead, b2Vec2_zero);
                probe.cachedBox.upperBound = box.upperBound + b2Vec2(kReach, kReach) + b2Max(ahead, b2Vec2_zero);
                probe.candidates.clear();
                finder.probe = &probe;
                finder.broadPhase->Query(&finder, probe.cachedBox);
            }
            for (const Probe::Candidate& c : probe.candidates) {
                const b2Body& other = *c.fixture->GetBody();
                if (!other.IsEnabled() || !b2TestOverlap(box, c.fixture->GetAABB(c.child))) continue;
                if (JoinedWithoutCollision(body, &other)) continue;
                if (b2TestOverlap(&probe.Shape(), 0, c.fixture->GetShape(), c.child, xf, other.GetTransform()))
                    m_ProbeHits.push_back(detail::ColliderIdOf(*c.fixture));
            }
            std::sort(m_ProbeHits.begin(), m_ProbeHits.end());
            m_ProbeHits.erase(std::unique(m_ProbeHits.begin(), m_ProbeHits.end()), m_ProbeHits.end());
            std::erase(m_ProbeHits, ColliderId{0});
        }
        if (m_ProbeHits == probe.touching) continue;
        // Both lists are sorted: one pass finds what began and what ended.
        auto was = probe.touching.begin();
        auto now = m_ProbeHits.begin();
        while (was != probe.touching.end() || now != m_ProbeHits.end()) {
            if (now == m_ProbeHits.end() || (was != probe.touching.end() && *was < *now)) {
                ChangePair(probe.collider->Id(), *was++, -1);
            } else if (was == probe.touching.end() || *now < *was) {
                ChangePair(probe.collider->Id(), *now++, +1);
            } else {
                ++was;
                ++now;
            }
        }
        probe.touching.swap(m_ProbeHits);
    }
}

void PhysicsWorld::WriteBackPoses() {
    // A child's local pose is computed from its parent's world pose, so parents go first. The
    // order is kept while the bodies and their depths stay as they are.
    bool isStale = m_IsWriteOrderStale;
    for (std::size_t i = 0; i < m_WriteOrder.size() && !isStale; ++i)
        isStale = DepthOf(m_WriteOrder[i].second->Object()) != m_WriteOrder[i].first;
    if (isStale) {
        m_IsWriteOrderStale = false;
        m_WriteOrder.clear();
        for (BodyHandle* handle : m_Bodies) m_WriteOrder.emplace_back(DepthOf(handle->Object()), handle);
        std::stable_sort(m_WriteOrder.begin(), m_WriteOrder.end(),
                         [](const auto& l, const auto& r) { return l.first < r.first; });
    }
    for (const auto& [depth, handle] : m_WriteOrder) {
        const b2Body& body = *handle->Get();
        if (body.GetType() == b2_staticBody || !body.IsEnabled()) continue;
        GameObject& object = handle->Object();
        const b2Vec2 p = body.GetPosition();
        object.Position({p.x, p.y, object.Position().z});
        object.Rotation(body.GetAngle() * kRadToDeg);
        handle->MarkSynced();
    }
}

// --- trigger delivery -----------------------------------------------------------------------------

void PhysicsWorld::OnAfterPhysicsStep() {
    m_Events.clear();
    for (const PairKey& key : m_DirtyPairs) {
        const auto it = m_Pairs.find(key);
        if (it == m_Pairs.end()) continue;
        TriggerPair& pair = it->second;
        pair.dirty = false;
        const bool overlapping = pair.contactCount > 0;
        if (overlapping && !pair.touching) {
            pair.touching = true;
            pair.enteredAtStep = m_StepCount;
            m_Events.push_back({EventKind::Enter, key.first, key.second});
        } else if (!overlapping) {
            if (pair.touching) m_Events.push_back({EventKind::Exit, key.first, key.second});
            m_Pairs.erase(it);
        }
    }
    m_DirtyPairs.clear();
    for (const auto& [key, pair] : m_Pairs)
        if (pair.touching && pair.contactCount > 0 && pair.enteredAtStep != m_StepCount)
            m_Events.push_back({EventKind::Stay, key.first, key.second});

    // Handlers may change the world (destroy fixtures, freeze bodies); that only marks pairs
    // dirty for the next step, while this list stays as it was.
    std::vector<TriggerEvent> events;
    events.swap(m_Events);
    for (const TriggerEvent& event : events) DeliverEvent(event);
    events.clear();
    m_Events.swap(events);  // keeps the buffer for the next step
}

void PhysicsWorld::DeliverEvent(const TriggerEvent& event) {
    Collider* a = FindCollider(event.a);
    Collider* b = FindCollider(event.b);
    if (!a || !b) return;
    if (event.kind != EventKind::Exit) {
        // Decided once for both sides: an earlier handler may have ended the overlap or doomed
        // an object (a coin already taken through another of the car's colliders).
        const auto it = m_Pairs.find({event.a, event.b});
        if (it == m_Pairs.end()) return;
        if (it->second.contactCount <= 0 || a->gameObject().IsDestroyed() || b->gameObject().IsDestroyed()) {
            // No Exit is owed for an Enter nobody heard.
            if (event.kind == EventKind::Enter) it->second.touching = false;
            return;
        }
    }
    const auto kind = event.kind == EventKind::Enter  ? TriggerDispatch::Kind::Enter
                      : event.kind == EventKind::Stay ? TriggerDispatch::Kind::Stay
                                                      : TriggerDispatch::Kind::Exit;
    TriggerDispatch::Deliver(a->gameObject(), *b, kind);
    TriggerDispatch::Deliver(b->gameObject(), *a, kind);
}

}  // namespace eng

#ifdef CREST_QUIET_BOX2D_TIMER
// Box2D times every step for its profile (b2World::GetProfile), which nothing here reads: its timer
// reads the clock a dozen times a step, 5 % of a headless race. A shared Box2D calls its timer
// through the dynamic linker, which finds these definitions in the program before the library's
// own; the profile then reads zero, and no step does anything else differently.
b2Timer::b2Timer() {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.0f; }
#endif
