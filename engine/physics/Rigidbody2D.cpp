/*
 * Keeps a Box2D body in line with its component: settings live in members and are passed on
 * whenever a body exists, so they also work before creation. OnCreate builds the body from them at
 * the object's world pose, pulls in the colliders below the object and then sets the mass. Pose
 * setters write both the object and the body, then mark the two as synced so that the next physics
 * step sees no outside move. Whatever changes the mass distribution has to be followed by
 * ApplyMass.
 */
#include "engine/physics/Rigidbody2D.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Box2DBridge.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {
namespace {

b2BodyType ToB2(BodyType type) {
    switch (type) {
        case BodyType::Static: return b2_staticBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Dynamic: return b2_dynamicBody;
    }
    return b2_dynamicBody;
}

// Mass, centre and inertia about the origin, summed over parts.
struct MassSum {
    float mass = 0.0f;
    b2Vec2 moment{0.0f, 0.0f};
    float inertia = 0.0f;

    void Add(float m, b2Vec2 center, float i) {
        mass += m;
        // Weighting each centre by its mass lets Data divide once at the end: 2 kg at x = 0 and 1
        // kg at x = 3 sum to a moment of 3, which over 3 kg puts the centre at x = 1.
        moment += m * center;
        inertia += i;
    }
    b2MassData Data() const {
        b2MassData data;
        data.mass = mass;
        data.center = mass > 0.0f ? (1.0f / mass) * moment : b2Vec2(0.0f, 0.0f);
        data.I = inertia;
        return data;
    }
};

// The fixtures' and mass-only parts' distribution at their densities, or at one kg/m² each.
b2MassData SumMass(const b2Body& body, const std::vector<Rigidbody2D::MassPart>& parts, bool unitDensity) {
    MassSum sum;
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
        const float density = unitDensity ? 1.0f : f->GetDensity();
        // Parts without density would add nothing. With unitDensity they count too, weighted by
        // area alone.
        if (density <= 0.0f) continue;
        b2MassData part;
        f->GetShape()->ComputeMass(&part, density);
        sum.Add(part.mass, part.center, part.I);
    }
    for (const Rigidbody2D::MassPart& part : parts) {
        const float density = unitDensity ? 1.0f : part.density;
        // Mass and inertia are both linear in density, so the values stored for 1 kg/m² only need
        // scaling; the centre does not change.
        if (density > 0.0f) sum.Add(density * part.unitMass, detail::ToB2(part.center), density * part.unitInertia);
    }
    return sum.Data();
}

}  // namespace

Rigidbody2D::~Rigidbody2D() {
    // m_World is already null after OnDestroy or ForgetWorld, so this cleanup runs only when
    // neither came first.
    if (!m_World) return;
    m_Body.Reset();
    m_World->UnregisterRigidbody(*this);
}

Rigidbody2D* Rigidbody2D::FindNearest(const GameObject& object) {
    // The search starts at the object itself, so its own body wins over one on a parent.
    for (const GameObject* o = &object; o; o = o->Parent())
        if (auto* body = o->GetComponent<Rigidbody2D>()) return body;
    return nullptr;
}

void Rigidbody2D::OnCreate() {
    m_World = PhysicsWorld::Current();
    if (!m_World) {
        Log::Error("Rigidbody2D on '" + gameObject().Name() + "': no PhysicsWorld, the body is not simulated");
        return;
    }
    m_World->RegisterRigidbody(*this);
    GameObject& object = gameObject();
    b2BodyDef def;
    def.type = ToB2(m_Type);
    def.position = detail::ToB2(object.Position().XY());
    def.angle = object.Rotation() * kDegToRad;
    def.linearVelocity = detail::ToB2(m_PendingVelocity);
    def.angularVelocity = m_PendingAngularVelocityDegPerSec * kDegToRad;
    def.gravityScale = m_GravityScale;
    def.linearDamping = m_LinearDamping;
    def.angularDamping = m_AngularDamping;
    if (!m_Body.Create(*m_World, object, def)) return;
    // Colliders that went live before this body (added earlier to a live object) move onto it.
    std::vector<Collider*> colliders;
    object.GetComponentsInChildren(colliders);
    for (Collider* collider : colliders) collider->AdoptBy(*this);
    // Has to come after the adoption, since the mass is summed from the fixtures and mass parts
    // now on the body.
    ApplyMass();
}

