#pragma once
// A disc of radius (local units, scaled by the larger of the object's two scale factors).

#include "engine/physics/Collider.h"

namespace eng {

class CircleCollider2D final : public Collider {
public:
    CircleCollider2D() { UsesFrameSteps(false); }
    explicit CircleCollider2D(float radius, Vec2 offset = {}) : m_Radius(radius), m_Offset(offset) { UsesFrameSteps(false); }

    float Radius() const { return m_Radius; }
    void Radius(float radius);
    Vec2 Offset() const { return m_Offset; }
    void Offset(Vec2 offset);

protected:
    bool BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const override;

private:
    float m_Radius = 0.5f;
    Vec2 m_Offset;
};

}  // namespace eng
