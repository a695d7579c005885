/*
 * Turns a collider's settings into live physics state. Attach picks the target body, asks the
 * subclass for a shape and ends in a fixture, a probe kept by the world, or a mass part kept by
 * the rigidbody. Detach undoes whichever was made, and Refresh runs the two in turn, so the
 * setters need no update code of their own. OnCreate has to register with the world before
 * OnEnable attaches, because the id it receives is stored in the fixture.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Log.h"
#include "engine/physics/Box2DBridge.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

namespace {

b2Filter ToB2(const CollisionFilter& filter) {
    b2Filter out;
    out.categoryBits = filter.categoryBits;
    out.maskBits = filter.maskBits;
    out.groupIndex = filter.groupIndex;
    return out;
}

}  // namespace

CollisionFilter CollisionFilter::For(CollisionGroup group) {
    switch (group) {
        case CollisionGroup::Default: return {CollisionCategory::Default, CollisionCategory::All, 0};
        case CollisionGroup::Ground: return {CollisionCategory::Ground, CollisionCategory::All, 0};
        case CollisionGroup::Racer: return {CollisionCategory::Racer, CollisionCategory::All, kRacerGroupIndex};
        case CollisionGroup::Trigger: return {CollisionCategory::Trigger, CollisionCategory::All, 0};
    }
    // Reached only for a value outside the enum; the result is the Default category against
    // everything.
    return {};
}

Collider::~Collider() {
    // Normally OnDestroy has cleaned up; this covers a collider freed without its lifecycle.
    if (!m_World) return;
    DropStandin();
    m_Fixture.Reset();
    m_OwnBody.Reset();
    // The derived part of the collider is already destroyed here, so no exit callbacks are given
    // this object.
    m_World->UnregisterCollider(*this, false);
}

void Collider::IsTrigger(bool isTrigger) {
    if (m_IsTrigger == isTrigger) return;
    m_IsTrigger = isTrigger;
    Refresh();
}

void Collider::IsProbe(bool isProbe) {
    if (m_IsProbe == isProbe) return;
    m_IsProbe = isProbe;
    Refresh();
}

void Collider::Friction(float friction) {
    if (m_Friction == friction) return;
    m_Friction = friction;
    Refresh();
}

void Collider::Restitution(float restitution) {
    if (m_Restitution == restitution) return;
    m_Restitution = restitution;
    Refresh();
}

void Collider::Density(float density) {
    if (m_Density == density) return;
    m_Density = density;
    Refresh();
}

void Collider::Filter(CollisionFilter filter) {
    if (m_Filter == filter) return;
    m_Filter = filter;
    Refresh();
}

void Collider::Refresh() {
    // A collider that is not enabled just keeps the new setting; the next OnEnable builds with it.
    if (!m_Active) return;
    Detach();
    Attach();
}

void Collider::ReportBadShape(const char* type, const std::string& problem) const {
    if (m_ShapeReported) return;
    m_ShapeReported = true;
    Log::Error(std::string(type) + " on '" + gameObject().Name() + "': " + problem + "; it has no collision");
}

void Collider::OnCreate() {
    m_World = PhysicsWorld::Current();
    if (m_World) m_Id = m_World->RegisterCollider(*this);
}

void Collider::OnEnable() {
    m_Active = true;
    Attach();
}

void Collider::OnDisable() {
    m_Active = false;
    Detach();
}

void Collider::OnDestroy() {
    m_Active = false;
    Detach();
    // Detach has only lowered the contact counts. Overlapping pairs are still marked touching, so
    // unregistering can deliver the owed exits at once.
    if (m_World) m_World->UnregisterCollider(*this, true);
    m_World = nullptr;
}

void Collider::Attach() {
    if (!m_World || m_Fixture || m_Standin != Standin::None) return;
    GameObject& object = gameObject();
    Rigidbody2D* rigidbody = Rigidbody2D::FindNearest(object);
    if (rigidbody && !rigidbody->HasBody()) rigidbody = nullptr;  // it adopts us when its body appears

    detail::ShapeFrame frame;
    frame.colliderObject = &object;
    b2Body* body = nullptr;
    if (rigidbody) {
        // The object's pose, not the body's: a body moved by game code is only teleported at the
        // next step, and the shape must sit where the objects say.
        frame.bodyPosition = rigidbody->gameObject().Position().XY();
        frame.bodyRotationDeg = rigidbody->gameObject().Rotation();
        body = rigidbody->Handle().Get();
    } else {
        frame.bodyPosition = object.Position().XY();
        frame.bodyRotationDeg = object.Rotation();
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = detail::ToB2(frame.bodyPosition);
        def.angle = frame.bodyRotationDeg * kDegToRad;
        if (!m_OwnBody.Create(*m_World, object, def)) return;
        body = m_OwnBody.Get();
    }

    detail::ShapeBuild build;
    if (!BuildShape(frame, build) || !build.shape) {
        // Removes the empty static body made above; does nothing when the shape was meant for a
        // rigidbody.
        m_OwnBody.Reset();
        return;
    }
    // The world copies the shape into a circle or polygon, since build dies on return. A chain
    // fits neither and takes the fixture path.
    if (rigidbody && m_IsTrigger && m_IsProbe && build.shape->GetType() != b2Shape::e_chain) {
        m_World->AddProbe(*this, *body, *build.shape, ToB2(m_Filter));
        m_Standin = Standin::Probe;
        m_AttachedRigidbody = rigidbody;
        return;
    }
    // A positive group still collides with its own members despite zero category bits, so it needs
    // a real fixture.
    if (rigidbody && m_Filter.categoryBits == 0 && m_Filter.groupIndex <= 0) {
        b2MassData unit;
        // At density 1 the mass equals the shape's area, and m_Density is passed beside it: a disc
        // of radius 0.5 gives about 0.785, which density 2 makes 1.57 kg.
        build.shape->ComputeMass(&unit, 1.0f);
        rigidbody->AddMassPart({this, unit.mass, detail::FromB2(unit.center), unit.I, m_Density});
        m_Standin = Standin::MassPart;
        m_AttachedRigidbody = rigidbody;
        rigidbody->ApplyMass();
        return;
    }
    b2FixtureDef def;
    def.shape = build.shape;
    def.friction = m_Friction;
    def.restitution = m_Restitution;
    def.density = m_Density;
    def.isSensor = m_IsTrigger;
    def.filter = ToB2(m_Filter);
    def.userData.pointer = m_Id;
    if (!m_Fixture.Create(*body, def)) {
        m_OwnBody.Reset();
        return;
    }
    // On a static body, a solid fixture also makes the probes search the ground again.
    m_World->WakeBodiesTouching(*body);
    if (rigidbody) {
        m_AttachedRigidbody = rigidbody;
        rigidbody->ApplyMass();
    }
}

void Collider::Detach() {
    if (m_Standin != Standin::None) {
        DropStandin();
        return;
    }
    Rigidbody2D* rigidbody = m_AttachedRigidbody.Get();
    m_AttachedRigidbody = {};
    // Probes may hold this fixture among the static pieces near them.
    if (m_Fixture && !m_IsTrigger && m_World) m_World->StaticWorldChanged();
    m_Fixture.Reset();
    m_OwnBody.Reset();
    // Comes last so that the removed fixture no longer counts towards the mass.
    if (rigidbody && rigidbody->HasBody()) rigidbody->ApplyMass();
}

void Collider::DropStandin() {
    Rigidbody2D* rigidbody = m_AttachedRigidbody.Get();
    if (m_Standin == Standin::Probe && m_World) m_World->RemoveProbe(*this);
    if (m_Standin == Standin::MassPart && rigidbody) {
        rigidbody->RemoveMassPart(*this);
        rigidbody->ApplyMass();
    }
    if (m_Standin != Standin::None) m_AttachedRigidbody = {};
    m_Standin = Standin::None;
}

void Collider::AdoptBy(Rigidbody2D& body) {
    if (!m_Active || m_AttachedRigidbody.Get() == &body) return;
    // Only the nearest rigidbody may take the collider: with one on the parent and one on the
    // grandparent, the grandparent's call ends here.
    if (Rigidbody2D::FindNearest(gameObject()) != &body) return;
    Detach();
    Attach();
}

void Collider::ForgetWorld() {
    m_Standin = Standin::None;
    // The world frees its bodies and fixtures itself, so the handles are cleared without
    // destroying anything. The null world then makes later Attach calls return early.
    m_Fixture.Forget();
    m_OwnBody.Forget();
    m_AttachedRigidbody = {};
    m_World = nullptr;
}

}  // namespace eng
