/*
 * Creates and releases Box2D bodies, fixtures and joints for the components that hold the handles.
 * Create resets first, so a handle owns at most one object; Reset destroys it through Box2D, while
 * Forget only drops the pointers. Body handles also register with the world, which compares their
 * stored pose with the object's to detect moves by game code.
 */
#include "engine/physics/PhysicsHandles.h"

#include <cassert>

#include "engine/core/GameObject.h"
#include "engine/physics/Box2DBridge.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

bool BodyHandle::Create(PhysicsWorld& world, GameObject& object, const b2BodyDef& def) {
    Reset();
    assert(!world.Native().IsLocked() && "bodies cannot be made inside a Box2D callback");
    b2BodyDef withOwner = def;
    withOwner.userData.pointer = object.Id();
    m_Body = world.Native().CreateBody(&withOwner);
    if (!m_Body) return false;
    m_World = &world;
    m_Object = &object;
    // Starts in agreement with the object, so the next step does not take the new body for a moved
    // one.
    MarkSynced();
    world.RegisterBody(*this);
    return true;
}

void BodyHandle::Reset() {
    if (!m_Body) return;
    PhysicsWorld* world = m_World;
    b2Body* body = m_Body;
    // The world finds the body's probes through this handle, so this must run before m_Body is
    // cleared.
    world->UnregisterBody(*this);
    m_Body = nullptr;
    m_World = nullptr;
    world->Native().DestroyBody(body);
}

void BodyHandle::Forget() {
    m_Body = nullptr;
    m_World = nullptr;
}

void BodyHandle::MarkSynced() {
    m_SyncedPosition = m_Object->Position().XY();
    m_SyncedRotationDeg = m_Object->Rotation();
}

bool BodyHandle::ObjectMoved() const {
    // Exact compare on purpose: MarkSynced stores what the object reports after a write-back, so
    // only a real change by game code differs.
    return m_Object->Position().XY() != m_SyncedPosition || m_Object->Rotation() != m_SyncedRotationDeg;
}

bool FixtureHandle::Create(b2Body& body, const b2FixtureDef& def) {
    Reset();
    m_Fixture = body.CreateFixture(&def);
    return m_Fixture != nullptr;
}

void FixtureHandle::Reset() {
    if (!m_Fixture) return;
    b2Fixture* fixture = m_Fixture;
    m_Fixture = nullptr;
    fixture->GetBody()->DestroyFixture(fixture);
}

bool JointHandle::Create(PhysicsWorld& world, const b2JointDef& def) {
    Reset();
    m_Joint = world.Native().CreateJoint(&def);
    if (!m_Joint) return false;
    m_World = &world;
    return true;
}

void JointHandle::Reset() {
    if (!m_Joint) return;
    b2Joint* joint = m_Joint;
    PhysicsWorld* world = m_World;
    Forget();
    world->Native().DestroyJoint(joint);
}

}  // namespace eng
