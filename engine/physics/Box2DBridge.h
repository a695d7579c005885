#pragma once
// Internal to engine/physics: conversions between the engine's types and Box2D's, and the
// shape a collider builds for its fixture. Nothing outside this folder includes it.

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace eng::detail {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

// Fixture user data holds the collider's id, body user data the owning object's id.
inline std::uint32_t ColliderIdOf(const b2Fixture& fixture) {
    // This Box2D has no const GetUserData; reading it changes nothing.
    return static_cast<std::uint32_t>(const_cast<b2Fixture&>(fixture).GetUserData().pointer);
}

// Maps points local to the collider's object into the frame of the body that carries it.
struct ShapeFrame {
    const GameObject* colliderObject = nullptr;
    Vec2 bodyPosition;
    float bodyRotationDeg = 0.0f;

    Vec2 ToBody(Vec2 local) const {
        const Vec2 world = colliderObject->TransformPoint(local);
        return Rotate(world - bodyPosition, -bodyRotationDeg);
    }
    float ScaleLength(float length) const {
        const Vec2 s = colliderObject->LossyScale();
        return length * std::max(std::fabs(s.x), std::fabs(s.y));
    }
    bool IsMirrored() const {
        const Vec2 s = colliderObject->LossyScale();
        return (s.x < 0.0f) != (s.y < 0.0f);
    }
};

// The shape a collider fills; shape points at whichever member is used.
struct ShapeBuild {
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2ChainShape chain;
    const b2Shape* shape = nullptr;
};

// Box2D welds polygon points and refuses chain points closer than its linear slop (5 mm), and
// asserts on what is left degenerate, so colliders clean their points first.
constexpr float kMinPointSpacing = 0.005f;

// Convex hull of up to b2_maxPolygonVertices points, anticlockwise, near-duplicates and
// collinear points dropped; returns the hull's size (below 3: no usable polygon).
inline int ConvexHull(const Vec2* points, int count, b2Vec2* hull) {
    Vec2 sorted[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count && n < b2_maxPolygonVertices; ++i) {
        bool duplicate = false;
        for (int k = 0; k < n; ++k)
            if ((points[i] - sorted[k]).Length() <= kMinPointSpacing) duplicate = true;
        if (!duplicate) sorted[n++] = points[i];
    }
    std::sort(sorted, sorted + n, [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    Vec2 chain[2 * b2_maxPolygonVertices];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && cross(chain[k - 2], chain[k - 1], sorted[i]) <= 1e-7f) --k;
        chain[k++] = sorted[i];
    }
    for (int i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(chain[k - 2], chain[k - 1], sorted[i]) <= 1e-7f) --k;
        chain[k++] = sorted[i];
    }
    const int size = n < 3 ? 0 : k - 1;
    for (int i = 0; i < size; ++i) hull[i] = ToB2(chain[i]);
    return size;
}

}  // namespace eng::detail
