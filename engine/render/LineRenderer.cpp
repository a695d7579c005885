#include "engine/render/LineRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Painter.h"

namespace eng {

void LineRenderer::Draw(Painter& painter) {
    if (points.size() < 2) return;
    const GameObject& o = gameObject();
    // Width is in world units, so scale the points rather than the stroke.
    const Affine2 pose = Affine2::Pose(o.Position().XY(), o.Rotation(), o.LossyScale());
    std::vector<Vec2> world;
    world.reserve(points.size());
    for (Vec2 p : points) world.push_back(pose.Apply(p));
    painter.DrawPolyline(painter.WorldToScreen(), world, width, color, loop);
}

}  // namespace eng
