/*
 * Maps between window pixels and canvas units with one scale, the smaller of the two side ratios.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/EnabledSet.h"
#include "engine/render/Screen.h"

namespace eng {

float Canvas::ScaleFactor(int w, int h) {
    // A 2560x1080 window gives min(2, 1.5) = 1.5, so a canvas of about 1707 by 720 units.
    return std::min(static_cast<float>(w) / kReferenceWidth, static_cast<float>(h) / kReferenceHeight);
}

Vec2 Canvas::CanvasSize(int w, int h) {
    const float s = ScaleFactor(w, h);
    return {w / s, h / s};
}

Vec2 Canvas::ScreenToCanvas(Vec2 px) {
    const float s = ScaleFactor(Screen::Width(), Screen::Height());
    // At that size pixel (300, 930) becomes (200, 100).
    return {px.x / s, (Screen::Height() - px.y) / s};
}

Vec2 Canvas::CanvasToScreen(Vec2 p) {
    const float s = ScaleFactor(Screen::Width(), Screen::Height());
    return {p.x * s, Screen::Height() - p.y * s};
}

void Canvas::OnEnable() { EnabledSet<Canvas>::Add(this); }
void Canvas::OnDisable() { EnabledSet<Canvas>::Remove(this); }

}  // namespace eng