void Rigidbody2D::OnEnable() {
    b2Body* body = m_Body.Get();
    if (!body) return;
    // A move made while the body was disabled is taken over before enabling, so the body does not
    // reappear at its old place and touch things there.
    if (m_Body.ObjectMoved()) {
        const GameObject& object = gameObject();
        body->SetTransform(detail::ToB2(object.Position().XY()), object.Rotation() * kDegToRad);
        m_Body.MarkSynced();
    }
    body->SetEnabled(true);
    m_World->WakeBodiesTouching(*body);
}

void Rigidbody2D::OnDisable() {
    if (b2Body* body = m_Body.Get()) body->SetEnabled(false);
}

void Rigidbody2D::OnDestroy() {
    if (!m_World) return;
    // The mass-only colliders on this body go with it, as its fixtures do.
    for (const MassPart& part : m_MassParts) {
        // The pointer is followed here, so a collider must have been taken out with RemoveMassPart
        // before it dies.
        Collider& collider = *part.collider;
        collider.m_Standin = Collider::Standin::None;
        collider.m_AttachedRigidbody = {};
    }
    m_MassParts.clear();
    m_Body.Reset();
    m_World->UnregisterRigidbody(*this);
    m_World = nullptr;
}

// Drops the references without unregistering, unlike OnDestroy. With m_World null, a later
// OnDestroy or destructor returns at once and does not touch the world.
void Rigidbody2D::ForgetWorld() {
    m_MassParts.clear();
    m_Body.Forget();
    m_World = nullptr;
}

void Rigidbody2D::Type(BodyType type) {
    m_Type = type;
    b2Body* body = m_Body.Get();
    // The type is stored even without a body, for OnCreate to use. Setting the same type again
    // stops here, which spares the contacts and velocity a real switch could cost.
    if (!body || body->GetType() == ToB2(type)) return;
    body->SetType(ToB2(type));
    m_World->StaticWorldChanged();
    // SetType makes Box2D recompute the mass from the fixtures, losing the override. For a static
    // or kinematic body this call does nothing; m_MassKg waits until the body is dynamic again.
    ApplyMass();
    m_World->WakeBodiesTouching(*body);
}

Vec2 Rigidbody2D::Position() const {
    if (const b2Body* body = m_Body.Get()) return detail::FromB2(body->GetPosition());
    return gameObject().Position().XY();
}

void Rigidbody2D::Position(Vec2 position) {
    GameObject& object = gameObject();
    object.Position({position.x, position.y, object.Position().z});
    if (b2Body* body = m_Body.Get()) {
        body->SetTransform(detail::ToB2(position), body->GetAngle());
        m_World->WakeBodiesTouching(*body);
        // Comes after both poses are written; otherwise the next step would take the change to the
        // object for a move by game code and teleport the body again.
        m_Body.MarkSynced();
    }
}

float Rigidbody2D::Rotation() const {
    if (const b2Body* body = m_Body.Get()) return body->GetAngle() * kRadToDeg;
    return gameObject().Rotation();
}

void Rigidbody2D::Rotation(float degrees) {
    gameObject().Rotation(degrees);
    if (b2Body* body = m_Body.Get()) {
        body->SetTransform(body->GetPosition(), degrees * kDegToRad);
        m_World->WakeBodiesTouching(*body);
        m_Body.MarkSynced();
    }
}

Vec2 Rigidbody2D::Velocity() const {
    if (const b2Body* body = m_Body.Get()) return detail::FromB2(body->GetLinearVelocity());
    return m_PendingVelocity;
}

void Rigidbody2D::Velocity(Vec2 metresPerSec) {
    // Kept for OnCreate and as the getter's answer while there is no body; once there is one, the
    // getter reads the simulated velocity instead.
    m_PendingVelocity = metresPerSec;
    if (b2Body* body = m_Body.Get()) body->SetLinearVelocity(detail::ToB2(metresPerSec));
}

float Rigidbody2D::AngularVelocityDegPerSec() const {
    if (const b2Body* body = m_Body.Get()) return body->GetAngularVelocity() * kRadToDeg;
    return m_PendingAngularVelocityDegPerSec;
}

