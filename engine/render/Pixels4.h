#pragma once
// Four 0xAARRGGBB pixels at a time on the vector unit every target has: SSE2 on x86-64, NEON on
// ARM64. The arithmetic is written once in the compiler's vector extensions (GCC and Clang); only
// narrowing 16-bit lanes back to bytes and testing a whole mask differ per target. Every step is
// the exact integer step of the scalar code beside it in SoftRaster.cpp, so both give the same
// pixels; the scalar code stays as the reference that the tests compare against.
//
// CREST_PIXELS4 is 0 on a target with neither unit: there the scalar code runs alone.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define CREST_PIXELS4 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define CREST_PIXELS4 1
#else
#define CREST_PIXELS4 0
#endif

#if CREST_PIXELS4
namespace eng::soft::px4 {

using U32 = std::uint32_t __attribute__((vector_size(16)));  // four pixels
using U16 = std::uint16_t __attribute__((vector_size(16)));  // two pixels, a channel a lane (b, g, r, a)
using U8 = std::uint8_t __attribute__((vector_size(16)));
using I32 = std::int32_t __attribute__((vector_size(16)));
using F32 = float __attribute__((vector_size(16)));

inline U32 Load(const std::uint32_t* p) {
    U32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(std::uint32_t* p, U32 v) { std::memcpy(p, &v, sizeof v); }
inline U32 Splat(std::uint32_t x) { return U32{x, x, x, x}; }
inline void StoreI32(std::int32_t* p, I32 v) { std::memcpy(p, &v, sizeof v); }

// Pixels 0, 1 (Low) or 2, 3 (High) with a channel in each 16-bit lane.
inline U16 Low(U32 v) {
#if defined(__SSE2__)
    return std::bit_cast<U16>(_mm_unpacklo_epi8(std::bit_cast<__m128i>(v), _mm_setzero_si128()));
#else
    return std::bit_cast<U16>(vmovl_u8(vget_low_u8(std::bit_cast<uint8x16_t>(v))));
#endif
}
inline U16 High(U32 v) {
#if defined(__SSE2__)
    return std::bit_cast<U16>(_mm_unpackhi_epi8(std::bit_cast<__m128i>(v), _mm_setzero_si128()));
#else
    return std::bit_cast<U16>(vmovl_high_u8(std::bit_cast<uint8x16_t>(v)));
#endif
}
// Back to four pixels; every lane must already be at most 255.
inline U32 Pack(U16 low, U16 high) {
#if defined(__SSE2__)
    return std::bit_cast<U32>(_mm_packus_epi16(std::bit_cast<__m128i>(low), std::bit_cast<__m128i>(high)));
#else
    return std::bit_cast<U32>(vuzp1q_u8(std::bit_cast<uint8x16_t>(low), std::bit_cast<uint8x16_t>(high)));
#endif
}

// Whether every lane of a comparison's result is set.
inline bool All(U32 mask) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(std::bit_cast<__m128i>(mask)) == 0xFFFF;
#else
    return vminvq_u32(std::bit_cast<uint32x4_t>(mask)) == 0xFFFFFFFFu;
#endif
}

// Each pixel's alpha in all four of its lanes.
inline U16 AlphaLanes(U16 v) {
#if defined(__SSE2__)
    const __m128i x = std::bit_cast<__m128i>(v);
    return std::bit_cast<U16>(_mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF));
#else
    const uint8x16_t index{6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15};
    return std::bit_cast<U16>(vqtbl1q_u8(std::bit_cast<uint8x16_t>(v), index));
#endif
}

// Per channel, x * y / 255 rounded as (t + 128) / 255: the scalar Mul255.
inline U16 Mul255(U16 x, U16 y) {
    const U16 t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Straight-alpha "over" on two pixels: rgb = s a + d (1 - a), alpha = a + da (1 - a), each
// rounded as the scalar Over does (whose shortcuts for a = 0 and a = 255 give the same).
inline U16 Over(U16 s, U16 d) {
    const U16 a = AlphaLanes(s);
    const U16 sourceAlphaAsOne = s | U16{0, 0, 0, 255, 0, 0, 0, 255};
    const U16 t = sourceAlphaAsOne * a + d * (255 - a) + 128;
    return (t + (t >> 8)) >> 8;
}
inline U32 Over(U32 s, U32 d) { return Pack(Over(Low(s), Low(d)), Over(High(s), High(d))); }

// a + (b - a) w / 256 per channel, w in 0..256 per lane: the scalar Lerp (which never carries
// between channels, so lane by lane it is this).
inline U16 Lerp(U16 a, U16 b, U16 w) { return (a * (256 - w) + b * w) >> 8; }

// Weights 0..255, one per pixel, spread over that pixel's four lanes: for Low and High.
inline U32 WeightBytes(U32 w) { return w | (w << 8) | (w << 16) | (w << 24); }

// Each pixel whose alpha is 0 in all of a, b, c and d becomes 0 (the clear margin of art).
inline U32 ClearWhereAllClear(U32 v, U32 a, U32 b, U32 c, U32 d) {
    const U32 clear = std::bit_cast<U32>(((a | b | c | d) >> 24) == 0);  // all ones where clear
    return v & ~clear;
}

// Bilinear blend of four taps for four pixels at once, wx and wy 0..255 per pixel:
// Lerp(Lerp(c00, c10, wx), Lerp(c01, c11, wx), wy) as the scalar code has it.
inline U32 Bilinear(U32 c00, U32 c10, U32 c01, U32 c11, U32 wx, U32 wy) {
    const U32 bx = WeightBytes(wx), by = WeightBytes(wy);
    const U16 wxl = Low(bx), wxh = High(bx), wyl = Low(by), wyh = High(by);
    const U16 lo = Lerp(Lerp(Low(c00), Low(c10), wxl), Lerp(Low(c01), Low(c11), wxl), wyl);
    const U16 hi = Lerp(Lerp(High(c00), High(c10), wxh), Lerp(High(c01), High(c11), wxh), wyh);
    return Pack(lo, hi);
}
// Along one axis only: Lerp(a, b, w), w 0..255 per pixel.
inline U32 Linear(U32 a, U32 b, U32 w) {
    const U32 bw = WeightBytes(w);
    return Pack(Lerp(Low(a), Low(b), Low(bw)), Lerp(High(a), High(b), High(bw)));
}

// Texels times a tint given as a pixel each (0xAARRGGBB): the scalar Modulate, channel by channel.
inline U32 Modulate(U32 t, U32 tint) { return Pack(Mul255(Low(t), Low(tint)), Mul255(High(t), High(tint))); }

// dst = src over dst for four pixels, skipping the arithmetic where all four are clear or solid.
inline void BlendInto(std::uint32_t* dst, U32 s) {
    const U32 a = s >> 24;
    if (All(std::bit_cast<U32>(a == 0))) return;
    if (!All(std::bit_cast<U32>(a == 255))) s = Over(s, Load(dst));
    Store(dst, s);
}

}  // namespace eng::soft::px4
#endif
