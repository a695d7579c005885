#pragma once
// WheelJoint2D: a wheel on a suspension. Put it on the vehicle's body object (the object whose
// Rigidbody2D, or nearest one up the parent chain, is the chassis) and point ConnectedBody at
// the wheel's Rigidbody2D. The wheel turns freely (or under the motor) about its anchor and
// slides along the suspension axis against a spring. Joined bodies do not collide.
//
// The joint is made as soon as both bodies exist (at the latest before the next physics step)
// and is removed when the component is disabled or either body goes.
//
// Units and signs, as the game gives them:
//   - motor speed in degrees per second; positive turns the wheel anticlockwise relative to the
//     chassis, which rolls it towards -x. A car drives forward (+x) with a negative speed.
//   - maximum motor torque in N·m.
//   - suspension as a frequency (Hz) and damping ratio, turned into a spring stiffness (N/m) and
//     damping (N·s/m) with the masses of the two bodies, refreshed when those masses change;
//     the angle (degrees) is the axis in the chassis' frame: 90 points up the chassis' local y.

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsHandles.h"

namespace eng {

class Rigidbody2D;

struct WheelMotor {
    float motorSpeedDegPerSec = 0.0f;
    float maxMotorTorque = 10000.0f;
    constexpr bool operator==(const WheelMotor&) const = default;
};

struct WheelSuspension {
    float dampingRatio = 0.7f;
    float frequency = 2.0f;
    float angleDeg = 90.0f;
    constexpr bool operator==(const WheelSuspension&) const = default;
};

class WheelJoint2D final : public Component {
public:
    WheelJoint2D() { UsesFrameSteps(false); }
    ~WheelJoint2D() override;

    Rigidbody2D* ConnectedBody() const { return m_ConnectedBody.Get(); }
    void ConnectedBody(Rigidbody2D* wheel);
    // Where the wheel is held, local to the chassis body. Unset: the wheel's position relative
    // to the chassis when the joint is first made (kept when it is made again after a disable).
    std::optional<Vec2> Anchor() const { return m_Anchor ? m_Anchor : m_AutoAnchor; }
    void Anchor(Vec2 localOnBody);
    // The point of the wheel that is held, local to the wheel; (0, 0) is its centre.
    Vec2 ConnectedAnchor() const { return m_ConnectedAnchor; }
    void ConnectedAnchor(Vec2 localOnWheel);

    WheelMotor Motor() const { return m_Motor; }
    void Motor(WheelMotor motor);
    bool UseMotor() const { return m_UseMotor; }
    void UseMotor(bool useMotor);
    WheelSuspension Suspension() const { return m_Suspension; }
    void Suspension(WheelSuspension suspension);

    bool IsConnected() const { return static_cast<bool>(m_Joint); }
    // What Box2D was given for the suspension (0 before the joint exists).
    float SpringStiffness() const;
    float SpringDamping() const;
    // The wheel's spin relative to the chassis, degrees per second (anticlockwise positive).
    float JointSpeedDegPerSec() const;
    // How far the wheel sits along the axis from its anchor, metres.
    float JointTranslation() const;

    // Internal to the physics layer: makes the joint once both bodies exist, keeps the spring
    // matched to the body masses.
    void PrepareForStep();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    Rigidbody2D* OwnBody() const;
    void Connect();
    void UpdateSpring();
    void ForgetWorld();

    Ref<Rigidbody2D> m_ConnectedBody;
    std::optional<Vec2> m_Anchor;
    std::optional<Vec2> m_AutoAnchor;
    Vec2 m_ConnectedAnchor;
    WheelMotor m_Motor;
    bool m_UseMotor = false;
    WheelSuspension m_Suspension;

    PhysicsWorld* m_World = nullptr;
    JointHandle m_Joint;
    float m_JointAngleDeg = 0.0f;  // the axis the live joint was made with
    float m_SpringMassA = -1.0f;
    float m_SpringMassB = -1.0f;
};

}  // namespace eng
