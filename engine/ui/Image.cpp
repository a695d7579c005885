/*
 * Narrows the target rectangle in two steps, first to the sprite's aspect ratio and then to the
 * visible part of a partial fill, and hands what is left to the painter. The fill cuts the uv
 * window by the same fraction as the rectangle, so a sprite is revealed and not squeezed. The
 * shadow is drawn before the shape so that the shape covers it.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/render/Painter.h"

namespace eng {

void Image::DrawGraphic(Painter& painter, const Affine2& m, Rect r, float alpha) {
    const Color c = EffectiveColor(alpha);
    if (c.a <= 0.0f || r.w <= 0.0f || r.h <= 0.0f) return;
    if (preserveAspect && sprite && sprite->widthPx > 0 && sprite->heightPx > 0) {
        const float aspect = static_cast<float>(sprite->widthPx) / sprite->heightPx;
        // A square sprite in a 200x100 rectangle: 2 > 1, so the width becomes 100 and x moves in
        // by 50.
        if (r.w / r.h > aspect) {
            const float w = r.h * aspect;
            r = {r.x + (r.w - w) * 0.5f, r.y, w, r.h};
        } else {
            const float h = r.w / aspect;
            r = {r.x, r.y + (r.h - h) * 0.5f, r.w, h};
        }
    }
    Rect uv{0, 0, 1, 1};
    const float f = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fillMethod == FillMethod::Horizontal) {
        if (f <= 0.0f) return;
        const float cut = r.w * (1.0f - f);
        // Moving the origin by the cut keeps the far edge in place.
        if (fillFromEnd) r.x += cut;
        r.w -= cut;
        uv = {fillFromEnd ? 1.0f - f : 0.0f, 0.0f, f, 1.0f};
    } else if (fillMethod == FillMethod::Vertical) {
        if (f <= 0.0f) return;
        const float cut = r.h * (1.0f - f);
        if (fillFromEnd) r.y += cut;
        r.h -= cut;
        uv = {0.0f, fillFromEnd ? 1.0f - f : 0.0f, 1.0f, f};
    }
    auto shape = [&](Rect at, Color fill) {
        if (sprite) painter.DrawSprite(*sprite, m, at, fill, uv);
        else painter.FillRoundedRect(m, at, cornerRadius, fill);
    };
    if (shadowOffset.x != 0.0f || shadowOffset.y != 0.0f)
        shape({r.x + shadowOffset.x, r.y + shadowOffset.y, r.w, r.h}, shadowColor.WithAlpha(shadowColor.a * c.a));
    shape(r, c);
}

}  // namespace eng
