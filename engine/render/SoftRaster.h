#pragma once
// Our own rasteriser, for devices without a GPU and for offscreen frames: textured, coloured
// triangles into 32-bit 0xAARRGGBB pixels, drawn by a GPU's rules (pixel centres, the top-left
// fill rule, straight-alpha blending, bilinear or nearest sampling clamped at the edges), so a
// frame looks the same on either path and two triangles sharing an edge never gap or overlap.
//
// A call can be limited to a window of the clip: a frame can then be drawn as bands on several
// threads, or only where it changed, with the same pixels as one pass would give.

#include <cstdint>
#include <span>
#include <vector>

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
// Writes only the pixels inside window, each as the call above with clip would write it: a frame
// can be drawn in pieces of any shape (bands, the parts that changed).
void DrawTriangles(const Image& target, const Clip& clip, const Clip& window, const Mode& mode,
                   std::span<const SDL_Vertex> vertices, std::span<const int> indices);

// What DrawTriangles draws a list as, in order: three vertices (a triangle) or four (an upright
// rectangle). What a primitive writes depends on nothing but its own vertices and the call's mode
// and clip, so a frame's pixels can be told from its primitives.
struct Primitive {
    const SDL_Vertex* v[4];
    int count;
};
void Primitives(std::span<const SDL_Vertex> vertices, std::span<const int> indices, std::vector<Primitive>& out);

// The inner loops run four pixels at a time on the vector unit (SSE2, NEON) where there is one;
// false runs the plain scalar code they stand for, which gives the same pixels (tests compare).
void UseVectorUnits(bool use);
bool VectorUnits();

}  // namespace eng::soft
