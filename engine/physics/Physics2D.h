#pragma once
// World queries. Results point at colliders that stay valid until the end of the frame.
// Triggers are skipped unless hitTriggers is set. With no PhysicsWorld nothing is ever hit.

#include <cstdint>
#include <optional>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace eng {

struct RaycastHit {
    Collider* collider = nullptr;
    Vec2 point;
    Vec2 normal;      // unit, facing the ray's origin side
    float distance = 0.0f;  // metres from the origin
};

class Physics2D {
public:
    // The nearest collider along the ray whose category is in mask; rays hit chains from either
    // side. direction need not be unit length.
    [[nodiscard]] static std::optional<RaycastHit> Raycast(Vec2 origin, Vec2 direction, float distance,
                                                           std::uint16_t mask = CollisionCategory::All,
                                                           bool hitTriggers = false);
    // A collider containing the point (chains contain nothing), or nullptr.
    [[nodiscard]] static Collider* OverlapPoint(Vec2 point, std::uint16_t mask = CollisionCategory::All,
                                                bool hitTriggers = false);
};

}  // namespace eng
