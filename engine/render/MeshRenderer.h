#pragma once
// Triangles with per-vertex colours in the object's local space (terrain, hills, scenery).

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Geometry.h"
#include "engine/render/Renderable.h"

namespace eng {

using MeshVertex = ColoredVertex;  // position in local units

class MeshRenderer final : public Renderable {
public:
    MeshRenderer() { UsesFrameSteps(false); }
    std::vector<MeshVertex> vertices;
    // Three per triangle, into vertices. Empty: vertices are taken three at a time.
    std::vector<int> indices;
    Color tint = Color::White();

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    // Appends a quad (two triangles) a-b-c-d, anticlockwise or clockwise.
    void AddQuad(MeshVertex a, MeshVertex b, MeshVertex c, MeshVertex d);
    void Draw(Painter& painter) override;
};

}  // namespace eng
