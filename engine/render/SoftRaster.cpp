#include "engine/render/SoftRaster.h"

#include <SDL.h>

#include "engine/render/Pixels4.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace eng::soft {
namespace {

// Positions snap to 1/256 pixel, as a GPU's do; coverage is decided exactly on those integers.
constexpr double kSub = 256.0;
// Beyond this a coordinate is a drawing mistake, and the fixed-point products would overflow.
constexpr float kMaxCoord = 4194304.0f;

// x * y / 255 rounded, for bytes.
inline std::uint32_t Mul255(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t t = x * y + 128u;
    return (t + (t >> 8)) >> 8;
}

// Straight-alpha "over": rgb = s * a + d * (1 - a), alpha = a + da * (1 - a), each rounded as
// (t + 128) / 255. Red and blue go through one multiply as two 16-bit lanes.
inline std::uint32_t Over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 255u) return s;
    if (a == 0u) return d;
    const std::uint32_t ia = 255u - a;
    std::uint32_t rb = (s & 0xFF00FFu) * a + (d & 0xFF00FFu) * ia + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    std::uint32_t g = (s & 0xFF00u) * a + (d & 0xFF00u) * ia + 0x8000u;
    g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
    const std::uint32_t t = 255u * a + (d >> 24) * ia + 128u;
    return (((t + (t >> 8)) >> 8) << 24) | rb | g;
}

// Whether the vector paths run: tests draw with both and compare, and CREST_SCALAR_PIXELS=1
// measures the scalar code in a whole game.
std::atomic<bool> g_VectorUnits{CREST_PIXELS4 != 0 && !std::getenv("CREST_SCALAR_PIXELS")};

// dst = src over dst for n pixels; runs of clear or solid source skip the arithmetic.
void BlendRun(std::uint32_t* dst, const std::uint32_t* src, int n, bool vector) {
    int i = 0;
#if CREST_PIXELS4
    if (vector)
        for (; i + 4 <= n; i += 4) px4::BlendInto(dst + i, px4::Load(src + i));
#endif
    for (; i < n; ++i) dst[i] = Over(src[i], dst[i]);
}

// n pixels copied: a backdrop's narrow columns are many short rows, where a library call's
// set-up costs more than the copy.
inline void CopyRun(std::uint32_t* dst, const std::uint32_t* src, int n) {
    if (n > 64) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
        return;
    }
    int i = 0;
#if CREST_PIXELS4
    for (; i + 4 <= n; i += 4) px4::Store(dst + i, px4::Load(src + i));
#endif
    for (; i < n; ++i) dst[i] = src[i];
}

// dst = one colour over dst for n pixels.
void BlendColour(std::uint32_t* dst, std::uint32_t argb, int n, bool vector) {
    if ((argb >> 24) == 255u) {
        std::fill_n(dst, n, argb);
        return;
    }
    if ((argb >> 24) == 0u) return;
    int i = 0;
#if CREST_PIXELS4
    if (vector) {
        const px4::U32 s = px4::Splat(argb);
        for (; i + 4 <= n; i += 4) px4::Store(dst + i, px4::Over(s, px4::Load(dst + i)));
    }
#endif
    for (; i < n; ++i) dst[i] = Over(argb, dst[i]);
}

// llround(v * 256) without a library call: v * 256 is exact in a double, and so is adding a half
// to it below 2^52, so truncating rounds halves away from zero as llround does.
inline std::int64_t ToSub(float v) {
    const double d = static_cast<double>(v) * kSub;
    return d >= 0.0 ? static_cast<std::int64_t>(d + 0.5) : -static_cast<std::int64_t>(0.5 - d);
}

// a + (b - a) * w / 256 on all four channels, w in 0..256.
inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t iw = 256u - w;
    const std::uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const std::uint32_t ag = (((a >> 8) & 0xFF00FFu) * iw + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

struct Tint {
    std::uint32_t r, g, b, a;
};

inline std::uint32_t Modulate(std::uint32_t t, const Tint& c) {
    return (Mul255(t >> 24, c.a) << 24) | (Mul255((t >> 16) & 255u, c.r) << 16) | (Mul255((t >> 8) & 255u, c.g) << 8) |
           Mul255(t & 255u, c.b);
}

inline int FloorToInt(float v) {
    const int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}

inline std::uint32_t SampleNearest(const Texture& t, float u, float v) {
    const int x = std::clamp(FloorToInt(u * static_cast<float>(t.width)), 0, t.width - 1);
    const int y = std::clamp(FloorToInt(v * static_cast<float>(t.height)), 0, t.height - 1);
    return t.pixels[y * t.pitch + x];
}

// GL's linear filter with clamp-to-edge, on straight alpha, at texel coordinates s, r in 16.16
// fixed point with texel centres on whole numbers.
inline std::uint32_t SampleLinear(const Texture& t, std::int32_t s, std::int32_t r) {
    const int is = s >> 16, ir = r >> 16;
    const auto wx = static_cast<std::uint32_t>((s >> 8) & 255), wy = static_cast<std::uint32_t>((r >> 8) & 255);
    const int x0 = std::clamp(is, 0, t.width - 1), x1 = std::clamp(is + 1, 0, t.width - 1);
    const int y0 = std::clamp(ir, 0, t.height - 1), y1 = std::clamp(ir + 1, 0, t.height - 1);
    const std::uint32_t* row0 = t.pixels + y0 * t.pitch;
    const std::uint32_t* row1 = t.pixels + y1 * t.pitch;
    const std::uint32_t c00 = row0[x0], c10 = row0[x1], c01 = row1[x0], c11 = row1[x1];
    if (((c00 | c10 | c01 | c11) >> 24) == 0u) return 0u;  // the clear margin around most art
    return Lerp(Lerp(c00, c10, wx), Lerp(c01, c11, wx), wy);
}

enum class Sample { None, Nearest, Linear };
enum class Colour { White, Constant, Varying };

// Per-pixel values along a span: texture coordinates as floats, colour in 16.16 fixed point.
struct SpanStart {
    float u = 0, v = 0, du = 0, dv = 0;
    std::int32_t c[4] = {}, dc[4] = {};  // r, g, b, a
    Tint tint{255, 255, 255, 255};
};

// Wrapping steps, as the scalar code's fixed-point sums would give (past the last pixel they
// may leave the int range, unused).
inline std::int32_t Advance(std::int32_t v, std::int32_t step, std::uint32_t times) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + times * static_cast<std::uint32_t>(step));
}

#if CREST_PIXELS4

// std::clamp(v, 0, 255) lane by lane (NaN stays NaN, as there).
inline px4::F32 Clamp255(px4::F32 v) {
    const px4::F32 zero{0.0f, 0.0f, 0.0f, 0.0f}, top{255.0f, 255.0f, 255.0f, 255.0f};
    return v < zero ? zero : (top < v ? top : v);
}

