#pragma once
// What the painter draws through: textured, coloured triangles, either on a GPU through SDL's
// renderer (GpuBackend) or on the CPU with our own rasteriser (SoftBackend). Textures belong to
// the backend that made them. Draws may be queued: Finish puts everything on the target.

#include <cstdint>
#include <span>

struct SDL_Surface;
struct SDL_Vertex;

namespace eng {

class DrawBackend {
public:
    struct Texture;  // each backend's own; only a pointer leaves it

    virtual ~DrawBackend() = default;

    // nullptr on failure, with SDL_GetError() saying why. The surface stays the caller's.
    virtual Texture* CreateTexture(SDL_Surface& surface) = 0;
    // The same, taking the surface over (freed here, whether or not a texture came of it): a
    // backend that can draw from its pixels as they are keeps them instead of copying.
    virtual Texture* AdoptTexture(SDL_Surface* surface);
    // A texture to be written in parts (an atlas page), 0xAARRGGBB with straight alpha; what is
    // not written yet is undefined. nullptr on failure, as above.
    virtual Texture* CreateTexture(int width, int height) = 0;
    // Writes an ARGB8888 surface at texel (x, y). Queued draws must not use the texels written.
    // false on failure, as above.
    virtual bool UpdateTexture(Texture* texture, int x, int y, SDL_Surface& argb) = 0;
    // The largest texture side the backend takes.
    virtual int MaxTextureSide() = 0;
    // May come while draws that use the texture are still queued; they are drawn first.
    virtual void DestroyTexture(Texture* texture) = 0;
    // The target's size in pixels now (a window may have been resized); false when unknown.
    virtual bool OutputSize(int& width, int& height) = 0;
    virtual void Clear(std::uint32_t argb) = 0;
    // Pixels; width < 0 lifts the clip.
    virtual void SetClip(int x, int y, int width, int height) = 0;
    // blend false: the source replaces what is there. nearest: texels unfiltered.
    virtual void Draw(Texture* texture, bool blend, bool nearest, std::span<const SDL_Vertex> vertices,
                      std::span<const int> indices) = 0;
    virtual void Finish() = 0;
    // Rows of the tiles a backend redraws only where a frame changed (0: none).
    virtual int TileRows() const { return 0; }
};

}  // namespace eng
