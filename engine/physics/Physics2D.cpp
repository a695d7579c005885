/*
 * Answers ray and point questions against the current physics world. Each query hands Box2D a
 * small callback object and reads the result from it afterwards; the value ReportFixture returns
 * steers the search. Both callbacks filter through Accepts and find the collider by the id stored
 * in the fixture.
 */
#include "engine/physics/Physics2D.h"

#include "engine/physics/Box2DBridge.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {
namespace {

bool Accepts(const b2Fixture& fixture, std::uint16_t mask, bool hitTriggers) {
    if (fixture.IsSensor() && !hitTriggers) return false;
    // Only the fixture's category counts here, not its own mask or group: a Racer (0x0004) passes
    // mask 0x0006 but not 0x0002.
    return (fixture.GetFilterData().categoryBits & mask) != 0;
}

class ClosestHit final : public b2RayCastCallback {
public:
    ClosestHit(const PhysicsWorld& world, std::uint16_t mask, bool hitTriggers)
        : m_World(world), m_Mask(mask), m_HitTriggers(hitTriggers) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        // Returning -1 makes Box2D ignore this fixture and carry on with the ray unclipped.
        if (!Accepts(*fixture, m_Mask, m_HitTriggers)) return -1.0f;
        Collider* collider = m_World.FindCollider(detail::ColliderIdOf(*fixture));
        if (!collider) return -1.0f;
        bestCollider = collider;
        bestPoint = detail::FromB2(point);
        bestNormal = detail::FromB2(normal);
        bestFraction = fraction;
        return fraction;  // clip the ray: only nearer hits are reported from here on
    }

    Collider* bestCollider = nullptr;
    Vec2 bestPoint;
    Vec2 bestNormal;
    float bestFraction = 1.0f;

private:
    const PhysicsWorld& m_World;
    std::uint16_t m_Mask;
    bool m_HitTriggers;
};

class PointQuery final : public b2QueryCallback {
public:
    PointQuery(const PhysicsWorld& world, b2Vec2 point, std::uint16_t mask, bool hitTriggers)
        : m_World(world), m_Point(point), m_Mask(mask), m_HitTriggers(hitTriggers) {}

    bool ReportFixture(b2Fixture* fixture) override {
        // True means keep searching. The query matches bounding boxes, so TestPoint decides
        // whether the shape itself holds the point.
        if (!Accepts(*fixture, m_Mask, m_HitTriggers) || !fixture->TestPoint(m_Point)) return true;
        found = m_World.FindCollider(detail::ColliderIdOf(*fixture));
        // Stops at the first match, so among overlapping colliders the choice follows Box2D's
        // visiting order.
        return found == nullptr;
    }

    Collider* found = nullptr;

private:
    const PhysicsWorld& m_World;
    b2Vec2 m_Point;
    std::uint16_t m_Mask;
    bool m_HitTriggers;
};

}  // namespace

std::optional<RaycastHit> Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, std::uint16_t mask,
                                             bool hitTriggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    const float length = direction.Length();
    // The negated comparisons also turn away NaN, and a zero length must not reach the division
    // below.
    if (!world || !(length > 0.0f) || !(distance > 0.0f)) return std::nullopt;
    // For direction (3, 4) and distance 10 the factor is 10 / 5 = 2, so the ray ends at origin +
    // (6, 8). A hit at fraction 0.25 is then 2.5 m away.
    const Vec2 end = origin + direction * (distance / length);
    ClosestHit hit(*world, mask, hitTriggers);
    world->Native().RayCast(&hit, detail::ToB2(origin), detail::ToB2(end));
    if (!hit.bestCollider) return std::nullopt;
    return RaycastHit{hit.bestCollider, hit.bestPoint, hit.bestNormal, hit.bestFraction * distance};
}

Collider* Physics2D::OverlapPoint(Vec2 point, std::uint16_t mask, bool hitTriggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return nullptr;
    const b2Vec2 p = detail::ToB2(point);
    PointQuery query(*world, p, mask, hitTriggers);
    b2AABB box;
    // This 2 mm box only gathers candidates; the exact test still uses p.
    box.lowerBound = p - b2Vec2(0.001f, 0.001f);
    box.upperBound = p + b2Vec2(0.001f, 0.001f);
    world->Native().QueryAABB(&query, box);
    return query.found;
}

}  // namespace eng
