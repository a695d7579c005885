/*
 * Lays out styled text and draws it into a pixel surface with SDL_ttf. Arrange breaks the runs
 * into lines of pieces with pixel positions; Measure returns that layout's size at scale 1, while
 * Rasterise lays out at the wanted scale and composites shadow, outline and fill from it. Both get
 * fonts from one cache shared by the whole program, which has no lock, so calls must not overlap
 * between threads. The cache is trimmed only before a layout starts, because font pointers are
 * used until the drawing ends.
 */
#include "engine/render/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace eng::Text {
namespace {

constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu/";
// Checked between layouts only, so one layout may go past it. Each mix of weight, pixel size and
// outline counts as one font.
constexpr std::size_t kMaxOpenFonts = 48;

// The outline is a setting on the open font itself, so an outlined font has its own entry and a
// cached font is never altered after it is stored.
struct FontKey {
    bool bold;
    int sizePx;
    int outlinePx;
    auto operator<=>(const FontKey&) const = default;
};

// The open fonts live until the program ends, then close with the font library, so that a
// leak check at exit sees nothing of them. Each font file is read into memory once: a font
// read from its file seeks and reads a few bytes at a time for every glyph (some ten thousand
// calls into the system for a race's first frame).
struct FontCache {
    // Map nodes do not move when others are added, so the addresses the open fonts read from stay
    // valid.
    std::map<std::string, std::string> files;  // outlive the fonts made from them
    std::map<FontKey, TTF_Font*> fonts;
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache() {
        // Fonts must close before the library quits. This body runs before the members are
        // destroyed, so the file bytes are still there too.
        for (auto& [key, font] : fonts) TTF_CloseFont(font);
        if (TTF_WasInit()) TTF_Quit();
    }
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

std::map<FontKey, TTF_Font*>& Fonts() { return Cache().fonts; }

// The font file's bytes, read on first use; empty when it cannot be read.
const std::string& FontBytes(const std::string& file) {
    // The entry is made before the read, so a file that could not be read stays as an empty string
    // and is not tried again.
    auto [it, fresh] = Cache().files.try_emplace(file);
    if (fresh) {
        std::ifstream in(file, std::ios::binary);
        if (in) it->second.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return it->second;
}

// Shared by both failures in Font: the first one is logged, later ones of either kind are silent.
bool g_Reported = false;

std::string FontFile(bool bold) {
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::error_code ec;
    const auto bundled = Resources::Root() / "Fonts" / name;
    if (std::filesystem::exists(bundled, ec)) return bundled.string();
    // Returned without a check that it exists; a missing file shows up when Font tries to open it.
    return std::string(kSystemFontFolder) + name;
}

// The pointer stays valid until ReleaseFonts. A failure is not cached, so the next call tries
// again.
TTF_Font* Font(bool bold, int sizePx, int outlinePx) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        if (!g_Reported) Log::Error(std::string("cannot start the font library: ") + TTF_GetError());
        g_Reported = true;
        return nullptr;
    }
    auto& fonts = Fonts();
    const FontKey key{bold, std::max(1, sizePx), outlinePx};
    if (const auto it = fonts.find(key); it != fonts.end()) return it->second;
    const std::string file = FontFile(bold);
    const std::string& bytes = FontBytes(file);
    // The stream points into the cached bytes without copying them. With no bytes the font is
    // opened by path instead, which leaves the library's own error for the log below.
    SDL_RWops* rw = bytes.empty() ? nullptr : SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, /*freesrc=*/1, key.sizePx) : TTF_OpenFont(file.c_str(), key.sizePx);
    if (!font) {
        if (!g_Reported) Log::Error(file + ": cannot open the font: " + TTF_GetError());
        g_Reported = true;
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    if (outlinePx > 0) TTF_SetFontOutline(font, outlinePx);
    fonts.emplace(key, font);
    return font;
}

struct Piece {
    std::string text;
    int run;
    int x;      // within the line, pixels
    int width;
};
// Height and ascent are the largest among the fonts on the line, so runs of different sizes share
// one baseline.
struct Line {
    std::vector<Piece> pieces;
    int width = 0;
    int height = 0;
    int ascent = 0;
};
struct Layout {
    std::vector<Line> lines;
    int width = 0;
    int height = 0;
    // False when a font could not be opened; width and height are then still 0, as Arrange returns
    // before adding them up.
    bool ok = true;
};

int PixelSize(const TextRun& run, float scale) { return std::max(1, static_cast<int>(std::lround(run.size * scale))); }

Layout Arrange(const TextBlock& block, float scale) {
    Layout layout;
    const int wrapPx = block.wrapWidth > 0.0f ? static_cast<int>(std::floor(block.wrapWidth * scale)) : 0;
    layout.lines.emplace_back();
    auto lineMetrics = [&](Line& line, TTF_Font* font) {
        line.height = std::max(line.height, TTF_FontLineSkip(font));
        line.ascent = std::max(line.ascent, TTF_FontAscent(font));
    };
    auto append = [&](Line& line, std::string_view text, int run, int width) {
        // Words of the same run join into one piece, so they are rendered in a single call. Its
        // width is the sum of the words' separately measured widths.
        if (!line.pieces.empty() && line.pieces.back().run == run) {
            line.pieces.back().text += text;
            line.pieces.back().width += width;
        } else {
            line.pieces.push_back({std::string(text), run, line.width, width});
        }
        line.width += width;
    };
    for (int r = 0; r < static_cast<int>(block.runs.size()); ++r) {
        const TextRun& run = block.runs[r];
        TTF_Font* font = Font(run.bold, PixelSize(run, scale), 0);
        if (!font) {
            layout.ok = false;
            return layout;
        }
        std::string_view rest = run.text;
        if (rest.empty()) continue;
        lineMetrics(layout.lines.back(), font);
        while (!rest.empty()) {
            if (rest.front() == '\n') {
                layout.lines.emplace_back();
                // A line takes the font's height even with no text on it, so the middle line of
                // "a\n\nb" keeps its room.
                lineMetrics(layout.lines.back(), font);
                rest.remove_prefix(1);
                continue;
            }
            // A word with the spaces before it, so wrapping drops them at the break.
            std::size_t end = 0;
            while (end < rest.size() && rest[end] == ' ') ++end;
            const std::size_t spaces = end;
            while (end < rest.size() && rest[end] != ' ' && rest[end] != '\n') ++end;
            // Splitting at ASCII spaces and newlines cannot cut a UTF-8 character, as those bytes
            // never occur inside a longer sequence.
            std::string_view token = rest.substr(0, end);
            rest.remove_prefix(end);
            int w = 0, h = 0;
            TTF_SizeUTF8(font, std::string(token).c_str(), &w, &h);
            Line& line = layout.lines.back();
            // With wrapPx 100 and a line at 80, a token 30 wide makes 110 and moves down without
            // its leading spaces. The first word on a line stays however wide it is, and a token
            // of spaces alone never starts a new line.
            if (wrapPx > 0 && line.width > 0 && line.width + w > wrapPx && spaces < token.size()) {
                layout.lines.emplace_back();
                lineMetrics(layout.lines.back(), font);
                token.remove_prefix(spaces);
                TTF_SizeUTF8(font, std::string(token).c_str(), &w, &h);
            }
            append(layout.lines.back(), token, r, w);
        }
    }
    const int spacing = static_cast<int>(std::lround(block.lineSpacing * 1000.0f));
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const Line& line = layout.lines[i];
        layout.width = std::max(layout.width, line.width);
        layout.height += i + 1 < layout.lines.size() ? line.height * spacing / 1000 : line.height;
    }
    return layout;
}

