/*
 * Turns text and style into a TextBlock and passes it to the painter. Two caches save repeated
 * work: PreferredSize keeps its last measurement and DrawGraphic its last finished block, each
 * beside a copy of the inputs it came from. A new field that affects the block must join both the
 * comparison and the copy, or changing it would leave stale output.
 */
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

Vec2 Label::PreferredSize() const {
    Measured& m = m_Measured;
    if (!m.valid || m.text != text || m.fontSize != fontSize || m.lineSpacing != lineSpacing || m.bold != bold ||
        m.richText != richText) {
        // Block() is called with wrap width 0, so the measurement ignores wrap.
        m = {true, text, fontSize, lineSpacing, bold, richText, Text::Measure(Block())};
    }
    return m.size;
}

void Label::DrawGraphic(Painter& painter, const Affine2& toScreen, Rect local, float alpha) {
    if (text.empty()) return;
    // With wrap off the width stays 0 in the key, so resizing the rectangle does not rebuild the
    // block.
    const float wrapWidth = wrap ? local.w : 0.0f;
    const Color t = Tint();
    Drawn& d = m_Drawn;
    const bool same = d.valid && d.text == text && d.fontSize == fontSize && d.wrapWidth == wrapWidth &&
                      d.lineSpacing == lineSpacing && d.outlineWidth == outlineWidth && d.alpha == alpha && d.bold == bold &&
                      d.richText == richText && d.alignment == alignment && d.color == color &&
                      d.outlineColor == outlineColor && d.shadowColor == shadowColor && d.tint == t &&
                      d.shadowOffset == shadowOffset;
    if (!same) {
        // Starts again from the unscaled style; multiplying the cached colours once more would
        // fade them further on each rebuild.
        d.block = Block(wrapWidth);
        // Markup colours are absolute; the control's tint and the fade still apply to them.
        for (TextRun& run : d.block.runs)
            run.color = {run.color.r * t.r, run.color.g * t.g, run.color.b * t.b, run.color.a * t.a * alpha};
        // Outline and shadow fade with the label but keep their own hue: color.a 0.5 and alpha 0.5
        // with an opaque tint turn a shadow alpha of 0.4 into 0.1.
        const float a = color.a * t.a * alpha;
        d.block.outlineColor.a *= a;
        d.block.shadowColor.a *= a;
        d.valid = true;
        d.text = text;
        d.fontSize = fontSize;
        d.wrapWidth = wrapWidth;
        d.lineSpacing = lineSpacing;
        d.outlineWidth = outlineWidth;
        d.alpha = alpha;
        d.bold = bold;
        d.richText = richText;
        d.alignment = alignment;
        d.color = color;
        d.outlineColor = outlineColor;
        d.shadowColor = shadowColor;
        d.tint = t;
        d.shadowOffset = shadowOffset;
    }
    // Vertical alignment is passed on each draw and is not stored in the block, so the cache key
    // leaves it out.
    painter.DrawText(d.block, toScreen, local, alignment, verticalAlignment);
}

}  // namespace eng
