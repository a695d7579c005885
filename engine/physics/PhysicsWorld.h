#pragma once
// PhysicsWorld: the Box2D world behind the engine's bodies, colliders and joints.
//
// The app creates one before any scene is built and adds it to the engine
// (engine.AddSystem(&physics)); components reach it through PhysicsWorld::Current(). Units are
// metres, kilograms and seconds; the object side speaks degrees, Box2D radians.
//
// One fixed step (OnPhysicsStep, after the components' OnFixedUpdate):
//   1. joints whose two bodies now exist are created; suspension stiffness follows body masses
//   2. bodies whose object was moved by game code since the last step are teleported there
//      (moving a parent moves the bodies of its children too); velocity is kept
//   3. probes are tested (below), then Box2D steps (8 velocity and 3 position iterations)
//   4. the pose of every moving body is written back into its object, parents before children
// Then OnAfterPhysicsStep delivers trigger contacts through TriggerDispatch to the object that
// carries each of the two colliders, with the other collider as argument:
//   - Enter in the step the first overlap between the two colliders begins,
//   - Stay in every later step while they still overlap (also while both bodies sleep),
//   - Exit in the step the last overlap ends, including when one side is disabled or is made
//     static against a static partner (a frozen vehicle on the ground: its sensors get Exit, and
//     Enter again on release). When one side is destroyed, the survivor gets its Exit at once,
//     during the end-of-frame sweep, while the dying collider is still valid.
// A contact counts when at least one of the two fixtures is a trigger, the filters let the pair
// collide, the fixtures are on different bodies not joined by a joint, and at least one body is
// dynamic (two static or kinematic bodies report nothing). Trigger against trigger is
// reported. Chain edges of one collider count as one overlap, so sliding along a terrain chain
// gives no Exit/Enter flicker. Contacts between two solid colliders are not reported.
// An Enter or Stay whose object is already marked for destruction is dropped (a coin taken by
// the car's body is not reported again to the car's sensor); a dropped Enter owes no Exit.
// Contacts go to the collider's own object only, not also to the object of the body it rides on.
// A probe (Collider::IsProbe) is tested here, just before Box2D steps, against the static solid
// fixtures its shape touches, by the same rules and at the same poses as Box2D tests a sensor.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

class b2World;
class b2Contact;
class b2Body;
class b2Joint;
class b2Fixture;
class b2Shape;
struct b2Filter;

namespace eng {

class BodyHandle;
class Collider;
class Rigidbody2D;
class WheelJoint2D;

using ColliderId = std::uint32_t;

class PhysicsWorld final : public EngineSystem {
public:
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;
    static constexpr Vec2 kDefaultGravity{0.0f, -9.81f};

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The live world, or nullptr when the app made none (bodies then stay inert).
    static PhysicsWorld* Current();

    Vec2 Gravity() const;
    // In m/s²; reset to kDefaultGravity whenever a scene starts loading.
    void SetGravity(Vec2 gravity);
    // Continuous collision (sweeps that stop fast bodies tunnelling through thin ground); off by
    // default, see the constructor.
    void SetContinuousCollision(bool on);
    std::int64_t StepCount() const { return m_StepCount; }
    std::size_t BodyCount() const { return m_Bodies.size(); }

    void OnPhysicsStep(float stepSec) override;
    void OnAfterPhysicsStep() override;
    void OnSceneLoading(Scene& scene) override;

    // A registered collider by id; nullptr once it is destroyed.
    Collider* FindCollider(ColliderId id) const;

    // Internal to the physics layer.
    b2World& Native() { return *m_World; }
    void RegisterBody(BodyHandle& body);
    void UnregisterBody(BodyHandle& body);
    ColliderId RegisterCollider(Collider& collider);
    // Forgets a collider whose fixture is gone. With deliverExits, first gives each partner it
    // still overlapped (as last reported) its Exit, the dying collider as argument.
    void UnregisterCollider(Collider& collider, bool deliverExits);
    void RegisterRigidbody(Rigidbody2D& body);
    void UnregisterRigidbody(Rigidbody2D& body);
    // Box2D only updates contacts of awake dynamic bodies: after a static or kinematic body
    // appears or jumps, the sleeping bodies it now touches must be woken to notice it.
    void WakeBodiesTouching(b2Body& body);
    void RegisterJoint(WheelJoint2D& joint);
    void UnregisterJoint(WheelJoint2D& joint);
    // Probes (Collider::IsProbe): shape is in the frame of body and is copied.
    void AddProbe(Collider& collider, b2Body& body, const b2Shape& shape, const b2Filter& filter);
    // Ends the probe's overlaps; their Exits come with the next step's delivery.
    void RemoveProbe(Collider& collider);
    // A solid fixture on a static body may have appeared, gone or moved, or a body changed type:
    // what the probes found near them is stale.
    void StaticWorldChanged() { ++m_StaticVersion; }

private:
    class ContactRelay;
    class GoodbyeRelay;
    friend class ContactRelay;
    friend class GoodbyeRelay;

    // Trigger overlap between two colliders (a < b), summed over their Box2D contacts.
    struct TriggerPair {
        int contactCount = 0;
        bool touching = false;  // Enter delivered, Exit not yet
        bool dirty = false;
        std::int64_t enteredAtStep = -1;
    };
    using PairKey = std::pair<ColliderId, ColliderId>;
    enum class EventKind { Enter, Stay, Exit };
    struct TriggerEvent {
        EventKind kind;
        ColliderId a;
        ColliderId b;
    };

    struct Probe;

    void OnContactChanged(b2Contact& contact, int delta);
    void ChangePair(ColliderId a, ColliderId b, int delta);
    void TestProbes();
    void OnFixtureGoodbye(b2Fixture& fixture);
    void OnJointGoodbye(b2Joint& joint);
    void PushMovedObjects();
    void WriteBackPoses();
    void DeliverEvent(const TriggerEvent& event);

    std::unique_ptr<b2World> m_World;
    std::unique_ptr<ContactRelay> m_ContactRelay;
    std::unique_ptr<GoodbyeRelay> m_GoodbyeRelay;
    std::vector<BodyHandle*> m_Bodies;
    std::vector<Rigidbody2D*> m_Rigidbodies;
    std::vector<WheelJoint2D*> m_Joints;
    std::unordered_map<ColliderId, Collider*> m_Colliders;
    ColliderId m_NextColliderId = 1;
    std::map<PairKey, TriggerPair> m_Pairs;  // ordered, so delivery order is reproducible
    std::vector<PairKey> m_DirtyPairs;
    std::vector<TriggerEvent> m_Events;
    std::vector<Probe> m_Probes;
    std::vector<ColliderId> m_ProbeHits;  // scratch for TestProbes
    std::uint64_t m_StaticVersion = 1;
    std::vector<std::pair<int, BodyHandle*>> m_WriteOrder;  // (hierarchy depth, body), parents first
    bool m_IsWriteOrderStale = true;
    std::int64_t m_StepCount = 0;
};

}  // namespace eng
