#pragma once
// Our own rasteriser, for devices without a GPU and for offscreen frames: textured, coloured
// triangles into 32-bit 0xAARRGGBB pixels, drawn by a GPU's rules (pixel centres, the top-left
// fill rule, straight-alpha blending, bilinear or nearest sampling clamped at the edges), so a
// frame looks the same on either path and two triangles sharing an edge never gap or overlap.
//
// A call draws only the rows inside clip: a frame can be drawn as bands on several threads, each
// band getting the same calls, with the same pixels as one pass would give.

#include <cstdint>
#include <span>

struct SDL_Vertex;

namespace eng::soft {

struct Image {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // in pixels
};

struct Texture {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // in pixels
};

// Pixels [x0, x1) x [y0, y1).
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

struct Mode {
    const Texture* texture = nullptr;  // nullptr: the vertices' colours alone
    bool blend = true;                 // false: the source replaces what is there
    bool nearest = false;              // texels unfiltered
};

void Fill(const Image& target, const Clip& clip, std::uint32_t argb);
// indices empty: vertices three at a time. Texture coordinates are 0..1 across the texture.
void DrawTriangles(const Image& target, const Clip& clip, const Mode& mode, std::span<const SDL_Vertex> vertices,
                   std::span<const int> indices);

// The inner loops run four pixels at a time on the vector unit (SSE2, NEON) where there is one;
// false runs the plain scalar code they stand for, which gives the same pixels (tests compare).
void UseVectorUnits(bool use);
bool VectorUnits();

}  // namespace eng::soft
