#pragma once
// Base of what a UI element shows (Image, Label). A graphic with raycastTarget takes pointer hits
// (and so blocks what lies under it); a control (Button, Slider...) on the same object or an
// ancestor receives them.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Geometry.h"

namespace eng {

class Painter;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    // The colour a control tints this graphic with (its normal/pressed/... colour); multiplies color.
    Color Tint() const { return m_Tint; }
    void Tint(Color tint) { m_Tint = tint; }

    // Draws into local (the RectTransform's rectangle) through toScreen, alpha multiplied in.
    virtual void DrawGraphic(Painter& painter, const Affine2& toScreen, Rect local, float alpha) = 0;

protected:
    Color EffectiveColor(float alpha) const {
        return {color.r * m_Tint.r, color.g * m_Tint.g, color.b * m_Tint.b, color.a * m_Tint.a * alpha};
    }

private:
    Color m_Tint = Color::White();
};

}  // namespace eng
