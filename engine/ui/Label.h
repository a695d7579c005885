#pragma once
// A text label. Text is rasterised at the exact size it appears on screen and cached until it
// changes. Sizes are canvas units (text at least 24 reads well on a phone).

#include <string>

#include "engine/render/Text.h"
#include "engine/ui/Graphic.h"

namespace eng {

class Label final : public Graphic {
public:
    std::string text;
    float fontSize = 32.0f;
    bool bold = false;
    bool richText = true;     // read the markup of RichText.h
    HAlign alignment = HAlign::Center;
    VAlign verticalAlignment = VAlign::Middle;
    bool wrap = false;        // break lines to the rectangle's width
    float lineSpacing = 1.0f;
    float outlineWidth = 0.0f;  // canvas units; 0 for none
    Color outlineColor = Color::Hex(0x2b2233);
    Vec2 shadowOffset;          // (0, 0) for none; y up
    Color shadowColor = Color::Black().WithAlpha(0.45f);

    Label() { UsesFrameSteps(false); raycastTarget = false; }
    explicit Label(std::string t, float size = 32.0f) : text(std::move(t)), fontSize(size) { UsesFrameSteps(false); raycastTarget = false; }

    // The runs the text stands for with this label's style (what is drawn; tests).
    TextBlock Block(float wrapWidth = 0.0f) const;
    // Unwrapped size of the text in canvas units; measured again only when the text or its size
    // changed, so asking every frame is cheap.
    Vec2 PreferredSize() const;

    void DrawGraphic(Painter& painter, const Affine2& toScreen, Rect local, float alpha) override;

private:
    // What the last draw was made from and the block it made: a label that did not change
    // draws again without parsing its markup or copying its runs.
    struct Drawn {
        bool valid = false;
        std::string text;
        float fontSize = 0.0f, wrapWidth = 0.0f, lineSpacing = 0.0f, outlineWidth = 0.0f, alpha = 0.0f;
        bool bold = false, richText = false;
        HAlign alignment = HAlign::Center;
        Color color, outlineColor, shadowColor, tint;
        Vec2 shadowOffset;
        TextBlock block;
    };
    Drawn m_Drawn;
    struct Measured {
        bool valid = false;
        std::string text;
        float fontSize = 0.0f, lineSpacing = 0.0f;
        bool bold = false, richText = false;
        Vec2 size;
    };
    mutable Measured m_Measured;
};

}  // namespace eng