void Rigidbody2D::AngularVelocityDegPerSec(float degPerSec) {
    m_PendingAngularVelocityDegPerSec = degPerSec;
    if (b2Body* body = m_Body.Get()) body->SetAngularVelocity(degPerSec * kDegToRad);
}

float Rigidbody2D::Mass() const {
    // The override is answered first, so a frozen vehicle still reports its set mass although
    // Box2D gives a static body a mass of 0.
    if (m_MassKg) return *m_MassKg;
    if (const b2Body* body = m_Body.Get()) return body->GetMass();
    return 0.0f;
}

void Rigidbody2D::Mass(float massKg) {
    if (massKg > 0.0f)
        m_MassKg = massKg;
    else
        m_MassKg.reset();
    ApplyMass();
}

void Rigidbody2D::ApplyMass() {
    b2Body* body = m_Body.Get();
    if (!body || body->GetType() != b2_dynamicBody) return;
    // Starting from Box2D's own figures means that a cleared override leaves nothing behind: with
    // no mass parts either, the next line returns and the density mass stands.
    body->ResetMassData();
    if (!m_MassKg && m_MassParts.empty()) return;
    b2MassData data = SumMass(*body, m_MassParts, false);
    if (m_MassKg) {
        // With a set mass but no density anywhere, the shapes' areas decide how it is spread.
        if (data.mass <= 0.0f) data = SumMass(*body, m_MassParts, true);
        if (data.mass > 0.0f) {
            // Inertia about the origin scales with the mass when the distribution keeps its shape.
            data.I *= *m_MassKg / data.mass;
            // Overwritten only after the scaling above, which divides by the old mass: 2 kg with
            // inertia 6 set to 10 kg gives a factor of 5 and inertia 30.
            data.mass = *m_MassKg;
        } else {
            // No area to spread the mass over: a nominal half-metre disc, so it can still turn.
            data.mass = *m_MassKg;
            data.center.SetZero();
            // A disc's inertia is half its mass times the radius squared, here 0.5² = 0.25, so 80
            // kg gives 10 kg·m².
            data.I = 0.5f * data.mass * 0.25f;
        }
    } else if (data.mass <= 0.0f) {
        return;  // Box2D's own stand-in mass for a body without density stays
    }
    // Box2D expects the inertia about the body's origin, not about the centre of mass, which is
    // why MassSum adds it up that way.
    body->SetMassData(&data);
}

void Rigidbody2D::RemoveMassPart(const Collider& collider) {
    // Only the list changes here; the body keeps its present mass until ApplyMass runs.
    std::erase_if(m_MassParts, [&](const MassPart& part) { return part.collider == &collider; });
}

void Rigidbody2D::GravityScale(float scale) {
    m_GravityScale = scale;
    if (b2Body* body = m_Body.Get()) {
        body->SetGravityScale(scale);
        // Box2D does not integrate sleeping bodies, so one at rest would hang in place after its
        // gravity scale changed.
        body->SetAwake(true);
    }
}

void Rigidbody2D::LinearDamping(float damping) {
    m_LinearDamping = damping;
    if (b2Body* body = m_Body.Get()) body->SetLinearDamping(damping);
}

void Rigidbody2D::AngularDamping(float damping) {
    m_AngularDamping = damping;
    if (b2Body* body = m_Body.Get()) body->SetAngularDamping(damping);
}

void Rigidbody2D::AddForce(Vec2 forceN) {
    if (b2Body* body = m_Body.Get()) body->ApplyForceToCenter(detail::ToB2(forceN), true);
}

void Rigidbody2D::AddForceAtPosition(Vec2 forceN, Vec2 worldPoint) {
    // A force off the centre of mass also turns the body: 10 N upwards, 2 m to the right of it,
    // adds 20 N·m anticlockwise.
    if (b2Body* body = m_Body.Get()) body->ApplyForce(detail::ToB2(forceN), detail::ToB2(worldPoint), true);
}

void Rigidbody2D::AddTorque(float torqueNm) {
    if (b2Body* body = m_Body.Get()) body->ApplyTorque(torqueNm, true);
}

bool Rigidbody2D::IsAwake() const {
    const b2Body* body = m_Body.Get();
    // False as well when there is no body, so false does not prove that one is asleep.
    return body && body->IsAwake();
}

void Rigidbody2D::WakeUp() {
    if (b2Body* body = m_Body.Get()) body->SetAwake(true);
}

}  // namespace eng
