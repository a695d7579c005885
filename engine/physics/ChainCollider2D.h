#pragma once
// An open polyline of local points, for terrain. Give the points in the order you walk the
// surface with the solid on your right: left to right for ground that lies below the line.
//
// Box2D's chain is one-sided: it only stops bodies coming from the right of its vertex order,
// so the points are reversed when the shape is built (a chain built from left-to-right points as
// they stand lets a car fall through). A mirrored object (negative scale on one axis) flips the
// order back. The ends get ghost vertices that continue the first and last edge straight on.
// Meant for static bodies: a chain has no mass. Points closer than 5 mm to the previous one
// are dropped.

#include <vector>

#include "engine/physics/Collider.h"

namespace eng {

class ChainCollider2D final : public Collider {
public:
    ChainCollider2D() { UsesFrameSteps(false); }
    explicit ChainCollider2D(std::vector<Vec2> points) : m_Points(std::move(points)) { UsesFrameSteps(false); }

    const std::vector<Vec2>& Points() const { return m_Points; }
    void Points(std::vector<Vec2> points);

protected:
    bool BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const override;

private:
    std::vector<Vec2> m_Points;
};

}  // namespace eng