// SampleLinear's four taps and two weights at one pixel. Inside: the pixel's taps are known to
// lie inside the texture, so clamping them would change nothing.
struct Taps4 {
    std::uint32_t c00, c10, c01, c11, wx, wy;
};
template <bool Inside>
inline Taps4 LinearTaps(const Texture& t, std::int32_t s, std::int32_t r) {
    const int is = s >> 16, ir = r >> 16;
    const std::uint32_t ws = static_cast<std::uint32_t>((s >> 8) & 255), wr = static_cast<std::uint32_t>((r >> 8) & 255);
    if constexpr (Inside) {
        const std::uint32_t* row0 = t.pixels + ir * t.pitch + is;
        const std::uint32_t* row1 = row0 + t.pitch;
        return {row0[0], row0[1], row1[0], row1[1], ws, wr};
    }
    const int x0 = std::clamp(is, 0, t.width - 1), x1 = std::clamp(is + 1, 0, t.width - 1);
    const int y0 = std::clamp(ir, 0, t.height - 1), y1 = std::clamp(ir + 1, 0, t.height - 1);
    const std::uint32_t* row0 = t.pixels + y0 * t.pitch;
    const std::uint32_t* row1 = t.pixels + y1 * t.pitch;
    return {row0[x0], row0[x1], row1[x0], row1[x1], ws, wr};
}

// SampleLinear at (s + k ds, r + k dr) for the four pixels k = 0..3.
template <bool Inside>
inline px4::U32 SampleLinear4(const Texture& t, std::int32_t s, std::int32_t r, std::int32_t ds, std::int32_t dr) {
    const Taps4 a = LinearTaps<Inside>(t, s, r);
    const Taps4 b = LinearTaps<Inside>(t, Advance(s, ds, 1), Advance(r, dr, 1));
    const Taps4 c = LinearTaps<Inside>(t, Advance(s, ds, 2), Advance(r, dr, 2));
    const Taps4 d = LinearTaps<Inside>(t, Advance(s, ds, 3), Advance(r, dr, 3));
    using px4::U32;
    const U32 c00{a.c00, b.c00, c.c00, d.c00}, c10{a.c10, b.c10, c.c10, d.c10};
    const U32 c01{a.c01, b.c01, c.c01, d.c01}, c11{a.c11, b.c11, c.c11, d.c11};
    const U32 wx{a.wx, b.wx, c.wx, d.wx}, wy{a.wy, b.wy, c.wy, d.wy};
    return px4::ClearWhereAllClear(px4::Bilinear(c00, c10, c01, c11, wx, wy), c00, c10, c01, c11);
}

// Whether every tap of a linear span of n pixels from (s, r) lies inside the texture: the
// coordinates move in a straight line, so both ends inside means all of it.
inline bool TapsInside(const Texture& t, std::int32_t s, std::int32_t r, std::int32_t ds, std::int32_t dr, int n) {
    const std::int64_t last = n - 1;
    const std::int64_t s1 = s + ds * last, r1 = r + dr * last;
    auto inside = [](std::int64_t a, std::int64_t b, int size) {
        return std::min(a, b) >= 0 && (std::max(a, b) >> 16) <= size - 2;
    };
    return inside(s, s1, t.width) && inside(r, r1, t.height);
}
#endif

std::int64_t CeilDiv(std::int64_t n, std::int64_t d) {  // d > 0
    const std::int64_t q = n / d;
    return q + ((n % d) > 0);
}

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    const std::int64_t q = n / d;
    return q - ((n % d) < 0);
}

// Narrows [from, to) to the pixels k of a linear span whose taps along one axis, at the 16.16
// coordinate s + k ds (texel centres on whole numbers), can reach the covered texels
// [cover0, cover1) of a texture size texels long. Clamped taps: tap columns floor(s) and
// floor(s) + 1, each clamped into the texture.
inline void NarrowToCover(std::int64_t s, std::int64_t ds, int cover0, int cover1, int size, int& from, int& to) {
    // Both taps left of the cover when floor(s) + 1 < cover0, right of it when floor(s) >= cover1.
    const std::int64_t low = cover0 > 0 ? (static_cast<std::int64_t>(cover0) - 1) << 16 : std::numeric_limits<std::int64_t>::min() / 4;
    const std::int64_t high = cover1 < size ? static_cast<std::int64_t>(cover1) << 16 : std::numeric_limits<std::int64_t>::max() / 4;
    std::int64_t k0, k1;  // s + k ds in [low, high) for k in [k0, k1)
    if (ds == 0) {
        if (s >= low && s < high) return;
        to = from;
        return;
    }
    if (ds > 0) {
        k0 = CeilDiv(low - s, ds);
        k1 = CeilDiv(high - s, ds);
    } else {
        k0 = FloorDiv(s - high, -ds) + 1;
        k1 = FloorDiv(s - low, -ds) + 1;
    }
    from = static_cast<int>(std::clamp<std::int64_t>(k0, from, to));
    to = static_cast<int>(std::clamp<std::int64_t>(k1, from, to));
}

