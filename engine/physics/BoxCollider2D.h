#pragma once
// A rectangle: size in local units, centred at offset, turned by angleDeg about its centre.

#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider2D final : public Collider {
public:
    BoxCollider2D() { UsesFrameSteps(false); }
    explicit BoxCollider2D(Vec2 size, Vec2 offset = {}) : m_Size(size), m_Offset(offset) { UsesFrameSteps(false); }

    Vec2 Size() const { return m_Size; }
    void Size(Vec2 size);
    Vec2 Offset() const { return m_Offset; }
    void Offset(Vec2 offset);
    float AngleDeg() const { return m_AngleDeg; }
    void AngleDeg(float degrees);

protected:
    bool BuildShape(const detail::ShapeFrame& frame, detail::ShapeBuild& build) const override;

private:
    Vec2 m_Size{1.0f, 1.0f};
    Vec2 m_Offset;
    float m_AngleDeg = 0.0f;
};

}  // namespace eng
