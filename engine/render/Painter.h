#pragma once
// The drawing surface handed to world drawables and the UI. It wraps the SDL renderer and owns the
// textures it makes: sprites rasterised at the size they are drawn (SVG) or loaded once (PNG),
// anti-aliased shapes and text. Textures unused for a while are freed.
//
// Every call takes an Affine2 from the caller's local units (y up) to screen pixels, plus a
// rectangle or points in those local units.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/render/Geometry.h"
#include "engine/render/Sprite.h"
#include "engine/render/Text.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);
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

    // Limits drawing to a screen rectangle (pixels); nullptr draws everywhere again.
    void SetClip(const Rect* screenRect);

    // Number of textures made since start (tests check caching).
    std::uint64_t TexturesCreated() const { return m_TexturesCreated; }
    SDL_Renderer* Native() const { return m_Renderer; }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsedFrame = 0;
        std::uint64_t keepFrames = 600;  // freed after this many frames unused
        int padPx = 0;                   // text: margin around the text box
    };
    CachedTexture* SpriteTexture(const Sprite& sprite, float drawScale);
    CachedTexture* ShapeTexture(const std::string& key, const std::string& svg, int w, int h);
    CachedTexture* TextTexture(const TextBlock& block, float pixelScale);
    CachedTexture* Store(const std::string& key, struct SDL_Surface* surface);
    void DrawTexture(CachedTexture& tex, const Affine2& toScreen, Rect local, Color tint, Rect uv);
    void Evict();

    SDL_Renderer* m_Renderer;
    int m_Width = 0;
    int m_Height = 0;
    Affine2 m_WorldToScreen;
    std::uint64_t m_Frame = 0;
    std::uint64_t m_TexturesCreated = 0;
    std::unordered_map<std::string, CachedTexture> m_Textures;
    std::unordered_map<std::string, bool> m_Failed;  // files that would not load: logged once
};

}  // namespace eng
