#pragma once
// Text rasterising on SDL2_ttf with DejaVu Sans. Works without a window: tests and layout measure
// text headless. Sizes are in the caller's units; the rasteriser multiplies them by a pixel scale
// so text is drawn at the exact pixel size it appears on screen (crisp at any window size).

#include <string>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Surface;

namespace eng {

// One span of uniformly styled text.
struct TextRun {
    std::string text;  // UTF-8; "\n" breaks the line
    float size = 24.0f;
    Color color = Color::White();
    bool bold = false;
    constexpr bool operator==(const TextRun&) const = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextBlock {
    std::vector<TextRun> runs;
    HAlign align = HAlign::Left;   // of lines within the block
    float wrapWidth = 0.0f;        // break lines at spaces to fit; 0 never wraps
    float lineSpacing = 1.0f;      // multiple of the line's height
    float outlineWidth = 0.0f;     // 0: none
    Color outlineColor = Color::Black();
    Vec2 shadowOffset;             // (0, 0): none; y up
    Color shadowColor = Color::Black().WithAlpha(0.5f);
};

namespace Text {

// Size of the block in the caller's units (outline and shadow not counted).
Vec2 Measure(const TextBlock& block);

struct Raster {
    SDL_Surface* surface = nullptr;  // ARGB8888, straight alpha; the caller frees it (SDL_FreeSurface)
    int padPx = 0;                   // room for outline and shadow around the text box, each side
    int boxWidthPx = 0;              // the text box inside the padding
    int boxHeightPx = 0;
};
// Every size is multiplied by pixelScale. No surface for empty text or when the font cannot be
// opened (logged once).
Raster Rasterise(const TextBlock& block, float pixelScale);
// Fonts are DejaVu Sans and DejaVu Sans Bold, looked up in Resources/Fonts/ and then in the
// system font folder.
bool FontsAvailable();
// Frees the cached fonts now; they are also freed, with the font library, when the program ends.
void ReleaseFonts();

}  // namespace Text

}  // namespace eng
