/*
 * Builds the sprite's local rectangle and its object-to-screen transform, then hands both to the
 * Painter.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Painter.h"

namespace eng {

Vec2 SpriteRenderer::DrawSize() const {
    // Both sides must be positive, or the natural size applies: 200 pixels give 2 units.
    if (size.x > 0.0f && size.y > 0.0f) return size;
    if (!sprite) return {};
    return {sprite->widthPx / kPixelsPerUnit, sprite->heightPx / kPixelsPerUnit};
}

void SpriteRenderer::Draw(Painter& painter) {
    if (!sprite || color.a <= 0.0f) return;
    const Vec2 s = DrawSize();
    const GameObject& o = gameObject();
    Vec2 scale = o.LossyScale();
    if (flipX) scale.x = -scale.x;
    if (flipY) scale.y = -scale.y;
    const Affine2 toScreen = painter.WorldToScreen() * Affine2::Pose(o.Position().XY(), o.Rotation(), scale);
    // Offsetting by the pivot puts it at the local origin, so flips and rotation turn about it.
    painter.DrawSprite(*sprite, toScreen, {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y}, color);
}

}  // namespace eng
