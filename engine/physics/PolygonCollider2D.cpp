/*
 * Takes the convex hull of the collider's local points, in the body's frame, and hands it to the
 * caller through build, or reports why no shape can be made and returns false.
 */
#include "engine/physics/PolygonCollider2D.h"

#include <string>

#include "engine/physics/Box2DBridge.h"

namespace eng {

static_assert(PolygonCollider2D::kMaxPoints == b2_maxPolygonVertices);

void PolygonCollider2D::Points(std::vector<Vec2> points) {
    m_Points = std::move(points);
    Refresh();
}

bool PolygonCollider2D::BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const {
    const int count = static_cast<int>(m_Points.size());
    if (count < 3 || count > kMaxPoints) {
        ReportBadShape("PolygonCollider2D",
                       "needs 3 to " + std::to_string(kMaxPoints) + " points, has " + std::to_string(count));
        return false;
    }
    Vec2 points[kMaxPoints];
    for (int i = 0; i < count; ++i) points[i] = frame.ToBody(m_Points[static_cast<std::size_t>(i)]);
    b2Vec2 hull[b2_maxPolygonVertices];
    const int hullCount = detail::ConvexHull(points, count, hull);
    // Points on one line, such as (0,0), (1,0), (2,0), pass the count check above yet leave no
    // polygon, so the hull is counted again.
    if (hullCount < 3) {
        ReportBadShape("PolygonCollider2D", "the points enclose no area");
        return false;
    }
    build.polygon.Set(hull, hullCount);
    build.shape = &build.polygon;
    return true;
}

}  // namespace eng
