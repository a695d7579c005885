/*
 * Supplies the disc shape that the base collider attaches; both setters store their value and call
 * Refresh, which rebuilds a live collider.
 */
#include "engine/physics/CircleCollider2D.h"

#include "engine/physics/Box2DBridge.h"

namespace eng {

void CircleCollider2D::Radius(float radius) {
    m_Radius = radius;
    Refresh();
}

void CircleCollider2D::Offset(Vec2 offset) {
    m_Offset = offset;
    Refresh();
}

bool CircleCollider2D::BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const {
    const float radius = frame.ScaleLength(m_Radius);
    // Written as a negated comparison so that a NaN radius is refused along with zero, negative
    // and tiny ones.
    if (!(radius > detail::kMinPointSpacing)) {
        ReportBadShape("CircleCollider2D", "radius must be > 0");
        return false;
    }
    build.circle.m_p = detail::ToB2(frame.ToBody(m_Offset));
    build.circle.m_radius = radius;
    build.shape = &build.circle;
    return true;
}

}  // namespace eng