// Straight-alpha "over" of src onto dst at (x, y), src alpha scaled by alphaScale.
void Composite(SDL_Surface* dst, SDL_Surface* src, int x, int y, float alphaScale) {
    SDL_Surface* conv = src->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? src
                            : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!conv) return;
    // A scale out of 256 leaves full alpha exact: 255 * 256 >> 8 is 255, and a scale of 0.5 gives
    // 255 * 128 >> 8 = 127.
    const int a256 = static_cast<int>(std::clamp(alphaScale, 0.0f, 1.0f) * 256.0f);
    for (int sy = 0; sy < conv->h; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst->h) continue;
        const auto* srow = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(conv->pixels) + sy * conv->pitch);
        auto* drow = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + dy * dst->pitch);
        for (int sx = 0; sx < conv->w; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst->w) continue;
            const Uint32 s = srow[sx];
            const int sa = static_cast<int>((s >> 24) * a256) >> 8;
            if (sa == 0) continue;
            const Uint32 d = drow[dx];
            const int da = static_cast<int>(d >> 24);
            // The part of the old alpha that shows through is added: 128 over 128 gives 128 + 128
            // * 127 / 255 = 191. It is at least sa, so not zero here.
            const int outA = sa + da * (255 - sa) / 255;
            auto channel = [&](int shift) {
                const int sc = static_cast<int>((s >> shift) & 0xff), dc = static_cast<int>((d >> shift) & 0xff);
                return (sc * sa + dc * da * (255 - sa) / 255) / std::max(outA, 1);
            };
            drow[dx] = (Uint32(outA) << 24) | (Uint32(channel(16)) << 16) | (Uint32(channel(8)) << 8) | Uint32(channel(0));
        }
    }
    if (conv != src) SDL_FreeSurface(conv);
}

SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Alpha is left opaque because Rasterise hands the colour's alpha to Composite; setting it
    // here as well would apply it twice.
    return {b(c.r), b(c.g), b(c.b), 255};
}

}  // namespace

// Between layouts only: a font handed out within one layout must stay open until it ends.
static void TrimFonts() {
    // Closes them all rather than the oldest; the next layout reopens what it needs from the bytes
    // in memory.
    if (Fonts().size() >= kMaxOpenFonts) ReleaseFonts();
}

