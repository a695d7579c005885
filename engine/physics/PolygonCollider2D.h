#pragma once
// A convex polygon of 3 to kMaxPoints local points, in either winding (the hull is taken).

#include <vector>

#include "engine/physics/Collider.h"

namespace eng {

class PolygonCollider2D final : public Collider {
public:
    static constexpr int kMaxPoints = 8;

    PolygonCollider2D() { UsesFrameSteps(false); }
    explicit PolygonCollider2D(std::vector<Vec2> points) : m_Points(std::move(points)) { UsesFrameSteps(false); }

    const std::vector<Vec2>& Points() const { return m_Points; }
    void Points(std::vector<Vec2> points);

protected:
    bool BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const override;

private:
    std::vector<Vec2> m_Points;
};

}  // namespace eng
