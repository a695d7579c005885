// Our rasteriser: every pixel of a mesh is filled once (no gap, no doubled blend along shared
// edges), upright rectangles match their triangles, nothing is written outside the clip, the
// vector paths give the scalar code's pixels, a frame drawn in pieces (bands on several threads,
// the tiles that changed, with their clear held back) is the same as one drawn at once, and a backend that keeps still tiles
// draws the frames one drawing in full would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "engine/render/SoftBackend.h"
#include "engine/render/SoftRaster.h"

namespace {

using namespace eng;

// Packed as ARGB, opaque black. It is the default fill, so a test can tell a drawn pixel from an
// untouched one by comparing with it.
constexpr std::uint32_t kBlack = 0xFF000000u;

// Owns the memory that the rasteriser draws into. Image() points straight into data, so it may be
// used only while this object lives. Its last field is the distance between rows in pixels, not
// bytes, and equals the width here because the rows are packed.
struct Pixels {
    int width, height;
    std::vector<std::uint32_t> data;
    Pixels(int w, int h, std::uint32_t fill = kBlack) : width(w), height(h), data(static_cast<std::size_t>(w * h), fill) {}
    soft::Image Image() { return {data.data(), width, height, width}; }
    std::uint32_t At(int x, int y) const { return data[static_cast<std::size_t>(y * width + x)]; }
};

SDL_Vertex V(float x, float y, SDL_Color c = {255, 255, 255, 255}, float u = 0, float v = 0) { return {{x, y}, c, {u, v}}; }

// Far larger than the images in these tests, so the image's own edges are the limit that counts.
const soft::Clip kAll{0, 0, 1 << 20, 1 << 20};

// A fan of thin triangles around a point, and a turned quad: both share every inner edge.
std::vector<SDL_Vertex> Fan(float cx, float cy, float r, int n, SDL_Color c) {
    // Three vertices per triangle with no index list. The rim corner that triangles i and i + 1
    // share comes from the same expression in both (a1 of the one, a0 of the next), so its floats
    // are bit-equal and the two triangles really share that edge.
    std::vector<SDL_Vertex> v;
    for (int i = 0; i < n; ++i) {
        const float a0 = 2.0f * std::numbers::pi_v<float> * i / n, a1 = 2.0f * std::numbers::pi_v<float> * (i + 1) / n;
        v.push_back(V(cx, cy, c));
        v.push_back(V(cx + r * std::cos(a0), cy + r * std::sin(a0), c));
        v.push_back(V(cx + r * std::cos(a1), cy + r * std::sin(a1), c));
    }
    return v;
}

TEST(SoftRaster, SharedEdgesAreFilledExactlyOnce) {
    const SDL_Color half{255, 0, 0, 128};
    struct Case {
        const char* name;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    // Half a side of 20 pixels turned by 0.3 radians, about 19.1 and 5.9. The first corner (-20,
    // -20) thus lands at 32 - 19.1 + 5.9 = 18.8 across and 32 - 5.9 - 19.1 = 7.0 down.
    const float c = std::cos(0.3f) * 20.0f, s = std::sin(0.3f) * 20.0f;
    // The second fan has its hub on the centre of pixel (32, 32), so its spokes run through pixel
    // centres. That is the tie where the fill rule has to give a pixel to one of two triangles and
    // not to both or neither.
    const std::vector<Case> cases = {
        {"fan of 37", Fan(32.3f, 31.7f, 25.0f, 37, half), {}},
        {"fan on pixel centres", Fan(32.5f, 32.5f, 20.0f, 8, half), {}},
        {"turned quad",
         {V(32 - c + s, 32 - s - c, half), V(32 + c + s, 32 + s - c, half), V(32 + c - s, 32 + s + c, half),
          V(32 - c - s, 32 - s + c, half)},
         {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Pixels px(64, 64);
        soft::DrawTriangles(px.Image(), kAll, {nullptr, true, false}, k.vertices, k.indices);
        // This pixel lies inside all three shapes and serves as the reference. In the second fan
        // eight triangles meet at its centre, and still it may be filled just once.
        const std::uint32_t once = px.At(32, 32);
        // Red 255 at alpha 128 over black gives 255 * 128 / 255 = 128. A second blend would raise
        // it to about 192.
        EXPECT_EQ((once >> 16) & 255u, 128u);
        int filled = 0;
        for (std::uint32_t p : px.data) {
            if (p == kBlack) continue;
            EXPECT_EQ(p, once);  // twice blended would be redder
            ++filled;
        }
        // Keeps the loop above from passing on a blank image.
        EXPECT_GT(filled, 100);
    }
}

// The same texture drawn as one upright quad (the rectangle path) and as two triangles that do
// not come in quad order (the triangle path) gives the same pixels.
TEST(SoftRaster, UprightRectanglesMatchTheirTriangles) {
    std::vector<std::uint32_t> texels(16 * 8);
    // The largest colour is 127 * 2000 = 254000, which stays below bit 24, so each texel keeps
    // alpha 0x80 and the blending is compared along with the sampling.
    for (int i = 0; i < 16 * 8; ++i) texels[static_cast<std::size_t>(i)] = 0x80000000u | static_cast<std::uint32_t>(i * 2000);
    const soft::Texture tex{texels.data(), 16, 8, 16};
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        bool nearest;
        // Largest difference allowed in one colour channel. Just the stretched, filtered case gets
        // 1, for rounding; the others must match exactly.
        int tolerance;
    };
    // From 10 to 26 and from 5 to 13 is 16 by 8 pixels, one per texel. The other two cases have
    // edges between pixels, so coverage and texture steps have to agree at fractions as well.
    for (const Case& k : {Case{"one to one", 10, 5, 26, 13, false, 0}, Case{"one to one nearest", 10, 5, 26, 13, true, 0},
                          Case{"stretched", 3.3f, 2.6f, 57.1f, 40.2f, false, 1},
                          Case{"shrunk nearest", 7.2f, 9.9f, 15.3f, 13.1f, true, 0}}) {
        SCOPED_TRACE(k.name);
        const SDL_Color white{255, 255, 255, 255};
        const SDL_Vertex v[4] = {V(k.x0, k.y0, white, 0, 0), V(k.x1, k.y0, white, 1, 0), V(k.x1, k.y1, white, 1, 1),
                                 V(k.x0, k.y1, white, 0, 1)};
        Pixels rect(64, 48), tris(64, 48);
        // Both lists name the same two triangles with the same winding: 2, 3, 0 is 0, 2, 3 started
        // at another corner. The order of the indices is all that differs between the two
        // drawings.
        const int quad[6] = {0, 1, 2, 0, 2, 3}, apart[6] = {0, 1, 2, 2, 3, 0};
        soft::DrawTriangles(rect.Image(), kAll, {&tex, true, k.nearest}, v, quad);
        soft::DrawTriangles(tris.Image(), kAll, {&tex, true, k.nearest}, v, apart);
        for (std::size_t i = 0; i < rect.data.size(); ++i)
            for (int shift : {0, 8, 16, 24}) {
                // Channels are compared one by one, since a difference of 1 in the upper channels
                // would look huge in the packed value.
                const int a = static_cast<int>((rect.data[i] >> shift) & 255u), b = static_cast<int>((tris.data[i] >> shift) & 255u);
                ASSERT_LE(std::abs(a - b), k.tolerance) << "pixel " << i % 64 << "," << i / 64;
            }
    }
}

// Triangles reaching far past the clip and the image: nothing outside either is touched.
TEST(SoftRaster, DrawsOnlyInsideTheClipAndTheImage) {
    // Filled with 0 and not with black, so that an untouched pixel has alpha 0 and any stray write
    // shows.
    Pixels px(40, 30, 0u);
    // Starts 5 rows and 5 columns in, at pixel 5 * 40 + 5 = 205, and keeps the row length of 40.
    // The window covers columns 5 to 34 and rows 5 to 24 of px, and the margin catches writes past
    // any side.
    soft::Image inner{px.data.data() + 5 * 40 + 5, 30, 20, 40};  // a 30x20 window with a 5 px margin
    const SDL_Color red{255, 0, 0, 255};
    // Coordinates count from the window's corner. The first triangle and the square that follows
    // each cover the whole window, so every pixel inside the clip has to turn red.
    const std::vector<SDL_Vertex> big = {V(-1000, -1000, red), V(3000, -50, red), V(-20, 4000, red),
                                         V(-5, -5, red), V(60, -5, red), V(60, 60, red), V(-5, 60, red)};
    const std::vector<int> idx = {0, 1, 2, 3, 4, 5, 3, 5, 6};
    // The clip counts from the window's corner too and reaches far past its right and lower sides,
    // where the image size has to stop the drawing.
    soft::DrawTriangles(inner, {2, 3, 1 << 20, 1 << 20}, {nullptr, false, false}, big, idx);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inClip = x >= 5 + 2 && x < 35 && y >= 5 + 3 && y < 25;
            EXPECT_EQ(px.At(x, y), inClip ? 0xFFFF0000u : 0u) << x << "," << y;
        }
}

TEST(SoftRaster, BlendsStraightAlphaOver) {
    Pixels px(4, 4, 0xFF0000FFu);
    const SDL_Color halfRed{255, 0, 0, 128};
    const SDL_Vertex v[4] = {V(0, 0, halfRed), V(4, 0, halfRed), V(4, 4, halfRed), V(0, 4, halfRed)};
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    soft::DrawTriangles(px.Image(), kAll, {nullptr, true, false}, v, quad);
    // Red is 255 * 128 / 255 = 0x80, the blue underneath keeps 127 of 255 parts, which is 0x7F,
    // and alpha adds up to 128 + 127 = 0xFF.
    EXPECT_EQ(px.At(1, 1), 0xFF80007Fu);
    // Drawn over the blended result, so any blue left behind would show.
    soft::DrawTriangles(px.Image(), kAll, {nullptr, false, false}, v, quad);
    EXPECT_EQ(px.At(2, 2), 0x80FF0000u);  // without blending the source replaces, alpha too
}

// One frame of mixed draws, in bands on one thread and on four: the same pixels.
// Every path of the rasteriser, four pixels at a time on the vector unit and one at a time in the
// scalar code, on random draws of every kind (fresh seeds each run): the same pixels.
TEST(SoftRaster, VectorPathsAndPiecesGiveTheScalarPixelsOfOnePass) {
    if (!soft::VectorUnits()) GTEST_SKIP() << "no vector unit on this target";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto unit = [&] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); };
    auto byte = [&] { return static_cast<Uint8>(rng() & 255u); };
    // Texels with clear margins, solid parts and everything between; colours in clear texels too.
    // A clear margin of random width on every side, which draws that know of it pass over.
    std::vector<std::uint32_t> texels(37 * 23);
    const int left = static_cast<int>(rng() % 6), right = 37 - static_cast<int>(rng() % 6);
    const int top = static_cast<int>(rng() % 5), bottom = 23 - static_cast<int>(rng() % 5);
    for (int i = 0; i < 37 * 23; ++i) {
        const std::uint32_t kind = rng() % 4;
        const bool margin = i % 37 < left || i % 37 >= right || i / 37 < top || i / 37 >= bottom;
        const std::uint32_t alpha = margin || kind == 0 ? 0u : kind == 1 ? 255u : rng() & 255u;
        texels[static_cast<std::size_t>(i)] = (alpha << 24) | (rng() & 0xFFFFFFu);
    }
    // A block of one colour, as a panel's middle: art stretched over it is one colour a row.
    const std::uint32_t block = rng() % 2 == 0 ? rng() : rng() | 0xFF000000u;
    for (int y = 7; y < 17; ++y)
        for (int x = 9; x < 29; ++x) texels[static_cast<std::size_t>(y * 37 + x)] = block;
    const soft::Texture tex{texels.data(), 37, 23, 37};
    soft::Texture covered = tex;
    soft::FindCover(covered);
    Pixels start(97, 61);
    for (std::uint32_t& p : start.data) p = rng();
    struct Draw {
        soft::Mode mode;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    std::vector<Draw> draws;
    for (int i = 0; i < 300; ++i) {
        Draw d;
        d.mode = {rng() % 4 == 0 ? nullptr : &tex, rng() % 3 != 0, rng() % 2 == 0};
        // White, one colour, or a colour per corner.
        const int colours = static_cast<int>(rng() % 3);
        const SDL_Color one{byte(), byte(), byte(), rng() % 3 == 0 ? Uint8{255} : byte()};
        // A colour per corner: any, or within a level or two of one (a ground band, whose rows
        // are mostly one colour).
        const bool gentle = rng() % 2 == 0;
        int spread[4];  // per channel: none, a level or two, a few
        for (int& k : spread) k = std::array{0, 1, 2, 6}[rng() % 4];
        auto near = [&](Uint8 v, int k) {
            return static_cast<Uint8>(std::clamp(static_cast<int>(v) + static_cast<int>(rng() % (2 * spread[k] + 1)) - spread[k], 0, 255));
        };
        auto corner = [&] {
            return gentle ? SDL_Color{near(one.r, 0), near(one.g, 1), near(one.b, 2), near(one.a, 3)} : SDL_Color{byte(), byte(), byte(), byte()};
        };
        auto colour = [&] { return colours == 0 ? SDL_Color{255, 255, 255, 255} : colours == 1 ? one : corner(); };
        const float x = unit() * 110.0f - 10.0f, y = unit() * 75.0f - 7.0f;
        const float w = 1.0f + unit() * 60.0f, h = 1.0f + unit() * 40.0f;
        float u0 = unit() * 1.4f - 0.2f, v0 = unit() * 1.4f - 0.2f, du = unit() * 2.0f - 1.0f, dv = unit() * 2.0f - 1.0f;
        if (rng() % 3 == 0) {  // a few texels stretched, within the block or just over its edges
            u0 = (8.0f + unit() * 18.0f) / 37.0f;
            v0 = (6.0f + unit() * 9.0f) / 23.0f;
            du = (unit() * 6.0f - 3.0f) / 37.0f;
            dv = (unit() * 6.0f - 3.0f) / 23.0f;
        }
        if (rng() % 2 == 0) {
            // An upright quad (the rectangle path), at whole or fractional pixels.
            const bool whole = rng() % 2 == 0;
            const float x0 = whole ? std::round(x) : x, y0 = whole ? std::round(y) : y;
            const float x1 = whole ? x0 + std::round(w) : x0 + w, y1 = whole ? y0 + std::round(h) : y0 + h;
            const SDL_Color c = colours == 2 ? one : colour();
            d.vertices = {V(x0, y0, c, u0, v0), V(x1, y0, c, u0 + du, v0), V(x1, y1, c, u0 + du, v0 + dv), V(x0, y1, c, u0, v0 + dv)};
            d.indices = {0, 1, 2, 0, 2, 3};
        } else {
            for (int k = 0; k < 3; ++k)
                d.vertices.push_back(V(x + unit() * w, y + unit() * h, colour(), u0 + unit() * du, v0 + unit() * dv));
        }
        draws.push_back(std::move(d));
    }
    // Solid triangles whose colour barely changes across them, as a ground's bands: each channel
    // a level or so apart at the corners, or not at all.
    for (int i = 0; i < 40; ++i) {
        Draw d;
        d.mode = {nullptr, false, false};
        const SDL_Color base{byte(), byte(), byte(), 255};
        const int channel = static_cast<int>(rng() % 3);
        const float x = unit() * 110.0f - 10.0f, y = unit() * 75.0f - 7.0f;
        for (int k = 0; k < 3; ++k) {
            SDL_Color c = base;
            Uint8* moved = channel == 0 ? &c.r : channel == 1 ? &c.g : &c.b;
            *moved = static_cast<Uint8>(std::min(255, *moved + static_cast<int>(rng() % 3)));
            d.vertices.push_back(V(x + unit() * 70.0f, y + unit() * 30.0f, c));
        }
        draws.push_back(std::move(d));
    }
    // A backdrop's columns: texels copied one to one at whole pixels, column beside column, the
    // texture's columns mostly running on (so a row of them is one copy), each column its own
    // height.
    for (int i = 0; i < 8; ++i) {
        Draw d;
        d.mode = {&tex, rng() % 2 == 0, true};
        const int offsetY = static_cast<int>(rng() % 40);  // screen row of texel row 0
        int x = static_cast<int>(rng() % 60) - 5, texX = static_cast<int>(rng() % 10);
        for (int column = 0; column < 12 && texX < 37; ++column) {
            const int w = 1 + static_cast<int>(rng() % 8);
            const int w1 = std::min(w, 37 - texX);
            const int from = static_cast<int>(rng() % 8), to = std::min(23, from + 1 + static_cast<int>(rng() % 20));
            const float x0 = static_cast<float>(x), x1 = static_cast<float>(x + w1);
            const float y0 = static_cast<float>(offsetY + from), y1 = static_cast<float>(offsetY + to);
            const float u0 = static_cast<float>(texX) / 37.0f, u1 = static_cast<float>(texX + w1) / 37.0f;
            const float v0 = static_cast<float>(from) / 23.0f, v1 = static_cast<float>(to) / 23.0f;
            const int base = static_cast<int>(d.vertices.size());
            const SDL_Color white{255, 255, 255, 255};
            d.vertices.insert(d.vertices.end(), {V(x0, y0, white, u0, v0), V(x1, y0, white, u1, v0), V(x1, y1, white, u1, v1),
                                                 V(x0, y1, white, u0, v1)});
            d.indices.insert(d.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            x += w1 + (rng() % 6 == 0 ? 1 : 0);     // now and then a gap
            texX += w1 + (rng() % 6 == 0 ? 2 : 0);  // or a jump in the texture
        }
        draws.push_back(std::move(d));
    }
    // Pieces: a grid of random column and row cuts, each piece getting every draw in turn.
    std::vector<int> cutsX{0}, cutsY{0};
    while (cutsX.back() < start.width) cutsX.push_back(cutsX.back() + 1 + static_cast<int>(rng() % 23));
    while (cutsY.back() < start.height) cutsY.push_back(cutsY.back() + 1 + static_cast<int>(rng() % 17));
    // cleared: the frame starts with a clear, which the pieces hold back (done only where read).
    const std::uint32_t clearColour = rng();
    auto frame = [&](bool vector, bool pieces, bool cleared) {
        soft::UseVectorUnits(vector);
        Pixels px = start;
        if (!pieces) {
            if (cleared) soft::Fill(px.Image(), kAll, clearColour);
            for (const Draw& d : draws) soft::DrawTriangles(px.Image(), kAll, d.mode, d.vertices, d.indices);
        } else {
            // The texture's clear margin known, as a backend's textures have it.
            soft::PendingClear pending;
            for (std::size_t i = 0; i + 1 < cutsX.size(); ++i)
                for (std::size_t j = 0; j + 1 < cutsY.size(); ++j) {
                    const soft::Clip piece{cutsX[i], cutsY[j], std::min(cutsX[i + 1], px.width), std::min(cutsY[j + 1], px.height)};
                    if (cleared) pending.Begin(px.Image(), piece, clearColour);
                    for (const Draw& d : draws) {
                        soft::Mode mode = d.mode;
                        if (mode.texture) mode.texture = &covered;
                        mode.pending = cleared ? &pending : nullptr;
                        soft::DrawTriangles(px.Image(), kAll, piece, mode, d.vertices, d.indices);
                    }
                    pending.Finish();
                }
        }
        soft::UseVectorUnits(true);
        return px.data;
    };
    for (const bool cleared : {false, true}) {
        const std::vector<std::uint32_t> scalar = frame(false, false, cleared);
        for (const auto& [vector, pieces] : {std::pair{true, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(testing::Message() << "vector " << vector << ", in pieces " << pieces << ", cleared first " << cleared);
            const std::vector<std::uint32_t> other = frame(vector, pieces, cleared);
            int differ = 0;
            for (std::size_t i = 0; i < scalar.size(); ++i) differ += scalar[i] != other[i];
            EXPECT_EQ(differ, 0);
        }
        EXPECT_NE(scalar, start.data);
    }
}

// One frame of mixed draws, in bands on one thread and on four: the same pixels.
TEST(SoftBackend, BandsOnSeveralThreadsDrawTheSameFrameAsOne) {
    SDL_Surface* pattern = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(pattern, nullptr);
    auto* p = static_cast<std::uint32_t*>(pattern->pixels);
    // The alpha steps by 7 modulo 256 and so takes every value from clear to opaque. The colour
    // stays below bit 24, as 1023 * 91 = 93093.
    for (int i = 0; i < 32 * 32; ++i) p[i] = (static_cast<std::uint32_t>(i * 7 % 256) << 24) | static_cast<std::uint32_t>(i * 91);
    auto frame = [&](int threads) {
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_ARGB8888);
        std::vector<std::uint32_t> out;
        {
            // The inner scope ends the backend, threads included, before the surface it draws into
            // is freed.
            SoftBackend backend(threads);
            backend.SetTarget(target);
            DrawBackend::Texture* tex = backend.CreateTexture(*pattern);
            backend.Clear(0xFF203040u);
            const std::vector<SDL_Vertex> fan = Fan(160, 120, 110, 23, {40, 200, 90, 160});
            backend.Draw(nullptr, true, false, fan, {});
            for (int i = 0; i < 12; ++i) {
                const float a = 0.4f * i, x = 20.0f + 24.0f * i, y = 30.0f + 15.0f * i;
                const float c = std::cos(a) * 20.0f, s = std::sin(a) * 20.0f;
                const SDL_Vertex q[4] = {V(x - c + s, y - s - c, {255, 255, 255, 255}, 0, 0),
                                         V(x + c + s, y + s - c, {255, 255, 255, 255}, 1, 0),
                                         V(x + c - s, y + s + c, {255, 200, 100, 255}, 1, 1),
                                         V(x - c - s, y - s + c, {255, 255, 255, 255}, 0, 1)};
                const int quad[6] = {0, 1, 2, 0, 2, 3};
                // Clip and filter change from draw to draw while the draws are still queued, so
                // each has to be carried out with the settings that held when it was made.
                backend.SetClip(i % 3 == 0 ? -1 : 10, 20, i % 3 == 0 ? -1 : 300, 190);
                backend.Draw(tex, true, i % 2 == 0, q, quad);
            }
            backend.DestroyTexture(tex);  // still queued: drawn first
            // The target may be read only after this; until then bands can still be waiting or
            // being drawn.
            backend.Finish();
            out.assign(static_cast<const std::uint32_t*>(target->pixels),
                       static_cast<const std::uint32_t*>(target->pixels) + 320 * 240);
        }
        SDL_FreeSurface(target);
        return out;
    };
    const std::vector<std::uint32_t> one = frame(1);
    EXPECT_EQ(frame(4), one);
    // The hub of the fan must differ from the clear colour, or two equally empty frames would
    // pass.
    EXPECT_NE(one[120 * 320 + 160], 0xFF203040u);
    SDL_FreeSurface(pattern);
}

// A batch of thousands of triangles (a ground's bands, upright quads among them) goes to the
// pieces in runs of its primitives: the frame is the one a single pass over the batch draws.
TEST(SoftBackend, ABigBatchDrawsAsOnePass) {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    for (int band = 0; band < 3; ++band)
        for (int i = 0; i <= 300; ++i) {
            const float x = -20.0f + 1.3f * static_cast<float>(i), wave = 30.0f * std::sin(0.05f * static_cast<float>(i));
            // Every tenth step flat, so its quads are upright rectangles.
            const float y = 60.0f + 50.0f * static_cast<float>(band) + (i % 10 == 0 ? 0.0f : wave);
            const Uint8 shade = static_cast<Uint8>(40 * band + i % 7);
            vertices.push_back(V(x, y, {shade, 90, 200, 255}));
            vertices.push_back(V(x, y + 45.0f, {200, shade, 40, i % 3 == 0 ? Uint8{255} : Uint8{160}}));
            if (i == 0) continue;
            const int a = static_cast<int>(vertices.size()) - 4;
            indices.insert(indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
        }
    indices.insert(indices.begin() + 900, {0, 99999, 1});  // a triangle with a bad index: skipped
    auto backendFrame = [&](int threads) {
        Pixels px(320, 240);
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(px.data.data(), 320, 240, 32, 320 * 4, SDL_PIXELFORMAT_ARGB8888);
        {
            SoftBackend backend(threads);
            backend.SetTarget(target);
            backend.Clear(0xFF102030u);
            backend.Draw(nullptr, true, false, vertices, indices);
            backend.Finish();
        }
        SDL_FreeSurface(target);
        return px.data;
    };
    Pixels once(320, 240, 0xFF102030u);
    soft::DrawTriangles(once.Image(), kAll, {nullptr, true, false}, vertices, indices);
    EXPECT_EQ(backendFrame(1), once.data);
    EXPECT_EQ(backendFrame(3), once.data);
}

}  // namespace
