/*
 * Builds an open polyline as a one-sided Box2D chain: BuildShape moves the points into the body's
 * frame, thins them, then orders them.
 */
#include "engine/physics/ChainCollider2D.h"

#include <algorithm>

#include "engine/physics/Box2DBridge.h"

namespace eng {

void ChainCollider2D::Points(std::vector<Vec2> points) {
    m_Points = std::move(points);
    Refresh();
}

bool ChainCollider2D::BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const {
    std::vector<b2Vec2> vertices;
    vertices.reserve(m_Points.size());
    for (Vec2 local : m_Points) {
        const Vec2 p = frame.ToBody(local);
        // Measures from the last point kept, so tiny steps still add up: of x = 0, 0.003 and
        // 0.006, only 0.003 is dropped.
        if (!vertices.empty() && (p - detail::FromB2(vertices.back())).Length() <= detail::kMinPointSpacing) continue;
        vertices.push_back(detail::ToB2(p));
    }
    if (vertices.size() < 2) {
        ReportBadShape("ChainCollider2D", "needs at least 2 distinct points");
        return false;
    }
    // Box2D's edges stop bodies on the right of their vertex order, where ours have the solid.
    if (!frame.IsMirrored()) std::reverse(vertices.begin(), vertices.end());
    const std::size_t n = vertices.size();
    // The neighbours past both ends continue the end segments straight: (0,0), (1,0) gives (-1,0)
    // and (2,0). This needs the two vertices checked above.
    const b2Vec2 before = vertices[0] + (vertices[0] - vertices[1]);
    const b2Vec2 after = vertices[n - 1] + (vertices[n - 1] - vertices[n - 2]);
    build.chain.CreateChain(vertices.data(), static_cast<int32>(n), before, after);
    build.shape = &build.chain;
    return true;
}

}  // namespace eng
