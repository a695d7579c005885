#pragma once
// Owning wrappers for the Box2D objects a component makes. Each releases its object when it goes
// out of scope or on Reset(). Box2D may destroy a fixture or joint by itself when the body under
// it is destroyed; the world then calls Forget() on the handle (destruction listener), and when
// the PhysicsWorld itself goes first it forgets every handle, so no handle ever frees twice.
// Not from inside a Box2D callback (the world is locked then).

#include "engine/core/Math.h"

class b2Body;
class b2Fixture;
class b2Joint;
struct b2BodyDef;
struct b2FixtureDef;
struct b2JointDef;

namespace eng {

class GameObject;
class PhysicsWorld;

// A body plus the pose it was last synchronised at, so the world can tell when game code has
// moved the object (a teleport) and can write simulated poses back.
class BodyHandle {
public:
    BodyHandle() = default;
    BodyHandle(const BodyHandle&) = delete;
    BodyHandle& operator=(const BodyHandle&) = delete;
    ~BodyHandle() { Reset(); }

    // Creates the body at the def's pose and registers it for pose sync with object.
    bool Create(PhysicsWorld& world, GameObject& object, const b2BodyDef& def);
    void Reset();
    void Forget();

    b2Body* Get() const { return m_Body; }
    explicit operator bool() const { return m_Body != nullptr; }
    GameObject& Object() const { return *m_Object; }

    // Records the object's current world pose as the one the body agrees with.
    void MarkSynced();
    // True when game code moved the object since the last MarkSynced().
    bool ObjectMoved() const;

private:
    PhysicsWorld* m_World = nullptr;
    b2Body* m_Body = nullptr;
    GameObject* m_Object = nullptr;
    Vec2 m_SyncedPosition;
    float m_SyncedRotationDeg = 0.0f;
};

class FixtureHandle {
public:
    FixtureHandle() = default;
    FixtureHandle(const FixtureHandle&) = delete;
    FixtureHandle& operator=(const FixtureHandle&) = delete;
    ~FixtureHandle() { Reset(); }

    bool Create(b2Body& body, const b2FixtureDef& def);
    void Reset();
    void Forget() { m_Fixture = nullptr; }
    b2Fixture* Get() const { return m_Fixture; }
    explicit operator bool() const { return m_Fixture != nullptr; }

private:
    b2Fixture* m_Fixture = nullptr;
};

class JointHandle {
public:
    JointHandle() = default;
    JointHandle(const JointHandle&) = delete;
    JointHandle& operator=(const JointHandle&) = delete;
    ~JointHandle() { Reset(); }

    bool Create(PhysicsWorld& world, const b2JointDef& def);
    void Reset();
    void Forget() { m_Joint = nullptr; m_World = nullptr; }
    b2Joint* Get() const { return m_Joint; }
    explicit operator bool() const { return m_Joint != nullptr; }

private:
    PhysicsWorld* m_World = nullptr;
    b2Joint* m_Joint = nullptr;
};

}  // namespace eng