Vec2 Measure(const TextBlock& block) {
    TrimFonts();
    // One pixel per caller's unit. Font sizes round to whole pixels, so a raster's box at another
    // scale need not be an exact multiple of this.
    const Layout layout = Arrange(block, 1.0f);
    return {static_cast<float>(layout.width), static_cast<float>(layout.height)};
}

Raster Rasterise(const TextBlock& block, float pixelScale) {
    Raster out;
    if (pixelScale <= 0.0f) return out;
    TrimFonts();
    const Layout layout = Arrange(block, pixelScale);
    if (!layout.ok || layout.width <= 0 || layout.height <= 0) return out;
    // At least one pixel, so a thin outline does not vanish at a small scale.
    const int outlinePx = block.outlineWidth > 0.0f ? std::max(1, static_cast<int>(std::lround(block.outlineWidth * pixelScale))) : 0;
    const int shadowX = static_cast<int>(std::lround(block.shadowOffset.x * pixelScale));
    // The offset is y up but surface rows run down: an offset y of -2 at scale 1.5 becomes 3 rows
    // down.
    const int shadowY = static_cast<int>(std::lround(-block.shadowOffset.y * pixelScale));
    const bool shadow = shadowX != 0 || shadowY != 0;
    // A last glyph's ink may reach past its advance (a "y", an "i" after "F"): room for it too.
    int largestPx = 0;
    for (const TextRun& run : block.runs) largestPx = std::max(largestPx, PixelSize(run, pixelScale));
    const int overhangPx = std::max(1, largestPx / 8);
    // The same on every side whichever way the shadow falls: outline 2, shadow (3, 3) and a
    // largest font of 31 px give 2 + 3 + 3 = 8.
    out.padPx = outlinePx + std::max(std::abs(shadowX), std::abs(shadowY)) + overhangPx;
    out.boxWidthPx = layout.width;
    out.boxHeightPx = layout.height;
    out.surface = SDL_CreateRGBSurfaceWithFormat(0, layout.width + 2 * out.padPx, layout.height + 2 * out.padPx, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
    if (!out.surface) return out;
    SDL_FillRect(out.surface, nullptr, 0);

    enum class Pass { Shadow, Outline, Fill };
    const int spacing = static_cast<int>(std::lround(block.lineSpacing * 1000.0f));
    // Each pass covers the whole block before the next, so no shadow or outline lands on a
    // neighbouring letter's fill.
    for (Pass pass : {Pass::Shadow, Pass::Outline, Pass::Fill}) {
        if (pass == Pass::Shadow && !shadow) continue;
        if (pass == Pass::Outline && outlinePx == 0) continue;
        int top = out.padPx;
        for (const Line& line : layout.lines) {
            const float slack = static_cast<float>(layout.width - line.width);
            const int left = out.padPx + static_cast<int>(block.align == HAlign::Left     ? 0.0f
                                                          : block.align == HAlign::Center ? std::floor(slack * 0.5f)
                                                                                          : slack);
            for (const Piece& piece : line.pieces) {
                const TextRun& run = block.runs[piece.run];
                const int sizePx = PixelSize(run, pixelScale);
                TTF_Font* font = Font(run.bold, sizePx, pass == Pass::Outline ? outlinePx : 0);
                TTF_Font* plain = Font(run.bold, sizePx, 0);
                if (!font || !plain) continue;
                // The run's alpha also scales its outline and shadow, so a faded run fades as a
                // whole.
                const Color color = pass == Pass::Fill ? run.color
                                    : pass == Pass::Outline ? block.outlineColor.WithAlpha(block.outlineColor.a * run.color.a)
                                                            : block.shadowColor.WithAlpha(block.shadowColor.a * run.color.a);
                SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, piece.text.c_str(), ToSdl(color));
                if (!glyphs) continue;
                int x = left + piece.x;
                // Puts every piece on the line's baseline: with a line ascent of 30, a run whose
                // ascent is 15 starts 15 px lower.
                int y = top + line.ascent - TTF_FontAscent(plain);
                if (pass == Pass::Outline) {
                    // The outlined glyphs extend outlinePx further on every side; shifting by that
                    // much centres them behind the fill.
                    x -= outlinePx;
                    y -= outlinePx;
                } else if (pass == Pass::Shadow) {
                    x += shadowX;
                    y += shadowY;
                }
                Composite(out.surface, glyphs, x, y, color.a);
                SDL_FreeSurface(glyphs);
            }
            // Must be the same step as in Arrange, or lines would drift from the height the
            // surface was sized for.
            top += line.height * spacing / 1000;
        }
    }
    return out;
}

// Really opens both fonts, which then stay in the cache.
bool FontsAvailable() { return Font(false, 16, 0) != nullptr && Font(true, 16, 0) != nullptr; }

void ReleaseFonts() {
    for (auto& [key, font] : Fonts()) TTF_CloseFont(font);
    // Emptying the map keeps the cache's destructor from closing these fonts twice. The file bytes
    // and the library stay, so fonts can be opened again afterwards.
    Fonts().clear();
}

}  // namespace eng::Text