// Pixels skip .. skip + n - 1 of a span of whole pixels: the values at each are those the whole
// span gives them, so a frame drawn in pieces matches one drawn at once.
template <Sample S, Colour C, bool Blend>
void DrawSpan(std::uint32_t* target, int n, int skip, int whole, const Texture* tex, const SpanStart& start, bool vector) {
    // Read field by field: the caller has just written them one by one, and a wide copy of the
    // whole struct would wait on those stores.
    float u = start.u, v = start.v;
    const float du = start.du, dv = start.dv;
    std::int32_t c[4] = {start.c[0], start.c[1], start.c[2], start.c[3]};
    const std::int32_t dc[4] = {start.dc[0], start.dc[1], start.dc[2], start.dc[3]};
    const Tint base = start.tint;
    // Linear: texel coordinates in 16.16 fixed point. A mapping that far overshoots the texture
    // (a degenerate draw) would overflow them; it is sampled at its start instead.
    std::int32_t fs = 0, fr = 0, dfs = 0, dfr = 0;
    if constexpr (S == Sample::Linear) {
        const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
        const float s0 = u * w - 0.5f, r0 = v * h - 0.5f, ds = du * w, dr = dv * h;
        const float last = static_cast<float>(whole - 1);
        const bool fits = std::max({std::abs(s0), std::abs(r0), std::abs(s0 + ds * last), std::abs(r0 + dr * last)}) < 30000.0f;
        fs = static_cast<std::int32_t>(std::clamp(s0, -30000.0f, 30000.0f) * 65536.0f);
        fr = static_cast<std::int32_t>(std::clamp(r0, -30000.0f, 30000.0f) * 65536.0f);
        if (fits) {
            dfs = static_cast<std::int32_t>(ds * 65536.0f);
            dfr = static_cast<std::int32_t>(dr * 65536.0f);
        }
    }
    if (skip > 0) {
        const auto times = static_cast<std::uint32_t>(skip);
        if constexpr (S == Sample::Linear) {
            fs = Advance(fs, dfs, times);
            fr = Advance(fr, dfr, times);
        }
        if constexpr (S == Sample::Nearest)
            for (int k = 0; k < skip; ++k) {  // the same float sums as the whole span's
                u += du;
                v += dv;
            }
        if constexpr (C == Colour::Varying)
            for (int k = 0; k < 4; ++k) c[k] = Advance(c[k], dc[k], times);
    }
    if constexpr (S == Sample::Linear && Blend) {
        // Pixels that sample only clear texels blend to what is there: the span keeps the rest.
        if (tex->coverX0 >= tex->coverX1 || tex->coverY0 >= tex->coverY1) return;
        int from = 0, to = n;
        NarrowToCover(fs, dfs, tex->coverX0, tex->coverX1, tex->width, from, to);
        NarrowToCover(fr, dfr, tex->coverY0, tex->coverY1, tex->height, from, to);
        if (from >= to) return;
        if (from > 0) {
            const auto times = static_cast<std::uint32_t>(from);
            fs = Advance(fs, dfs, times);
            fr = Advance(fr, dfr, times);
            if constexpr (C == Colour::Varying)
                for (int k = 0; k < 4; ++k) c[k] = Advance(c[k], dc[k], times);
            target += from;
        }
        n = to - from;
    }
    // Blended spans are sampled into a row of their own first, then blended four at a time.
    thread_local std::vector<std::uint32_t> sampled;
    if constexpr (Blend) sampled.resize(static_cast<std::size_t>(n));
    std::uint32_t* dst = Blend ? sampled.data() : target;
    int i = 0;
#if CREST_PIXELS4
    if (vector) {
        if constexpr (S == Sample::Linear && C != Colour::Varying) {
            const px4::U32 tint = px4::Splat((base.a << 24) | (base.r << 16) | (base.g << 8) | base.b);
            const bool inside = TapsInside(*tex, fs, fr, dfs, dfr, n);
            for (; i + 4 <= n; i += 4) {
                px4::U32 src = inside ? SampleLinear4<true>(*tex, fs, fr, dfs, dfr) : SampleLinear4<false>(*tex, fs, fr, dfs, dfr);
                if constexpr (C == Colour::Constant) src = px4::Modulate(src, tint);
                px4::Store(dst + i, src);
                fs = Advance(fs, dfs, 4);
                fr = Advance(fr, dfr, 4);
            }
        } else if constexpr (S == Sample::None && C == Colour::Varying) {
            // Each channel's 16.16 value at four pixels in a row.
            px4::U32 ch[4];
            for (int k = 0; k < 4; ++k)
                ch[k] = px4::U32{static_cast<std::uint32_t>(c[k]), static_cast<std::uint32_t>(Advance(c[k], dc[k], 1)),
                                 static_cast<std::uint32_t>(Advance(c[k], dc[k], 2)),
                                 static_cast<std::uint32_t>(Advance(c[k], dc[k], 3))};
            for (; i + 4 <= n; i += 4) {
                px4::U32 channel[4];
                for (int k = 0; k < 4; ++k) {
                    channel[k] = std::bit_cast<px4::U32>(std::bit_cast<px4::I32>(ch[k]) >> 16);
                    ch[k] += 4u * static_cast<std::uint32_t>(dc[k]);
                }
                px4::Store(dst + i, (channel[3] << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2]);
            }
            for (int k = 0; k < 4; ++k) c[k] = Advance(c[k], dc[k], static_cast<std::uint32_t>(i));
        }
    }
#endif
    for (; i < n; ++i) {
        std::uint32_t src;
        Tint tint = base;
        if constexpr (C == Colour::Varying) {
            tint = {static_cast<std::uint32_t>(c[0] >> 16), static_cast<std::uint32_t>(c[1] >> 16),
                    static_cast<std::uint32_t>(c[2] >> 16), static_cast<std::uint32_t>(c[3] >> 16)};
            for (int k = 0; k < 4; ++k) c[k] += dc[k];
        }
        if constexpr (S == Sample::None) {
            src = (tint.a << 24) | (tint.r << 16) | (tint.g << 8) | tint.b;
        } else {
            if constexpr (S == Sample::Nearest) {
                src = SampleNearest(*tex, u, v);
                u += du;
                v += dv;
            } else {
                src = SampleLinear(*tex, fs, fr);
                fs += dfs;
                fr += dfr;
            }
            if constexpr (C != Colour::White) src = Modulate(src, tint);
        }
        dst[i] = src;
    }
    if constexpr (Blend) BlendRun(target, dst, n, vector);
}

using SpanFn = void (*)(std::uint32_t*, int, int, int, const Texture*, const SpanStart&, bool);

template <Sample S>
SpanFn PickSpan(Colour c, bool blend) {
    switch (c) {
        case Colour::White: return blend ? DrawSpan<S, Colour::White, true> : DrawSpan<S, Colour::White, false>;
        case Colour::Constant: return blend ? DrawSpan<S, Colour::Constant, true> : DrawSpan<S, Colour::Constant, false>;
        case Colour::Varying: break;
    }
    return blend ? DrawSpan<S, Colour::Varying, true> : DrawSpan<S, Colour::Varying, false>;
}

// Where one edge bounds a row's pixels, stepped row by row in exact integers: floor(M(y) / D)
// with M growing by S a row, kept as quotient and remainder (no division after the first row).
struct EdgeStep {
    int kind = 0;  // -1 bounds the left end, +1 the right end, 0 (flat) admits a row or not
    std::int64_t q = 0, r = 0, d = 1, stepQ = 0, stepR = 0;
    std::int64_t m = 0, s = 0;  // flat edges: the row is inside while m >= 0

    void Step() {
        if (kind == 0) {
            m += s;
            return;
        }
        q += stepQ;
        r += stepR;
        // Without a branch: whether the remainder carries is as good as random along an edge.
        const std::int64_t carry = r >= d;
        r -= d & -carry;
        q += carry;
    }
};

