#pragma once
// The drawing surface handed to world drawables and the UI. It wraps the SDL renderer and owns the
// textures it makes: sprites rasterised at the size they are drawn (SVG) or loaded once (PNG),
// anti-aliased shapes and text. Textures unused for a while are freed.
//
// Every call takes an Affine2 from the caller's local units (y up) to screen pixels, plus a
// rectangle or points in those local units.
//
// Fill cost: a GPU pays per pixel and per draw call, our software rasteriser per pixel, so
// consecutive draws that share a texture and blend mode go to the backend as one batch of
// triangles. For a GPU, small rasters (sprites, shapes, text that stays a while) share atlas pages,
// so most of a frame's draws share a texture; new text (every frame for a race clock) and big art
// (backdrops, anything past the atlas's size limit) keep textures of their own. A texture
// drawn upright at its own size lands on whole pixels and is sampled without filtering (straight
// row copies in software); an opaque texture drawn without a tint's alpha skips blending.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/Geometry.h"
#include "engine/render/Sprite.h"
#include "engine/render/Text.h"
#include "engine/render/TextureAtlas.h"

struct SDL_Vertex;

namespace eng {

class Painter {
public:
    // packSmallRasters false: every raster gets a texture of its own (what pays on a backend whose
    // cost is per pixel, not per batch).
    explicit Painter(DrawBackend& backend, bool packSmallRasters = true);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // The world pass's camera map; identity outside it.
    const Affine2& WorldToScreen() const { return m_WorldToScreen; }
    void SetWorldToScreen(const Affine2& m) { m_WorldToScreen = m; }

    // Starts a frame: clears to color, reads the output size, ages the caches.
    void BeginFrame(Color clear);

    void FillRect(const Affine2& toScreen, Rect local, Color color);
    // Anti-aliased; radius in local units.
    void FillRoundedRect(const Affine2& toScreen, Rect local, float radius, Color color);
    void FillCircle(const Affine2& toScreen, Vec2 center, float radius, Color color);
    // uv is the part of the sprite drawn, 0..1 with y up ({0,0,1,1} is all of it).
    void DrawSprite(const Sprite& sprite, const Affine2& toScreen, Rect local, Color tint,
                    Rect uv = {0, 0, 1, 1});
    // indices empty: vertices three at a time.
    void DrawTriangles(const Affine2& toScreen, std::span<const ColoredVertex> vertices,
                       std::span<const int> indices = {}, Color tint = Color::White());
    void DrawPolyline(const Affine2& toScreen, std::span<const Vec2> points, float width, Color color,
                      bool loop = false);
    // Text fitted by alignment inside local; sizes in local units. Rasterised at the on-screen size.
    void DrawText(const TextBlock& block, const Affine2& toScreen, Rect local, HAlign h, VAlign v);

    // A sprite rasterised at exactly w x h pixels, for layers drawn 1:1 (backdrops). Rows are
    // counted from the top. nullptr when the image cannot be loaded. The result stays valid
    // through the frame; ask again every frame (that keeps the texture cached).
    struct PixelArt {
        int width = 0;
        int height = 0;
        bool opaque = false;  // every pixel fully covered
        // Per column: the first row from which every pixel down to the bottom is opaque
        // (height when none), and the first row with any coverage (height when none).
        std::vector<std::uint16_t> opaqueFrom;
        std::vector<std::uint16_t> coveredFrom;
        DrawBackend::Texture* texture = nullptr;  // the painter's
    };
    const PixelArt* SpriteAtSize(const Sprite& sprite, int w, int h);
    struct PixelRect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // Copies part of a SpriteAtSize raster 1:1 to the screen pixel (x, y) (top left, y down).
    // Rows known to be opaque may be drawn without blending: pass opaque = true for them.
    void DrawPixels(const PixelArt& art, const PixelRect& src, int x, int y, bool opaque, Color tint = Color::White());

    // Sends what is queued to the renderer; before presenting or reading the frame back.
    void Flush();
    // A new scene: the textures the old one used and the new one does not are freed once the new
    // one has drawn, instead of lingering for seconds beside it.
    void SceneChanged() { m_SceneChangeFrame = m_Frame; }

    // Limits drawing to a screen rectangle (pixels); nullptr draws everywhere again.
    void SetClip(const Rect* screenRect);

