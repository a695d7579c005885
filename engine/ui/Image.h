#pragma once
// A sprite or a plain (optionally rounded) rectangle filling its RectTransform.

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace eng {

class Image final : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical };

    SpriteRef sprite;            // empty: a rectangle of color
    float cornerRadius = 0.0f;   // canvas units, for a plain rectangle
    bool preserveAspect = false; // fit the sprite inside the rectangle without stretching it
    // Partial fill (bars): Horizontal shows the left fillAmount, Vertical the bottom part.
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    bool fillFromEnd = false;    // from the right or the top instead
    // A copy of the shape drawn first, offset (y up) in this colour: the drop shadow of a button.
    Vec2 shadowOffset;
    Color shadowColor = Color::Black().WithAlpha(0.35f);

    Image() { UsesFrameSteps(false); }
    explicit Image(SpriteRef s) : sprite(std::move(s)) { UsesFrameSteps(false); }
    explicit Image(Color c, float radius = 0.0f) : cornerRadius(radius) { UsesFrameSteps(false); color = c; }

    void DrawGraphic(Painter& painter, const Affine2& toScreen, Rect local, float alpha) override;
};

}  // namespace eng
