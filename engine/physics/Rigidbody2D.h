#pragma once
// Rigidbody2D: puts its object under the physics simulation.
//
// The body is made in OnCreate at the object's world pose and destroyed in OnDestroy; the
// colliders on the object and on children without a body of their own become its fixtures.
// Deactivating the object disables the body, reactivating restores it where the object now is.
// After each physics step the body's pose is written into the object; moving the object (or a
// parent) from game code teleports the body at the next step, keeping its velocity.
//
// Every setting may be given before the body exists (it is applied at creation) and changed at
// any time, including the body type: the game freezes a vehicle by making its bodies static
// (contacts end, velocity is lost) and releases it by making them dynamic again.
// Positions in metres, angles in degrees (anticlockwise), mass in kg, force in N, torque in N·m.
// Not to be changed from inside a Box2D callback; trigger callbacks run after the step and may.

#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsHandles.h"

namespace eng {

enum class BodyType { Static, Kinematic, Dynamic };

class Rigidbody2D final : public Component {
public:
    Rigidbody2D() { UsesFrameSteps(false); }
    explicit Rigidbody2D(BodyType type) : m_Type(type) {}
    ~Rigidbody2D() override;

    BodyType Type() const { return m_Type; }
    void Type(BodyType type);
    bool IsStatic() const { return m_Type == BodyType::Static; }

    // World pose of the body (the object's while there is no body).
    Vec2 Position() const;
    void Position(Vec2 position);
    float Rotation() const;
    void Rotation(float degrees);

    Vec2 Velocity() const;
    void Velocity(Vec2 metresPerSec);
    float AngularVelocityDegPerSec() const;
    void AngularVelocityDegPerSec(float degPerSec);

    // The body's mass. Setting it keeps the shape of the mass distribution and scales it to
    // massKg, and it stays so through type switches and collider changes; 0 goes back to the
    // mass the colliders' densities give.
    float Mass() const;
    void Mass(float massKg);
    float GravityScale() const { return m_GravityScale; }
    void GravityScale(float scale);
    float LinearDamping() const { return m_LinearDamping; }
    void LinearDamping(float damping);
    float AngularDamping() const { return m_AngularDamping; }
    void AngularDamping(float damping);

    // Forces and torques act during the next physics step only; positive torque turns
    // anticlockwise. Both wake the body. No effect on static bodies.
    void AddForce(Vec2 forceN);
    void AddForceAtPosition(Vec2 forceN, Vec2 worldPoint);
    void AddTorque(float torqueNm);

    bool IsAwake() const;
    void WakeUp();
    bool HasBody() const { return static_cast<bool>(m_Body); }

    // The Rigidbody2D on object, else the nearest one up its parent chain; nullptr if none.
    static Rigidbody2D* FindNearest(const GameObject& object);

    // Internal to the physics layer.
    BodyHandle& Handle() { return m_Body; }
    // Box2D resets the mass when fixtures or the type change; this puts the override back.
    void ApplyMass();
    // A collider in no category adds only its shape's mass (Collider.h).
    struct MassPart {
        Collider* collider = nullptr;
        float unitMass = 0.0f;  // at 1 kg/m²
        Vec2 center;            // in the body's frame
        float unitInertia = 0.0f;  // about the body's origin, at 1 kg/m²
        float density = 0.0f;
    };
    void AddMassPart(const MassPart& part) { m_MassParts.push_back(part); }
    void RemoveMassPart(const Collider& collider);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    void ForgetWorld();

    BodyType m_Type = BodyType::Dynamic;
    std::optional<float> m_MassKg;
    float m_GravityScale = 1.0f;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    Vec2 m_PendingVelocity;
    float m_PendingAngularVelocityDegPerSec = 0.0f;

    PhysicsWorld* m_World = nullptr;
    BodyHandle m_Body;
    std::vector<MassPart> m_MassParts;
};

}  // namespace eng
