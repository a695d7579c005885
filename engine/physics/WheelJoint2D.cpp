/*
 * Keeps one Box2D wheel joint between the chassis and the connected wheel in step with the
 * component's settings. The settings are stored in members that outlive the joint, so Connect can
 * build it again from them after a disable or a changed anchor. Setters that Box2D can apply to a
 * live joint do so; the others drop the joint and reconnect. PrepareForStep retries a connection
 * that was not possible earlier and refreshes the spring when a mass changes.
 */
#include "engine/physics/WheelJoint2D.h"

#include <cmath>

#include "engine/physics/Box2DBridge.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {
namespace {
b2WheelJoint* AsWheel(const JointHandle& handle) { return static_cast<b2WheelJoint*>(handle.Get()); }
}  // namespace

// OnDestroy clears m_World, so this does its work only when the component goes without that call.
WheelJoint2D::~WheelJoint2D() {
    if (!m_World) return;
    m_Joint.Reset();
    m_World->UnregisterJoint(*this);
}

void WheelJoint2D::OnCreate() {
    m_World = PhysicsWorld::Current();
    if (m_World) m_World->RegisterJoint(*this);
}

void WheelJoint2D::OnEnable() { Connect(); }

void WheelJoint2D::OnDisable() { m_Joint.Reset(); }

void WheelJoint2D::OnDestroy() {
    if (!m_World) return;
    m_Joint.Reset();
    m_World->UnregisterJoint(*this);
    m_World = nullptr;
}

// With m_World cleared, a later OnDestroy or destructor returns early and does not touch the world
// again.
void WheelJoint2D::ForgetWorld() {
    m_Joint.Forget();
    m_World = nullptr;
}

Rigidbody2D* WheelJoint2D::OwnBody() const { return Rigidbody2D::FindNearest(gameObject()); }

void WheelJoint2D::ConnectedBody(Rigidbody2D* wheel) {
    m_ConnectedBody = wheel;
    // The automatic anchor was measured from the previous wheel's position; cleared, it is
    // measured afresh in Connect. An anchor set by hand stays.
    m_AutoAnchor.reset();
    m_Joint.Reset();
    Connect();
}

void WheelJoint2D::Anchor(Vec2 localOnBody) {
    m_Anchor = localOnBody;
    m_Joint.Reset();
    Connect();
}

void WheelJoint2D::ConnectedAnchor(Vec2 localOnWheel) {
    m_ConnectedAnchor = localOnWheel;
    m_Joint.Reset();
    Connect();
}

void WheelJoint2D::Motor(WheelMotor motor) {
    m_Motor = motor;
    if (b2WheelJoint* joint = AsWheel(m_Joint)) {
        joint->SetMotorSpeed(motor.motorSpeedDegPerSec * kDegToRad);
        joint->SetMaxMotorTorque(motor.maxMotorTorque);
    }
}

void WheelJoint2D::UseMotor(bool useMotor) {
    m_UseMotor = useMotor;
    if (b2WheelJoint* joint = AsWheel(m_Joint)) joint->EnableMotor(useMotor);
}

void WheelJoint2D::Suspension(WheelSuspension suspension) {
    m_Suspension = suspension;
    if (!m_Joint) return;
    // m_JointAngleDeg is a plain copy of the angle the joint was made with, so exact comparison of
    // the floats is enough here.
    if (suspension.angleDeg != m_JointAngleDeg) {
        // Box2D fixes the axis when the joint is made.
        m_Joint.Reset();
        Connect();
    } else {
        UpdateSpring();
    }
}

float WheelJoint2D::SpringStiffness() const {
    const b2WheelJoint* joint = AsWheel(m_Joint);
    return joint ? joint->GetStiffness() : 0.0f;
}

float WheelJoint2D::SpringDamping() const {
    const b2WheelJoint* joint = AsWheel(m_Joint);
    return joint ? joint->GetDamping() : 0.0f;
}

float WheelJoint2D::JointSpeedDegPerSec() const {
    const b2WheelJoint* joint = AsWheel(m_Joint);
    return joint ? joint->GetJointAngularSpeed() * kRadToDeg : 0.0f;
}

float WheelJoint2D::JointTranslation() const {
    const b2WheelJoint* joint = AsWheel(m_Joint);
    return joint ? joint->GetJointTranslation() : 0.0f;
}

void WheelJoint2D::PrepareForStep() {
    if (!IsActiveAndEnabled() || gameObject().IsDestroyed()) return;
    if (!m_Joint) {
        Connect();
        return;
    }
    b2WheelJoint* joint = AsWheel(m_Joint);
    // Freezing makes a body static (mass 0) and releasing restores it; the spring follows.
    if (joint->GetBodyA()->GetMass() != m_SpringMassA || joint->GetBodyB()->GetMass() != m_SpringMassB)
        UpdateSpring();
}

// Returns quietly while a precondition fails, so setters may call it at any time; PrepareForStep
// tries again.
void WheelJoint2D::Connect() {
    if (m_Joint || !m_World || !IsActiveAndEnabled()) return;
    Rigidbody2D* chassis = OwnBody();
    Rigidbody2D* wheel = m_ConnectedBody.Get();
    if (!chassis || !wheel || chassis == wheel || !chassis->HasBody() || !wheel->HasBody()) return;
    if (!wheel->IsActiveAndEnabled()) return;

    const GameObject& chassisObject = chassis->gameObject();
    // Measured once, then kept, so that a reconnect does not take a compressed suspension for the
    // rest position. The world offset is turned back into the chassis' frame: for a chassis turned
    // 90 degrees anticlockwise, a wheel at offset (0, 1) gets anchor (1, 0).
    if (!m_Anchor && !m_AutoAnchor)
        m_AutoAnchor = Rotate(wheel->gameObject().Position().XY() - chassisObject.Position().XY(),
                              -chassisObject.Rotation());
    const Vec2 anchor = m_Anchor ? *m_Anchor : *m_AutoAnchor;
    const float axisRad = m_Suspension.angleDeg * kDegToRad;
    b2WheelJointDef def;
    def.bodyA = chassis->Handle().Get();
    def.bodyB = wheel->Handle().Get();
    def.collideConnected = false;
    def.localAnchorA = detail::ToB2(anchor);
    def.localAnchorB = detail::ToB2(m_ConnectedAnchor);
    def.localAxisA.Set(std::cos(axisRad), std::sin(axisRad));
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.motorSpeedDegPerSec * kDegToRad;
    def.maxMotorTorque = m_Motor.maxMotorTorque;
    if (!m_Joint.Create(*m_World, def)) return;
    m_JointAngleDeg = m_Suspension.angleDeg;
    UpdateSpring();
}

void WheelJoint2D::UpdateSpring() {
    b2WheelJoint* joint = AsWheel(m_Joint);
    if (!joint) return;
    float stiffness = 0.0f;
    float damping = 0.0f;
    // Box2D uses the reduced mass of the pair: masses 3 and 1 give 0.75, so 2 Hz and ratio 0.7
    // yield a stiffness near 118 and a damping near 13. If one body has mass 0, the other's mass
    // counts alone.
    b2LinearStiffness(stiffness, damping, m_Suspension.frequency, m_Suspension.dampingRatio, joint->GetBodyA(),
                      joint->GetBodyB());
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
    m_SpringMassA = joint->GetBodyA()->GetMass();
    m_SpringMassB = joint->GetBodyB()->GetMass();
}

}  // namespace eng