// clip decides the spans; only the pixels inside window (within clip) are written.
void DrawTriangle(const Image& img, const Clip& clip, const Clip& window, const Mode& mode, const SDL_Vertex* p0,
                  const SDL_Vertex* p1, const SDL_Vertex* p2, bool vector) {
    const SDL_Vertex* p[3] = {p0, p1, p2};
    std::int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        const float x = p[i]->position.x, y = p[i]->position.y;
        if (!(std::abs(x) < kMaxCoord && std::abs(y) < kMaxCoord)) return;  // NaN too
        X[i] = ToSub(x);
        Y[i] = ToSub(y);
    }
    std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(p[1], p[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    const double minX = static_cast<double>(std::min({X[0], X[1], X[2]})) / kSub;
    const double maxX = static_cast<double>(std::max({X[0], X[1], X[2]})) / kSub;
    const double minY = static_cast<double>(std::min({Y[0], Y[1], Y[2]})) / kSub;
    const double maxY = static_cast<double>(std::max({Y[0], Y[1], Y[2]})) / kSub;
    // Rows and columns whose pixel centre can lie in the triangle.
    // Rows are exact wherever they start, so the window's bound them; columns keep the clip's.
    const int yFirst = std::max(window.y0, -FloorToInt(static_cast<float>(0.5 - minY)));
    const int yLast = std::min(window.y1 - 1, FloorToInt(static_cast<float>(maxY - 0.5)));
    const int xFirst = std::max(clip.x0, -FloorToInt(static_cast<float>(0.5 - minX)));
    const int xLast = std::min(clip.x1 - 1, FloorToInt(static_cast<float>(maxX - 0.5)));
    if (yFirst > yLast || xFirst > xLast || xLast < window.x0 || xFirst >= window.x1) return;

    // Inside: E = dx (py - ay) - dy (px - ax) > 0 on every edge (px, py the pixel centre in
    // 1/256 pixel), or = 0 on an edge that owns its ties: of two triangles sharing an edge,
    // exactly one owns it. Solved for the pixel column x, with M(y) = C + tie - 1 + 256 dx y and
    // D = 256 |dy|: x >= -floor(M / D) where dy < 0, x <= floor(M / D) where dy > 0.
    EdgeStep edges[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const std::int64_t ax = X[i], ay = Y[i], dx = X[j] - X[i], dy = Y[j] - Y[i];
        const std::int64_t tie = (dy < 0 || (dy == 0 && dx > 0)) ? 1 : 0;
        const std::int64_t m = dx * (128 - ay) - dy * (128 - ax) + tie - 1 + 256 * dx * yFirst;
        EdgeStep& e = edges[i];
        e.s = 256 * dx;
        if (dy == 0) {
            e.m = m;
            continue;
        }
        e.kind = dy < 0 ? -1 : 1;
        e.d = 256 * (dy < 0 ? -dy : dy);
        e.q = FloorDiv(m, e.d);
        e.r = m - e.q * e.d;
        e.stepQ = FloorDiv(e.s, e.d);
        e.stepR = e.s - e.stepQ * e.d;
    }

    // Attribute planes on the snapped positions: f(x, y) = f0 + dfdx (x - x0) + dfdy (y - y0).
    const float x0 = static_cast<float>(X[0] / kSub), y0 = static_cast<float>(Y[0] / kSub);
    const float ex1 = static_cast<float>((X[1] - X[0]) / kSub), ey1 = static_cast<float>((Y[1] - Y[0]) / kSub);
    const float ex2 = static_cast<float>((X[2] - X[0]) / kSub), ey2 = static_cast<float>((Y[2] - Y[0]) / kSub);
    const float a2 = static_cast<float>(static_cast<double>(area) / (kSub * kSub));
    struct Plane {
        float f0, dx, dy;
        float At(float x, float y, float ox, float oy) const { return f0 + dx * (x - ox) + dy * (y - oy); }
    };
    auto plane = [&](float f0, float f1, float f2) {
        return Plane{f0, ((f1 - f0) * ey2 - (f2 - f0) * ey1) / a2, ((f2 - f0) * ex1 - (f1 - f0) * ex2) / a2};
    };

    const SDL_Color c0 = p[0]->color, c1 = p[1]->color, c2 = p[2]->color;
    const bool sameColour = c0.r == c1.r && c0.r == c2.r && c0.g == c1.g && c0.g == c2.g && c0.b == c1.b &&
                            c0.b == c2.b && c0.a == c1.a && c0.a == c2.a;
    const Texture* tex = mode.texture;
    Colour colour = Colour::Varying;
    if (sameColour) colour = (tex && c0.r == 255 && c0.g == 255 && c0.b == 255 && c0.a == 255) ? Colour::White : Colour::Constant;
    Plane cp[4]{};
    if (colour == Colour::Varying) {
        cp[0] = plane(c0.r, c1.r, c2.r);
        cp[1] = plane(c0.g, c1.g, c2.g);
        cp[2] = plane(c0.b, c1.b, c2.b);
        cp[3] = plane(c0.a, c1.a, c2.a);
    }
#if CREST_PIXELS4
    const px4::F32 planeF0{cp[0].f0, cp[1].f0, cp[2].f0, cp[3].f0}, planeDx{cp[0].dx, cp[1].dx, cp[2].dx, cp[3].dx},
        planeDy{cp[0].dy, cp[1].dy, cp[2].dy, cp[3].dy};
#endif
    Plane up{}, vp{};
    if (tex) {
        up = plane(p[0]->tex_coord.x, p[1]->tex_coord.x, p[2]->tex_coord.x);
        vp = plane(p[0]->tex_coord.y, p[1]->tex_coord.y, p[2]->tex_coord.y);
    }
    const Tint constant{c0.r, c0.g, c0.b, c0.a};
    // A flat colour with nothing showing through is a plain fill.
    const bool solidFill = !tex && colour == Colour::Constant && (!mode.blend || c0.a == 255);
    const std::uint32_t solid = (std::uint32_t{c0.a} << 24) | (std::uint32_t{c0.r} << 16) | (std::uint32_t{c0.g} << 8) | c0.b;
    // A texture drawn upright at its own size with nearest texels: rows are straight copies.
    bool copy = false;
    if (tex && mode.nearest && colour == Colour::White) {
        const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
        copy = std::abs(up.dx * w - 1.0f) < 1e-3f && std::abs(up.dy * w) < 1e-3f && std::abs(vp.dx * h) < 1e-3f &&
               std::abs(vp.dy * h - 1.0f) < 1e-3f;
    }
    const bool reads = mode.blend && !solidFill;  // what is under the span shows through
    SpanFn span = nullptr;
    if (!tex) span = PickSpan<Sample::None>(colour, mode.blend);
    else if (mode.nearest) span = PickSpan<Sample::Nearest>(colour, mode.blend);
    else span = PickSpan<Sample::Linear>(colour, mode.blend);

    for (int y = yFirst; y <= yLast; ++y) {
        std::int64_t lo = xFirst, hi = xLast;
        bool empty = false;
        for (EdgeStep& e : edges) {
            if (e.kind < 0) lo = std::max(lo, -e.q);
            else if (e.kind > 0) hi = std::min(hi, e.q);
            else empty = empty || e.m < 0;
            e.Step();
        }
        if (empty || lo > hi) continue;
        const int xl = static_cast<int>(lo), xr = static_cast<int>(hi);
        const int dl = std::max(xl, window.x0), dr = std::min(xr, window.x1 - 1);
        if (dl > dr) continue;
        std::uint32_t* row = img.pixels + static_cast<std::ptrdiff_t>(y) * img.pitch;
        const int n = xr - xl + 1, skip = dl - xl, drawn = dr - dl + 1;
        if (mode.pending) {
            if (reads) mode.pending->Read(y, dl, dr + 1);
            else
                mode.pending->Written(y, dl, dr + 1);
        }
        if (solidFill) {
            std::fill_n(row + dl, drawn, solid);
            continue;
        }
        const float fx = static_cast<float>(xl) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        SpanStart s;
        s.tint = constant;
        if (tex) {
            s.u = up.At(fx, fy, x0, y0);
            s.v = vp.At(fx, fy, x0, y0);
            s.du = up.dx;
            s.dv = vp.dx;
            if (copy) {
                const int tx = FloorToInt(s.u * static_cast<float>(tex->width));
                const int ty = FloorToInt(s.v * static_cast<float>(tex->height));
                if (tx >= 0 && ty >= 0 && ty < tex->height && tx + n <= tex->width) {
                    const std::uint32_t* from = tex->pixels + static_cast<std::ptrdiff_t>(ty) * tex->pitch + tx + skip;
                    if (!mode.blend) {
                        std::memcpy(row + dl, from, static_cast<std::size_t>(drawn) * sizeof(std::uint32_t));
                    } else {
                        BlendRun(row + dl, from, drawn, vector);
                    }
                    continue;
                }
            }
        }
        if (colour == Colour::Varying) {
            // From the span's two ends, clamped, so rounding never steps outside 0..255.
            const float last = fx + static_cast<float>(n - 1);
            const float perPixel = n > 1 ? 65536.0f / static_cast<float>(n - 1) : 0.0f;
#if CREST_PIXELS4
            if (vector) {
                // The four channels' planes at once, lane by lane the scalar code's float steps.
                using px4::F32;
                const F32 first = Clamp255((planeF0 + planeDx * (fx - x0)) + planeDy * (fy - y0));
                const F32 end = Clamp255((planeF0 + planeDx * (last - x0)) + planeDy * (fy - y0));
                const px4::I32 c = __builtin_convertvector(first * 65536.0f, px4::I32);
                const px4::I32 dc = __builtin_convertvector((end - first) * perPixel, px4::I32);
                if (!tex && !mode.blend) {
                    // The channels' steps at the drawn ends: where no channel changes between them
                    // (a band's colour barely moving along a row), every pixel is the first one.
                    const px4::U32 step = std::bit_cast<px4::U32>(dc);
                    const px4::U32 from = std::bit_cast<px4::U32>(c) + static_cast<std::uint32_t>(skip) * step;
                    const px4::I32 a = std::bit_cast<px4::I32>(from) >> 16;
                    const px4::I32 b = std::bit_cast<px4::I32>(from + static_cast<std::uint32_t>(drawn - 1) * step) >> 16;
                    if (px4::All(std::bit_cast<px4::U32>(a == b))) {
                        const px4::U32 ch = std::bit_cast<px4::U32>(a);
                        std::fill_n(row + dl, drawn, (ch[3] << 24) | (ch[0] << 16) | (ch[1] << 8) | ch[2]);
                        continue;
                    }
                }
                if (!tex && !mode.blend && drawn <= 4) {
                    // A thin triangle's few pixels (the ground's bands), here rather than through
                    // a span's set-up: the span's steps, pixel by pixel.
                    px4::U32 at = std::bit_cast<px4::U32>(c) + static_cast<std::uint32_t>(skip) * std::bit_cast<px4::U32>(dc);
                    for (int i = 0; i < drawn; ++i) {
                        const px4::U32 ch = std::bit_cast<px4::U32>(std::bit_cast<px4::I32>(at) >> 16);
                        row[dl + i] = (ch[3] << 24) | (ch[0] << 16) | (ch[1] << 8) | ch[2];
                        at += std::bit_cast<px4::U32>(dc);
                    }
                    continue;
                }
                px4::StoreI32(s.c, c);
                px4::StoreI32(s.dc, dc);
                span(row + dl, drawn, skip, n, tex, s, vector);
                continue;
            }
#endif
            for (int k = 0; k < 4; ++k) {
                const float first = std::clamp(cp[k].At(fx, fy, x0, y0), 0.0f, 255.0f);
                const float end = std::clamp(cp[k].At(last, fy, x0, y0), 0.0f, 255.0f);
                s.c[k] = static_cast<std::int32_t>(first * 65536.0f);
                s.dc[k] = static_cast<std::int32_t>((end - first) * perPixel);
            }
        }
        span(row + dl, drawn, skip, n, tex, s, vector);
    }
}

// An upright rectangle with one colour, its texture mapped along the axes: most of a frame (art
// at its own size, text, panels, backdrops). The same pixels as its two triangles would cover,
// without the edge tests, and texels looked up from per-column and per-row tables.
struct UprightRect {
    float x0, y0, x1, y1;  // screen corners: (x0, y0) maps to (u0, v0)
    float u0, v0, u1, v1;
    SDL_Color colour;
};

// The pixels whose centres lie in [from, to) after snapping, as the triangles' fill rule has it.
void PixelRange(float from, float to, int& first, int& end) {
    const std::int64_t a = ToSub(std::min(from, to)), b = ToSub(std::max(from, to));
    auto ceilDiv = [](std::int64_t n) { return static_cast<int>(n >= 0 ? (n + 255) / 256 : -((-n) / 256)); };
    first = ceilDiv(a - 128);
    end = ceilDiv(b - 128);
}

struct Tap {
    std::int32_t i0, i1;  // texel indices (columns, or row offsets)
    std::uint32_t w;      // weight of i1, 0..256
};

// The texel tap for pixel p along one axis where t(p) = t0 + (p - p0) * dt at centres.
inline Tap TapAt(int p, float p0, float t0, float dt, int size, bool nearest) {
    const float t = (t0 + (static_cast<float>(p) + 0.5f - p0) * dt) * static_cast<float>(size);
    if (nearest) return {std::clamp(FloorToInt(t), 0, size - 1), 0, 0};
    const float s = t - 0.5f;
    const int i = FloorToInt(s);
    return {std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), static_cast<std::uint32_t>((s - static_cast<float>(i)) * 256.0f)};
}

