#include "engine/ui/Label.h"

#include "engine/render/Painter.h"
#include "engine/ui/RichText.h"

namespace eng {

TextBlock Label::Block(float wrapWidth) const {
    TextBlock block;
    const TextRun base{{}, fontSize, color, bold};
    block.runs = richText ? ParseRichText(text, base) : PlainText(text, base);
    block.align = alignment;
    block.wrapWidth = wrapWidth;
    block.lineSpacing = lineSpacing;
    block.outlineWidth = outlineWidth;
    block.outlineColor = outlineColor;
    block.shadowOffset = shadowOffset;
    block.shadowColor = shadowColor;
    return block;
}

Vec2 Label::PreferredSize() const { return Text::Measure(Block()); }

void Label::DrawGraphic(Painter& painter, const Affine2& toScreen, Rect local, float alpha) {
    if (text.empty()) return;
    TextBlock block = Block(wrap ? local.w : 0.0f);
    // Markup colours are absolute; the control's tint and the fade still apply to them.
    const Color t = Tint();
    for (TextRun& run : block.runs)
        run.color = {run.color.r * t.r, run.color.g * t.g, run.color.b * t.b, run.color.a * t.a * alpha};
    const float a = color.a * t.a * alpha;
    block.outlineColor.a *= a;
    block.shadowColor.a *= a;
    painter.DrawText(block, toScreen, local, alignment, verticalAlignment);
}

}  // namespace eng
