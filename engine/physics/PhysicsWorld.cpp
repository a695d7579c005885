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

int DepthOf(const GameObject& object) {
    int depth = 0;
    for (const GameObject* o = object.Parent(); o; o = o->Parent()) ++depth;
    return depth;
}
}  // namespace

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

// --- Box2D callbacks ------------------------------------------------------------------------------

void PhysicsWorld::OnContactChanged(b2Contact& contact, int delta) {
    const b2Fixture& fixtureA = *contact.GetFixtureA();
    const b2Fixture& fixtureB = *contact.GetFixtureB();
    if (!fixtureA.IsSensor() && !fixtureB.IsSensor()) return;
    const ColliderId a = detail::ColliderIdOf(fixtureA);
    const ColliderId b = detail::ColliderIdOf(fixtureB);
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
