#pragma once
// A polyline of constant width in the object's local space (track outlines, ropes, guides).

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderable.h"

namespace eng {

class LineRenderer final : public Renderable {
public:
    LineRenderer() { UsesFrameSteps(false); }
    std::vector<Vec2> points;  // local units
    float width = 0.1f;        // world units
    Color color = Color::Black();
    bool loop = false;

    void Draw(Painter& painter) override;
};

}  // namespace eng
