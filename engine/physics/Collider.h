#pragma once
// Collider: the base of every 2D collider; one collider is one Box2D fixture.
//
// Where the fixture goes: onto the body of the Rigidbody2D on the collider's own object, else of
// the nearest Rigidbody2D up the parent chain (at the collider's pose relative to that body, as
// it stands when the fixture is built), else onto a static body of the collider's own. The
// shape follows the object's scale. The fixture exists while the collider is active and
// enabled; disabling it removes the fixture (ending its trigger overlaps).
//
// Settings may be changed at any time; on a live collider each change rebuilds the fixture.
// Trigger colliders are Box2D sensors: they report overlaps (see PhysicsWorld.h) and push
// nothing. Filtering: by default everything collides with everything; CollisionGroup::Racer
// puts a collider in the racers' negative group, so racers never touch each other while still
// colliding with the ground and reaching the pickups.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsHandles.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

class Rigidbody2D;

namespace detail {
struct ShapeFrame;
struct ShapeBuild;
}  // namespace detail

// Category bits of the groups below, for masks (raycasts, custom filters).
namespace CollisionCategory {
constexpr std::uint16_t Default = 0x0001;
constexpr std::uint16_t Ground = 0x0002;
constexpr std::uint16_t Racer = 0x0004;
constexpr std::uint16_t Trigger = 0x0008;
constexpr std::uint16_t All = 0xFFFF;
}  // namespace CollisionCategory

enum class CollisionGroup { Default, Ground, Racer, Trigger };

struct CollisionFilter {
    std::uint16_t categoryBits = CollisionCategory::Default;
    std::uint16_t maskBits = CollisionCategory::All;
    // Same non-zero group: negative never collide, positive always do; otherwise the bits decide.
    std::int16_t groupIndex = 0;

    static constexpr std::int16_t kRacerGroupIndex = -1;
    static CollisionFilter For(CollisionGroup group);
    constexpr bool operator==(const CollisionFilter&) const = default;
};

class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return m_IsTrigger; }
    void IsTrigger(bool isTrigger);
    float Friction() const { return m_Friction; }
    void Friction(float friction);
    float Restitution() const { return m_Restitution; }
    void Restitution(float restitution);
    // kg/m²; with Rigidbody2D::Mass unset, the body's mass follows from its colliders' densities.
    float Density() const { return m_Density; }
    void Density(float density);
    // A collider in no category (category bits 0, no positive group) can touch nothing, so on a
    // Rigidbody2D it gets no fixture: its shape only adds its mass to the body's (a ballast).
    //
    // A probe is a trigger riding on a Rigidbody2D that watches only the static world's solid
    // colliders: the ground, walls. The world tests its shape against them once per step, instead
    // of Box2D keeping a contact for every piece of ground near it, which on a moving body over a
    // detailed ground costs several times as much. It reports like any other trigger. It carries
    // no mass, and raycasts and other triggers do not see it. A chain, or a probe that is not a
    // trigger or has no Rigidbody2D to ride on, is an ordinary collider.
    bool IsProbe() const { return m_IsProbe; }
    void IsProbe(bool isProbe);
    CollisionFilter Filter() const { return m_Filter; }
    void Filter(CollisionFilter filter);
    void Group(CollisionGroup group) { Filter(CollisionFilter::For(group)); }

    // The Rigidbody2D whose body carries the fixture; nullptr on a static body of its own.
    Rigidbody2D* AttachedRigidbody() const { return m_AttachedRigidbody.Get(); }
    bool HasFixture() const { return static_cast<bool>(m_Fixture); }
    ColliderId Id() const { return m_Id; }

    // Rebuilds the fixture from the current settings and attachment (no-op when not live).
    void Refresh();

protected:
    Collider() = default;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Fills build with the shape in the frame of the target body; false (after logging what is
    // wrong with the content) when no valid shape can be made.
    virtual bool BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const = 0;
    // Logs once per collider: "BoxCollider2D on 'Coin': size must be > 0".
    void ReportBadShape(const char* type, const std::string& problem) const;

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;

    void Attach();
    void Detach();
    void DropStandin();
    // Re-attaches when a Rigidbody2D nearer than the current body appeared.
    void AdoptBy(Rigidbody2D& body);
    void ForgetWorld();

    bool m_IsTrigger = false;
    bool m_IsProbe = false;
    // How a live collider stands in for a fixture it does not have.
    enum class Standin : std::uint8_t { None, Probe, MassPart };
    Standin m_Standin = Standin::None;
    float m_Friction = 0.4f;
    float m_Restitution = 0.0f;
    float m_Density = 1.0f;
    CollisionFilter m_Filter;

    PhysicsWorld* m_World = nullptr;
    ColliderId m_Id = 0;
    FixtureHandle m_Fixture;
    BodyHandle m_OwnBody;
    Ref<Rigidbody2D> m_AttachedRigidbody;
    bool m_Active = false;       // between OnEnable and OnDisable
    mutable bool m_ShapeReported = false;  // bad content is logged once
};

}  // namespace eng
