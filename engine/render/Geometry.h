#pragma once
// Screen-space helpers shared by the world and UI passes: rectangles and 2D affine maps.
//
// Local rectangles are y-up (like the world and the UI); the screen is y-down pixels with the
// origin at the top left. An Affine2 maps a local point to a screen pixel.

#include <algorithm>

#include "engine/core/Math.h"

namespace eng {

// Axis-aligned rectangle: (x, y) is the minimum corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    constexpr float XMax() const { return x + w; }
    constexpr float YMax() const { return y + h; }
    constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    constexpr bool operator==(const Rect&) const = default;
};

struct ColoredVertex {
    Vec2 position;  // local units
    Color color;
};

// p' = (a*x + b*y + tx, c*x + d*y + ty)
struct Affine2 {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float tx = 0.0f, ty = 0.0f;

    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
    // (this * o) applies o first.
    constexpr Affine2 operator*(const Affine2& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
                a * o.tx + b * o.ty + tx, c * o.tx + d * o.ty + ty};
    }
    constexpr float Determinant() const { return a * d - b * c; }
    Affine2 Inverse() const {
        const float det = Determinant();
        if (det == 0.0f) return {0, 0, 0, 0, 0, 0};
        const float inv = 1.0f / det;
        const float ia = d * inv, ib = -b * inv, ic = -c * inv, id = a * inv;
        return {ia, ib, ic, id, -(ia * tx + ib * ty), -(ic * tx + id * ty)};
    }
    // Length on screen of one local unit along x: the pixel density of what is drawn.
    float ScaleX() const { return std::sqrt(a * a + c * c); }
    float ScaleY() const { return std::sqrt(b * b + d * d); }

    static constexpr Affine2 Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2 Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Anticlockwise in a y-up frame.
    static Affine2 Rotation(float degrees) {
        const float cs = std::cos(degrees * kDegToRad), sn = std::sin(degrees * kDegToRad);
        return {cs, -sn, sn, cs, 0, 0};
    }
    // Translation * Rotation * Scale, the usual object pose.
    static Affine2 Pose(Vec2 position, float degrees, Vec2 scale) {
        return Translation(position) * Rotation(degrees) * Scale(scale);
    }
    // The axis-aligned screen box around a local rectangle, however it is turned.
    Rect ApplyBounds(Rect r) const {
        const Vec2 corners[4] = {Apply({r.x, r.y}), Apply({r.XMax(), r.y}), Apply({r.XMax(), r.YMax()}),
                                 Apply({r.x, r.YMax()})};
        float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
        for (const Vec2& p : corners) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

}  // namespace eng