// Taps for pixels first..end-1.
void Taps(std::vector<Tap>& out, int first, int end, float p0, float t0, float dt, int size, bool nearest) {
    out.resize(static_cast<std::size_t>(std::max(0, end - first)));
    for (int p = first; p < end; ++p) out[static_cast<std::size_t>(p - first)] = TapAt(p, p0, t0, dt, size, nearest);
}

// Whether texels [from, to] of row a (and of row b, unless oneRow) are all the colour of a[from].
inline bool OneColour(const std::uint32_t* a, const std::uint32_t* b, bool oneRow, int from, int to) {
    const std::uint32_t c = a[from];
    for (int i = from + 1; i <= to; ++i)
        if (a[i] != c) return false;
    if (!oneRow)
        for (int i = from; i <= to; ++i)
            if (b[i] != c) return false;
    return true;
}

// As DrawTriangle: clip decides, window is written.
void DrawUprightRect(const Image& img, const Clip& clip, const Clip& window, const Mode& mode, const UprightRect& r,
                     bool vector) {
    for (const float v : {r.x0, r.y0, r.x1, r.y1})
        if (!(std::abs(v) < kMaxCoord)) return;  // as its triangles would: a drawing mistake, or NaN
    int xs, xe, ys, ye;
    PixelRange(r.x0, r.x1, xs, xe);
    PixelRange(r.y0, r.y1, ys, ye);
    const int rx0 = std::max(xs, clip.x0), rx1 = std::min(xe, clip.x1);  // the columns clip gives it
    int cx0 = std::max(rx0, window.x0), cx1 = std::min(rx1, window.x1);
    int cy0 = std::max(ys, window.y0), cy1 = std::min(ye, window.y1);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    const SDL_Color c = r.colour;
    const std::uint32_t argb = (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    const Texture* tex = mode.texture;
    int n = cx1 - cx0;
    if (!tex) {
        const bool replaces = !mode.blend || c.a == 255;
        for (int y = cy0; y < cy1; ++y) {
            std::uint32_t* row = img.pixels + static_cast<std::ptrdiff_t>(y) * img.pitch + cx0;
            if (mode.pending) {
                if (replaces) mode.pending->Written(y, cx0, cx1);
                else if (c.a != 0)
                    mode.pending->Read(y, cx0, cx1);
            }
            if (replaces) std::fill_n(row, n, argb);
            else
                BlendColour(row, argb, n, vector);
        }
        return;
    }
    const bool white = argb == 0xFFFFFFFFu;
    const Tint tint{c.r, c.g, c.b, c.a};
    const float dudx = (r.u1 - r.u0) / (r.x1 - r.x0), dvdy = (r.v1 - r.v0) / (r.y1 - r.y0);
    thread_local std::vector<Tap> columns, rows;
    thread_local std::vector<std::uint32_t> sampled;
    sampled.resize(static_cast<std::size_t>(n));
    Taps(columns, cx0, cx1, r.x0, r.u0, dudx, tex->width, mode.nearest);
    Taps(rows, cy0, cy1, r.y0, r.v0, dvdy, tex->height, mode.nearest);
    // Texels one to one along x: a row is a straight run of the texture. Told from the clip's
    // columns, however many of them the window holds.
    const Tap first = TapAt(rx0, r.x0, r.u0, dudx, tex->width, mode.nearest);
    const Tap last = TapAt(rx1 - 1, r.x0, r.u0, dudx, tex->width, mode.nearest);
    const bool run = white && rx1 - rx0 > 1 && last.i0 - first.i0 == rx1 - rx0 - 1 && (mode.nearest || first.w == 0) &&
                     (mode.nearest || last.w == 0);
    if (mode.blend) {
        // Columns and rows at the ends that sample only clear texels blend to what is there.
        auto misses = [&](const Tap& t, int from, int to) {
            return (t.i0 < from || t.i0 >= to) && (mode.nearest || t.i1 < from || t.i1 >= to);
        };
        // A run's rows copy texel first + (x - rx0) instead of the column's tap.
        auto columnMisses = [&](std::size_t i) {
            const int texel = first.i0 + (cx0 + static_cast<int>(i) - rx0);
            return misses(columns[i], tex->coverX0, tex->coverX1) && (!run || texel < tex->coverX0 || texel >= tex->coverX1);
        };
        std::size_t a = 0, b = columns.size(), ra = 0, rb = rows.size();
        while (a < b && columnMisses(a)) ++a;
        while (b > a && columnMisses(b - 1)) --b;
        while (ra < rb && misses(rows[ra], tex->coverY0, tex->coverY1)) ++ra;
        while (rb > ra && misses(rows[rb - 1], tex->coverY0, tex->coverY1)) --rb;
        if (a == b || ra == rb) return;
        columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(b), columns.end());
        columns.erase(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(a));
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(rb), rows.end());
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(ra));
        cx0 += static_cast<int>(a);
        cx1 = cx0 + static_cast<int>(b - a);
        cy0 += static_cast<int>(ra);
        cy1 = cy0 + static_cast<int>(rb - ra);
        n = cx1 - cx0;
    }
    // The texels a row's taps read: when they are all one colour (art stretched, a panel's
    // middle or its edges), every sample of the row is that colour and the row is one colour.
    const int texelFrom = std::min(columns.front().i0, columns.back().i0);
    const int texelTo = mode.nearest ? std::max(columns.front().i0, columns.back().i0) : std::max(columns.front().i1, columns.back().i1);
    const bool stretched = vector && 2 * (texelTo - texelFrom + 1) <= n;
    for (int y = cy0; y < cy1; ++y) {
        std::uint32_t* row = img.pixels + static_cast<std::ptrdiff_t>(y) * img.pitch + cx0;
        const Tap& ty = rows[static_cast<std::size_t>(y - cy0)];
        const std::uint32_t* t0 = tex->pixels + static_cast<std::ptrdiff_t>(ty.i0) * tex->pitch;
        const std::uint32_t* t1 = tex->pixels + static_cast<std::ptrdiff_t>(ty.i1) * tex->pitch;
        const bool oneRow = mode.nearest || ty.w == 0;
        if (mode.pending) {
            if (mode.blend) mode.pending->Read(y, cx0, cx1);
            else
                mode.pending->Written(y, cx0, cx1);
        }
        if (run && oneRow) {
            const std::uint32_t* from = t0 + first.i0 + (cx0 - rx0);
            if (!mode.blend) CopyRun(row, from, n);
            else
                BlendRun(row, from, n, vector);
            continue;
        }
        if (stretched && OneColour(t0, t1, oneRow, texelFrom, texelTo)) {
            const std::uint32_t src = white ? t0[texelFrom] : Modulate(t0[texelFrom], tint);
            if (!mode.blend) std::fill_n(row, n, src);
            else
                BlendColour(row, src, n, vector);
            continue;
        }
        std::uint32_t* out = mode.blend ? sampled.data() : row;
        int i = 0;
#if CREST_PIXELS4
        if (vector) {
            using px4::U32;
            for (; i + 4 <= n; i += 4) {
                const Tap* t = &columns[static_cast<std::size_t>(i)];
                U32 src = U32{t0[t[0].i0], t0[t[1].i0], t0[t[2].i0], t0[t[3].i0]};
                if (!mode.nearest) {
                    const U32 right{t0[t[0].i1], t0[t[1].i1], t0[t[2].i1], t0[t[3].i1]};
                    const U32 w{t[0].w, t[1].w, t[2].w, t[3].w};
                    if (oneRow) {
                        src = px4::Linear(src, right, w);
                    } else {
                        const U32 below{t1[t[0].i0], t1[t[1].i0], t1[t[2].i0], t1[t[3].i0]};
                        const U32 belowRight{t1[t[0].i1], t1[t[1].i1], t1[t[2].i1], t1[t[3].i1]};
                        src = px4::Bilinear(src, right, below, belowRight, w, px4::Splat(ty.w));
                    }
                }
                if (!white) src = px4::Modulate(src, px4::Splat(argb));
                px4::Store(out + i, src);
            }
        }
#endif
        for (; i < n; ++i) {
            const Tap& tx = columns[static_cast<std::size_t>(i)];
            std::uint32_t src;
            if (mode.nearest) {
                src = t0[tx.i0];
            } else {
                const std::uint32_t top = Lerp(t0[tx.i0], t0[tx.i1], tx.w);
                src = oneRow ? top : Lerp(top, Lerp(t1[tx.i0], t1[tx.i1], tx.w), ty.w);
            }
            if (!white) src = Modulate(src, tint);
            out[i] = src;
        }
        if (mode.blend) BlendRun(row, out, n, vector);
    }
}