    // Number of rasters made since start, on atlas pages or as textures of their own (tests check
    // caching).
    std::uint64_t TexturesCreated() const { return m_TexturesCreated; }
    // Texels that live rasters hold on atlas pages, borders included (tests check eviction).
    long long AtlasTexelsInUse() const { return m_Atlas ? m_Atlas->TexelsInUse() : 0; }
    // Draw calls sent to the backend in the last finished frame (batches).
    int DrawCallsLastFrame() const { return m_DrawCallsLastFrame; }
    // Screen pixels covered by the last finished frame's draws, overlaps counted
    // again: over Width() * Height() it says how many times a pixel is filled. Counted only once
    // asked for (a benchmark): clipping every triangle costs a little.
    void CountFills(bool count) { m_CountFills = count; }
    double FilledPixelsLastFrame() const { return m_FilledPixelsLastFrame; }

private:
    struct CachedTexture {
        DrawBackend::Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsedFrame = 0;
        std::uint64_t madeFrame = 0;
        std::uint64_t keepFrames = 600;  // freed after this many frames unused
        int padPx = 0;                   // text: margin around the text box
        bool opaque = false;             // every pixel has full alpha
        PixelArt art;                    // filled for SpriteAtSize textures
        TextureAtlas* atlas = nullptr;   // the atlas that holds it, or none: texture is its own
        TextureAtlas::Region region;
        // The raster's texture coordinates on its texture: u' = u0 + u * du.
        float u0 = 0.0f, v0 = 0.0f, du = 1.0f, dv = 1.0f;
    };
    struct Batch {
        DrawBackend::Texture* texture = nullptr;  // nullptr: plain coloured triangles
        bool blend = true;
        bool nearest = false;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    // exactPx: the sprite's whole size on screen when it is drawn upright (else 0 x 0); an SVG
    // that holds such a size is rasterised at it, so it is copied unfiltered.
    CachedTexture* SpriteTexture(const Sprite& sprite, float drawScale, int exactW = 0, int exactH = 0);
    CachedTexture* ShapeTexture(std::string_view kind, int size, const char* svg, int w, int h);
    // The cache key "<kind><file>:<w>x<h>" in a buffer reused from call to call, so looking a
    // texture up allocates nothing; valid until the next call.
    std::string& KeyOf(std::string_view kind, std::string_view file, int w, int h);
    CachedTexture* TextTexture(const TextBlock& block, float pixelScale);
    // atlas: where the raster goes when it is small enough; nullptr for a texture of its own.
    CachedTexture* Store(const std::string& key, struct SDL_Surface* surface, TextureAtlas* atlas, bool analyse = false);
    void Release(CachedTexture& tex);
    CachedTexture* LoadSprite(const Sprite& sprite, const std::string& key, int w, int h, bool analyse);
    void DrawTexture(CachedTexture& tex, const Affine2& toScreen, Rect local, Color tint, Rect uv);
    // Appends triangles to the batch, first flushing it when the texture or modes differ.
    void CountFills(std::span<const SDL_Vertex> vertices, std::span<const int> indices);
    void CopyPixels(const PixelArt& art, const PixelRect& src, int x, int y, bool opaque, Color tint);
    void Queue(DrawBackend::Texture* texture, bool blend, bool nearest, std::span<const SDL_Vertex> vertices,
               std::span<const int> indices);
    void Evict();

    DrawBackend& m_Backend;
    int m_Width = 0;
    int m_Height = 0;
    Affine2 m_WorldToScreen;
    std::uint64_t m_Frame = 0;
    std::uint64_t m_TexturesCreated = 0;
    Batch m_Batch;
    std::vector<SDL_Vertex> m_Scratch;  // reused so a frame allocates nothing
    std::string m_Key;
    std::vector<ColoredVertex> m_LineVertices;
    std::vector<int> m_LineIndices;
    struct ClipRect {
        int x = 0, y = 0, w = -1, h = -1;  // w < 0: no clip
    } m_Clip;
    int m_DrawCalls = 0;
    int m_DrawCallsLastFrame = 0;
    bool m_CountFills = false;
    std::uint64_t m_SceneChangeFrame = 0;  // 0: none pending
    double m_FilledPixels = 0.0;
    double m_FilledPixelsLastFrame = 0.0;
    // Pages for small rasters, nullptr when not packing; entries of m_Textures point into them.
    std::unique_ptr<TextureAtlas> m_Atlas;
    std::unordered_map<std::string, CachedTexture> m_Textures;
    std::unordered_map<std::string, bool> m_Failed;  // files that would not load: logged once
    struct SizeSeen {
        int w = 0, h = 0;
        std::uint64_t changedFrame = 0;  // 0: never changed size between frames
        std::uint64_t lastFrame = 0;
    };
    // Per sprite file: the exact size it was last drawn upright at, and since when.
    std::unordered_map<const Sprite*, SizeSeen> m_ExactSizes;
};

}  // namespace eng
