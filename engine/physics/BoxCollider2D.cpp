/*
 * Builds the rectangle as a convex polygon in the body's frame; the setters store a value and call
 * Refresh, and BuildShape reads all three.
 */
#include "engine/physics/BoxCollider2D.h"

#include "engine/physics/Box2DBridge.h"

namespace eng {

void BoxCollider2D::Size(Vec2 size) {
    m_Size = size;
    Refresh();
}

void BoxCollider2D::Offset(Vec2 offset) {
    m_Offset = offset;
    Refresh();
}

void BoxCollider2D::AngleDeg(float degrees) {
    m_AngleDeg = degrees;
    Refresh();
}

bool BoxCollider2D::BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const {
    // Negating the whole test also refuses a NaN size.
    if (!(m_Size.x > 0.0f && m_Size.y > 0.0f)) {
        ReportBadShape("BoxCollider2D", "size must be > 0");
        return false;
    }
    const Vec2 half = m_Size * 0.5f;
    const Vec2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    Vec2 points[4];
    for (int i = 0; i < 4; ++i) points[i] = frame.ToBody(m_Offset + Rotate(corners[i], m_AngleDeg));
    b2Vec2 hull[b2_maxPolygonVertices];
    // Mirrored scale reverses the corner order; the hull makes it anticlockwise again. A 1 by
    // 0.004 box at unit scale keeps two corners and returns 0.
    const int count = detail::ConvexHull(points, 4, hull);
    if (count < 3) {
        ReportBadShape("BoxCollider2D", "the box is too small once scaled");
        return false;
    }
    build.polygon.Set(hull, count);
    build.shape = &build.polygon;
    return true;
}

}  // namespace eng