// An upright rectangle whose rows are straight copies of texture rows (white, nearest, texels one
// to one along x), as DrawUprightRect would draw it within a window.
struct RunRect {
    int cx0, cx1, cy0, cy1;  // the pixels written
    int texX;                // the texture column copied to cx0
    float y0, v0, dvdy;      // for the texture row of each pixel row
};

enum class RunPrep { Run, Nothing, Other };

// What DrawUprightRect would do with r: copy rows (out is set), draw nothing, or something else.
RunPrep PrepareRun(const Clip& clip, const Clip& window, const Mode& mode, const UprightRect& r, RunRect& out) {
    for (const float v : {r.x0, r.y0, r.x1, r.y1})
        if (!(std::abs(v) < kMaxCoord)) return RunPrep::Nothing;
    int xs, xe, ys, ye;
    PixelRange(r.x0, r.x1, xs, xe);
    PixelRange(r.y0, r.y1, ys, ye);
    const int rx0 = std::max(xs, clip.x0), rx1 = std::min(xe, clip.x1);
    int cx0 = std::max(rx0, window.x0), cx1 = std::min(rx1, window.x1);
    const int cy0 = std::max(ys, window.y0), cy1 = std::min(ye, window.y1);
    if (cx0 >= cx1 || cy0 >= cy1) return RunPrep::Nothing;
    const Texture* tex = mode.texture;
    const SDL_Color c = r.colour;
    if (!tex || !mode.nearest || c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255) return RunPrep::Other;
    const float dudx = (r.u1 - r.u0) / (r.x1 - r.x0), dvdy = (r.v1 - r.v0) / (r.y1 - r.y0);
    const Tap first = TapAt(rx0, r.x0, r.u0, dudx, tex->width, true);
    const Tap last = TapAt(rx1 - 1, r.x0, r.u0, dudx, tex->width, true);
    if (!(rx1 - rx0 > 1 && last.i0 - first.i0 == rx1 - rx0 - 1)) return RunPrep::Other;
    if (mode.blend) {  // columns at the ends that copy only clear texels
        cx0 = std::max(std::max(rx0, window.x0), rx0 + (tex->coverX0 - first.i0));
        cx1 = std::min(std::min(rx1, window.x1), rx0 + (tex->coverX1 - first.i0));
        if (cx0 >= cx1) return RunPrep::Nothing;
    }
    out = {cx0, cx1, cy0, cy1, first.i0 + (cx0 - rx0), r.y0, r.v0, dvdy};
    return RunPrep::Run;
}

