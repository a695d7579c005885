/*
 * Collects coloured triangles and draws them with the object's pose and the painter's world map.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Painter.h"

namespace eng {

void MeshRenderer::AddQuad(MeshVertex a, MeshVertex b, MeshVertex c, MeshVertex d) {
    // Taken before the append: with 4 vertices present, the new quad's triangles are 4, 5, 6 and
    // 4, 6, 7.
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshRenderer::Draw(Painter& painter) {
    if (vertices.empty()) return;
    const GameObject& o = gameObject();
    // The right-hand map applies first: local to world, then world to screen.
    const Affine2 toScreen = painter.WorldToScreen() * Affine2::Pose(o.Position().XY(), o.Rotation(), o.LossyScale());
    painter.DrawTriangles(toScreen, vertices, indices, tint);
}

}  // namespace eng
