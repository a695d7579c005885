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
    // Every texel outside [coverX0, coverX1) x [coverY0, coverY1) is clear (alpha 0): a blended
    // draw passes over the pixels that sample only those. All of it unless told (FindCover).
    int coverX0 = 0, coverY0 = 0, coverX1 = 1 << 30, coverY1 = 1 << 30;
};

// Sets the texture's cover to the box of its texels with any alpha.
void FindCover(Texture& texture);

// Pixels [x0, x1) x [y0, y1).
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// A clear held back: most of a frame's first clear is drawn over at once (the sky, the ground),
// so it is done only where a draw is about to read the pixels under it (blending) and, at the
// end, where nothing wrote them. The pixels come out as if the clear had been done first.
class PendingClear {
public:
    void Begin(const Image& target, const Clip& window, std::uint32_t argb);
    bool Active() const { return m_Active; }
    // Pixels [x0, x1) of row y (within the window) replaced without being read.
    void Written(int y, int x0, int x1) {
        if (x0 >= x1) return;
        std::uint64_t* row = Row(y);
        const int a = x0 - m_Window.x0, b = x1 - m_Window.x0 - 1;
        const int wa = a >> 6, wb = b >> 6;
        const std::uint64_t first = ~0ull << (a & 63), last = ~0ull >> (63 - (b & 63));
        if (wa == wb) {
            row[wa] &= ~(first & last);
            return;
        }
        row[wa] &= ~first;
        for (int w = wa + 1; w < wb; ++w) row[w] = 0;
        row[wb] &= ~last;
    }
    // Pixels [x0, x1) of row y (within the window) about to be read: cleared now where pending.
    void Read(int y, int x0, int x1);
    // Clears what is still pending, and ends.
    void Finish();

private:
    std::uint64_t* Row(int y) { return m_Bits.data() + static_cast<std::ptrdiff_t>(y - m_Window.y0) * m_Words; }
    Image m_Target;
    Clip m_Window;
    std::uint32_t m_Argb = 0;
    int m_Words = 0;
    bool m_Active = false;
    std::vector<std::uint64_t> m_Bits;  // a bit a pixel of the window: set while still to clear
};

struct Mode {
    const Texture* texture = nullptr;  // nullptr: the vertices' colours alone
    bool blend = true;                 // false: the source replaces what is there
    bool nearest = false;              // texels unfiltered
    PendingClear* pending = nullptr;   // the window's clear, when held back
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
    // Where the list goes on after it (an index, or a vertex when the list has no indices): the
    // rest of a list from there is taken apart as the whole list has it.
    std::uint32_t end = 0;
};
void Primitives(std::span<const SDL_Vertex> vertices, std::span<const int> indices, std::vector<Primitive>& out);

// The inner loops run four pixels at a time on the vector unit (SSE2, NEON) where there is one;
// false runs the plain scalar code they stand for, which gives the same pixels (tests compare).
void UseVectorUnits(bool use);
bool VectorUnits();

}  // namespace eng::soft