// Rectangles of straight row copies, in blocks of rows, row by row: each pixel still gets the
// rectangles in their order, and the rows of a block stay in the cache while narrow columns (a
// backdrop's) are copied side by side. With the fast paths on, the rectangles that meet along a
// row and continue the same texture row (a backdrop's columns) go as one copy.
void DrawRuns(const Image& img, const Mode& mode, std::span<const RunRect> runs, const Clip& window, bool vector) {
    constexpr int kBlockRows = 8;
    const Texture& tex = *mode.texture;
    thread_local std::vector<const RunRect*> inBlock;
    for (int by = window.y0; by < window.y1; by += kBlockRows) {
        const int be = std::min(by + kBlockRows, window.y1);
        inBlock.clear();
        for (const RunRect& r : runs)
            if (r.cy0 < be && r.cy1 > by) inBlock.push_back(&r);
        for (int y = by; y < be; ++y) {
            std::uint32_t* const row = img.pixels + static_cast<std::ptrdiff_t>(y) * img.pitch;
            int x0 = 0, x1 = 0;  // the copy gathered so far, from texels at from
            const std::uint32_t* from = nullptr;
            auto flush = [&] {
                if (x1 <= x0) return;
                if (!mode.blend) {
                    if (mode.pending) mode.pending->Written(y, x0, x1);
                    CopyRun(row + x0, from, x1 - x0);
                } else {
                    if (mode.pending) mode.pending->Read(y, x0, x1);
                    BlendRun(row + x0, from, x1 - x0, vector);
                }
                x0 = x1 = 0;
            };
            const RunRect* tapped = nullptr;  // the last rectangle whose row tap was worked out
            int ty = 0;
            for (const RunRect* r : inBlock) {
                if (y < r->cy0 || y >= r->cy1) continue;
                if (!tapped || tapped->y0 != r->y0 || tapped->v0 != r->v0 || tapped->dvdy != r->dvdy)
                    ty = TapAt(y, r->y0, r->v0, r->dvdy, tex.height, true).i0;
                tapped = r;
                if (mode.blend && (ty < tex.coverY0 || ty >= tex.coverY1)) continue;
                const std::uint32_t* texels = tex.pixels + static_cast<std::ptrdiff_t>(ty) * tex.pitch + r->texX;
                if (vector && x1 > x0 && r->cx0 == x1 && texels == from + (x1 - x0)) {
                    x1 = r->cx1;
                    continue;
                }
                flush();
                x0 = r->cx0;
                x1 = r->cx1;
                from = texels;
            }
            flush();
        }
    }
}

// Triangles i and i + 1 of a list as one upright rectangle, when they are one.
bool AsUprightRect(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, const SDL_Vertex& d, UprightRect& out) {
    auto same = [](SDL_Color p, SDL_Color q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; };
    if (!same(a.color, b.color) || !same(a.color, c.color) || !same(a.color, d.color)) return false;
    const SDL_FPoint pa = a.position, pb = b.position, pc = c.position, pd = d.position;
    const SDL_FPoint ta = a.tex_coord, tb = b.tex_coord, tc = c.tex_coord, td = d.tex_coord;
    // a-b along x, b-c along y (or the transpose); texture coordinates following the same axes.
    if (pa.y == pb.y && pb.x == pc.x && pc.y == pd.y && pd.x == pa.x && ta.x == td.x && tb.x == tc.x && ta.y == tb.y &&
        td.y == tc.y && pa.x != pb.x && pa.y != pd.y) {
        out = {pa.x, pa.y, pb.x, pd.y, ta.x, ta.y, tb.x, td.y, a.color};
        return true;
    }
    if (pa.x == pb.x && pb.y == pc.y && pc.x == pd.x && pd.y == pa.y && ta.x == tb.x && td.x == tc.x && ta.y == td.y &&
        tb.y == tc.y && pa.y != pb.y && pa.x != pd.x) {
        out = {pa.x, pa.y, pd.x, pb.y, ta.x, ta.y, td.x, tb.y, a.color};
        return true;
    }
    return false;
}

// Whether a triangle lies wholly outside the clip's rows or columns, told from its raw positions
// before any setup: a band of a frame meets every draw of the frame, and most miss it. Snapping
// moves a position by at most 1/512 pixel, and a pixel is covered only where its centre is.
inline bool Misses(const Clip& clip, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    const float y0 = static_cast<float>(clip.y0) - 1.0f, y1 = static_cast<float>(clip.y1) + 1.0f;
    const float x0 = static_cast<float>(clip.x0) - 1.0f, x1 = static_cast<float>(clip.x1) + 1.0f;
    return (a.position.y < y0 && b.position.y < y0 && c.position.y < y0) ||
           (a.position.y > y1 && b.position.y > y1 && c.position.y > y1) ||
           (a.position.x < x0 && b.position.x < x0 && c.position.x < x0) ||
           (a.position.x > x1 && b.position.x > x1 && c.position.x > x1);
}

// How DrawTriangles takes a list apart, in order: triangle by triangle, except that a quad given
// as (a, b, c), (a, c, d) that lies upright goes as one rectangle. Calls fn(a, b, c, d, rect) with
// d and rect nullptr for a triangle. A quad for which skip(a, b, c, d) holds (nothing of it would
// be drawn) is passed over whole, without asking whether it is upright, where that cannot change
// how the rest of the list is taken apart.
// next, when given, holds where the list goes on after the primitive fn is called for.
template <class Fn, class Skip>
void ForEachPrimitive(std::span<const SDL_Vertex> vertices, std::span<const int> indices, Fn&& fn, Skip&& skip,
                      const bool* stop = nullptr, std::size_t* next = nullptr) {
    const auto count = static_cast<int>(vertices.size());
    if (indices.empty()) {
        for (int i = 0; i + 2 < count && !(stop && *stop); i += 3) {
            if (next) *next = static_cast<std::size_t>(i) + 3;
            fn(&vertices[i], &vertices[i + 1], &vertices[i + 2], nullptr, nullptr);
        }
        return;
    }
    auto valid = [count](int i) { return i >= 0 && i < count; };
    for (std::size_t i = 0; i + 2 < indices.size() && !(stop && *stop);) {
        const int a = indices[i], b = indices[i + 1], d = indices[i + 2];
        if (!valid(a) || !valid(b) || !valid(d)) {
            i += 3;
            continue;
        }
        if (i + 5 < indices.size() && indices[i + 3] == a && indices[i + 4] == d && valid(indices[i + 5])) {
            const SDL_Vertex& e = vertices[indices[i + 5]];
            // Were it no rectangle, its second triangle would be taken next and could only begin
            // another quad with the triangle after it; otherwise both ways end at i + 6.
            const bool chained = i + 7 < indices.size() && indices[i + 6] == a && indices[i + 7] == indices[i + 5];
            if (!chained && skip(vertices[a], vertices[b], vertices[d], e)) {
                i += 6;
                continue;
            }
            UprightRect r;
            if (AsUprightRect(vertices[a], vertices[b], vertices[d], e, r)) {
                if (next) *next = i + 6;
                fn(&vertices[a], &vertices[b], &vertices[d], &e, &r);
                i += 6;
                continue;
            }
        }
        if (next) *next = i + 3;
        fn(&vertices[a], &vertices[b], &vertices[d], nullptr, nullptr);
        i += 3;
    }
}

}  // namespace

void Primitives(std::span<const SDL_Vertex> vertices, std::span<const int> indices, std::vector<Primitive>& out) {
    out.clear();
    std::size_t next = 0;
    ForEachPrimitive(
        vertices, indices,
        [&](const SDL_Vertex* a, const SDL_Vertex* b, const SDL_Vertex* c, const SDL_Vertex* d, const UprightRect*) {
            out.push_back({{a, b, c, d}, d ? 4 : 3, static_cast<std::uint32_t>(next)});
        },
        [](const SDL_Vertex&, const SDL_Vertex&, const SDL_Vertex&, const SDL_Vertex&) { return false; }, nullptr, &next);
}

void FindCover(Texture& t) {
    int x0 = t.width, y0 = t.height, x1 = 0, y1 = 0;
    for (int y = 0; y < t.height; ++y) {
        const std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
        int first = 0;
        while (first < t.width && (row[first] >> 24) == 0u) ++first;
        if (first == t.width) continue;
        int last = t.width - 1;
        while ((row[last] >> 24) == 0u) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    if (x0 >= x1) x0 = y0 = x1 = y1 = 0;  // all clear
    t.coverX0 = x0;
    t.coverY0 = y0;
    t.coverX1 = x1;
    t.coverY1 = y1;
}

void PendingClear::Begin(const Image& target, const Clip& window, std::uint32_t argb) {
    m_Target = target;
    m_Window = window;
    m_Argb = argb;
    m_Words = (window.x1 - window.x0 + 63) / 64;
    m_Active = !window.Empty();
    if (!m_Active) return;
    const int width = window.x1 - window.x0;
    m_Bits.assign(static_cast<std::size_t>(m_Words) * static_cast<std::size_t>(window.y1 - window.y0), ~0ull);
    if (width % 64 != 0)  // no bits past the window's right edge
        for (int y = window.y0; y < window.y1; ++y) Row(y)[m_Words - 1] = ~0ull >> (64 - width % 64);
}

namespace {
// The bits [a, b) of a row, word by word: fn(word index, mask within the word).
template <class Fn>
inline void ForRange(int a, int b, Fn&& fn) {
    const int wa = a >> 6, wb = (b - 1) >> 6;
    const std::uint64_t first = ~0ull << (a & 63), last = ~0ull >> (63 - ((b - 1) & 63));
    if (wa == wb) {
        fn(wa, first & last);
        return;
    }
    fn(wa, first);
    for (int w = wa + 1; w < wb; ++w) fn(w, ~0ull);
    fn(wb, last);
}
}  // namespace

void PendingClear::Read(int y, int x0, int x1) {
    if (x0 >= x1) return;
    std::uint64_t* row = Row(y);
    std::uint32_t* pixels = m_Target.pixels + static_cast<std::ptrdiff_t>(y) * m_Target.pitch + m_Window.x0;
    const std::uint32_t argb = m_Argb;
    ForRange(x0 - m_Window.x0, x1 - m_Window.x0, [&](int w, std::uint64_t mask) {
        std::uint64_t bits = row[w] & mask;
        row[w] &= ~mask;
        while (bits) {
            const int from = std::countr_zero(bits);
            const std::uint64_t rest = bits >> from;
            const int count = rest == ~0ull ? 64 : std::countr_one(rest);
            std::fill_n(pixels + w * 64 + from, count, argb);
            bits &= ~(count == 64 ? ~0ull : (((1ull << count) - 1) << from));
        }
    });
}

void PendingClear::Finish() {
    if (!m_Active) return;
    for (int y = m_Window.y0; y < m_Window.y1; ++y) Read(y, m_Window.x0, m_Window.x1);
    m_Active = false;
}

void Fill(const Image& target, const Clip& clip, std::uint32_t argb) {
    const int x0 = std::max(clip.x0, 0), x1 = std::min(clip.x1, target.width);
    const int y0 = std::max(clip.y0, 0), y1 = std::min(clip.y1, target.height);
    for (int y = y0; y < y1; ++y) std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0, std::max(0, x1 - x0), argb);
}

void DrawTriangles(const Image& target, const Clip& clip, const Mode& mode, std::span<const SDL_Vertex> vertices,
                   std::span<const int> indices) {
    DrawTriangles(target, clip, clip, mode, vertices, indices);
}

void DrawTriangles(const Image& target, const Clip& clip, const Clip& window, const Mode& mode,
                   std::span<const SDL_Vertex> vertices, std::span<const int> indices) {
    const Clip c{std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, target.width), std::min(clip.y1, target.height)};
    const Clip w{std::max(c.x0, window.x0), std::max(c.y0, window.y0), std::min(c.x1, window.x1), std::min(c.y1, window.y1)};
    if (w.Empty() || !target.pixels) return;
    if (mode.texture && (!mode.texture->pixels || mode.texture->width <= 0 || mode.texture->height <= 0)) return;
    const bool vector = g_VectorUnits.load(std::memory_order_relaxed);
    auto missesBoth = [&](const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& d, const SDL_Vertex& e) {
        return Misses(w, a, b, d) && Misses(w, a, d, e);
    };
    // A list of straight row copies (a backdrop's columns) is copied in blocks of rows.
    if (mode.texture && mode.nearest && vertices.size() >= 8) {
        thread_local std::vector<RunRect> runs;
        runs.clear();
        bool other = false;
        ForEachPrimitive(
            vertices, indices,
            [&](const SDL_Vertex* a, const SDL_Vertex* b, const SDL_Vertex* d, const SDL_Vertex* e, const UprightRect* rect) {
                if (!rect) {
                    other = other || !Misses(w, *a, *b, *d);
                    return;
                }
                if (missesBoth(*a, *b, *d, *e)) return;
                RunRect run;
                const RunPrep prep = PrepareRun(c, w, mode, *rect, run);
                if (prep == RunPrep::Run) runs.push_back(run);
                other = other || prep == RunPrep::Other;
            },
            missesBoth, &other);
        if (!other) {
            DrawRuns(target, mode, runs, w, vector);
            return;
        }
    }
    ForEachPrimitive(
        vertices, indices,
        [&](const SDL_Vertex* a, const SDL_Vertex* b, const SDL_Vertex* d, const SDL_Vertex* e, const UprightRect* rect) {
            if (rect) {
                if (!Misses(w, *a, *b, *d) || !Misses(w, *a, *d, *e)) DrawUprightRect(target, c, w, mode, *rect, vector);
            } else if (!Misses(w, *a, *b, *d)) {
                DrawTriangle(target, c, w, mode, a, b, d, vector);
            }
        },
        missesBoth);
}

void UseVectorUnits(bool use) { g_VectorUnits.store(use && CREST_PIXELS4 != 0); }

bool VectorUnits() { return g_VectorUnits.load(); }

}  // namespace eng::soft
