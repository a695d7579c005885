#include "engine/render/Painter.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/ArtCache.h"

namespace eng {
namespace {

constexpr int kMaxTextureSide = 4096;
// Rasters up to this size share atlas pages; past it a texture of its own costs little next to
// the pixels it fills. A race's small art takes a page or two of 1024 (4 MiB each, which a GPU
// keeps whole however little of it is used); pages of 2048 gave no fewer batches and held more.
constexpr int kAtlasMaxTexels = 256 * 256;
constexpr int kAtlasPageSide = 1024;
constexpr std::uint64_t kTextKeepFrames = 120;  // race clocks change every step; let old ones go soon
constexpr std::uint64_t kEvictEveryFrames = 60;
// An SVG drawn upright whose size changed from one frame to the next waits this many frames
// without change before it gets a texture of exactly its size again.
constexpr std::uint64_t kSettleFrames = 30;
// Text drawn unchanged this long is a label or a name tag, not a clock: it is worth a place on
// an atlas page.
constexpr std::uint64_t kTextPackFrames = 30;

// Whether a raster of this size goes on a page rather than a texture of its own.
bool Packs(const TextureAtlas& atlas, int w, int h) { return w * h <= kAtlasMaxTexels && atlas.Fits(w, h); }

SDL_Color ToSdl(Color c) {
    // lround without the library call (once a vertex): x + 0.5 is exact in a double, so truncating
    // rounds as lround does. NaN comes out as 0.
    auto b = [](float v) {
        const float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
        return static_cast<Uint8>(x > 0.0f ? static_cast<int>(static_cast<double>(x) + 0.5) : 0);
    };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

SDL_Surface* RasteriseSvg(const char* svg, int w, int h) {
    // From the art cache when it has it: a start then needs no image library for its shapes.
    if (SDL_Surface* cached = ArtCache::LoadText(svg, w, h)) return cached;
    SDL_RWops* rw = SDL_RWFromConstMem(svg, static_cast<int>(std::strlen(svg)));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    if (s) ArtCache::StoreText(svg, w, h, *s);
    return s;
}

// The area of a triangle inside the screen [0, w] x [0, h]: the triangle clipped by each edge in
// turn. What a frame costs a fill-bound GPU is the sum of these.
double VisibleArea(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, float w, float h) {
    if (std::max({a.x, b.x, c.x}) <= 0.0f || std::min({a.x, b.x, c.x}) >= w || std::max({a.y, b.y, c.y}) <= 0.0f ||
        std::min({a.y, b.y, c.y}) >= h)
        return 0.0;
    SDL_FPoint poly[9] = {a, b, c}, next[9];
    int n = 3;
    auto clip = [&](auto inside, auto cross) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const SDL_FPoint p = poly[i], q = poly[(i + 1) % n];
            const bool pin = inside(p), qin = inside(q);
            if (pin) next[m++] = p;
            if (pin != qin) next[m++] = cross(p, q);
        }
        n = m;
        std::copy(next, next + m, poly);
    };
    auto atX = [](float x) {
        return [x](SDL_FPoint p, SDL_FPoint q) { return SDL_FPoint{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
    };
    auto atY = [](float y) {
        return [y](SDL_FPoint p, SDL_FPoint q) { return SDL_FPoint{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
    };
    clip([](SDL_FPoint p) { return p.x >= 0.0f; }, atX(0.0f));
    clip([w](SDL_FPoint p) { return p.x <= w; }, atX(w));
    clip([](SDL_FPoint p) { return p.y >= 0.0f; }, atY(0.0f));
    clip([h](SDL_FPoint p) { return p.y <= h; }, atY(h));
    double twice = 0.0;
    for (int i = 0; i < n; ++i) {
        const SDL_FPoint p = poly[i], q = poly[(i + 1) % n];
        twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return 0.5 * std::abs(twice);
}

struct Coverage {
    bool opaque = false;
    std::vector<std::uint16_t> opaqueFrom;
    std::vector<std::uint16_t> coveredFrom;
};

// Whether every pixel is opaque and, with columns, where each column's coverage starts and from
// where down it is solid. Surfaces without alpha are opaque throughout.
Coverage Measure(SDL_Surface* surface, bool columns) {
    Coverage c;
    const int w = surface->w, h = surface->h;
    const SDL_PixelFormat* f = surface->format;
    if (columns) {
        c.opaqueFrom.assign(static_cast<std::size_t>(w), static_cast<std::uint16_t>(h));
        c.coveredFrom.assign(static_cast<std::size_t>(w), static_cast<std::uint16_t>(h));
    }
    if (!f->Amask) {
        c.opaque = true;
        c.opaqueFrom.assign(c.opaqueFrom.size(), 0);
        c.coveredFrom.assign(c.coveredFrom.size(), 0);
        return c;
    }
    if (f->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) return c;
    const Uint32 mask = f->Amask;
    auto rowAt = [surface](int y) {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    };
    bool allOpaque = true;
    if (!columns) {
        for (int y = h - 1; y >= 0 && allOpaque; --y) {
            const Uint32* row = rowAt(y);
            for (int x = 0; x < w; ++x)
                if ((row[x] & mask) != mask) {
                    allOpaque = false;
                    break;
                }
        }
        c.opaque = allOpaque;
        return c;
    }
    // Bytes, not a bit vector: this runs over every pixel of a backdrop as it is loaded.
    std::vector<std::uint8_t> solid(static_cast<std::size_t>(w), 1);  // still solid from the bottom up
    std::uint16_t* covered = c.coveredFrom.data();
    std::uint16_t* opaqueFrom = c.opaqueFrom.data();
    std::uint8_t* still = solid.data();
    for (int y = h - 1; y >= 0; --y) {
        const Uint32* row = rowAt(y);
        const auto row16 = static_cast<std::uint16_t>(y);
        for (int x = 0; x < w; ++x) {
            const Uint32 a = row[x] & mask;
            if (a == mask) {
                covered[x] = row16;
                if (still[x]) opaqueFrom[x] = row16;
            } else {
                allOpaque = false;
                still[x] = 0;
                if (a != 0) covered[x] = row16;
            }
        }
    }
    c.opaque = allOpaque;
    return c;
}

// Quarter-octave steps: an SVG is drawn at most 19 % below the size it was rasterised at, which
// keeps edges sharp while a zooming camera reuses a handful of textures.
float Bucket(float scale) {
    const float steps = std::ceil(std::log2(std::max(scale, 1.0f / 256.0f)) * 4.0f - 1e-3f);
    return std::exp2(steps / 4.0f);
}

}  // namespace

Painter::Painter(DrawBackend& backend, bool packSmallRasters) : m_Backend(backend) {
    m_Backend.OutputSize(m_Width, m_Height);
    if (packSmallRasters) m_Atlas = std::make_unique<TextureAtlas>(m_Backend, std::min(kAtlasPageSide, m_Backend.MaxTextureSide()));
}

Painter::~Painter() {
    for (auto& [key, tex] : m_Textures)
        if (!tex.atlas) m_Backend.DestroyTexture(tex.texture);
    m_Textures.clear();
    m_Atlas.reset();
    m_Backend.Finish();
}

void Painter::Release(CachedTexture& tex) {
    if (tex.atlas) tex.atlas->Remove(tex.region);
    else m_Backend.DestroyTexture(tex.texture);
    tex.texture = nullptr;
    tex.atlas = nullptr;
}

void Painter::BeginFrame(Color clear) {
    Flush();
    m_DrawCallsLastFrame = m_DrawCalls;
    m_DrawCalls = 0;
    m_FilledPixelsLastFrame = m_FilledPixels;
    m_FilledPixels = 0.0;
    ++m_Frame;
    m_Backend.OutputSize(m_Width, m_Height);
    const SDL_Color c = ToSdl(clear);
    m_Backend.Clear(0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
    if (m_Frame % kEvictEveryFrames == 0) Evict();
    // Two frames into a new scene everything it draws has been asked for at least once.
    if (m_SceneChangeFrame != 0 && m_Frame >= m_SceneChangeFrame + 3) {
        const std::uint64_t before = m_SceneChangeFrame;
        m_SceneChangeFrame = 0;
        Flush();
        for (auto it = m_Textures.begin(); it != m_Textures.end();) {
            if (it->second.lastUsedFrame <= before) {
                Release(it->second);
                it = m_Textures.erase(it);
            } else {
                ++it;
            }
        }
        m_ExactSizes.clear();
    }
}

void Painter::Queue(DrawBackend::Texture* texture, bool blend, bool nearest, std::span<const SDL_Vertex> vertices,
                    std::span<const int> indices) {
    if (m_Batch.texture != texture || m_Batch.blend != blend || m_Batch.nearest != nearest) {
        Flush();
        m_Batch.texture = texture;
        m_Batch.blend = blend;
        m_Batch.nearest = nearest;
    }
    const int base = static_cast<int>(m_Batch.vertices.size());
    m_Batch.vertices.insert(m_Batch.vertices.end(), vertices.begin(), vertices.end());
    if (indices.empty()) {
        for (int i = 0; i < static_cast<int>(vertices.size()); ++i) m_Batch.indices.push_back(base + i);
    } else {
        for (const int i : indices) m_Batch.indices.push_back(base + i);
    }
    if (m_CountFills) CountFills(vertices, indices);
}

void Painter::CountFills(std::span<const SDL_Vertex> vertices, std::span<const int> indices) {
    const float w = static_cast<float>(m_Width), h = static_cast<float>(m_Height);
    auto area = [&](int a, int b, int c) {
        return VisibleArea(vertices[static_cast<std::size_t>(a)].position, vertices[static_cast<std::size_t>(b)].position,
                           vertices[static_cast<std::size_t>(c)].position, w, h);
    };
    if (indices.empty()) {
        for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) m_FilledPixels += area(int(i), int(i + 1), int(i + 2));
    } else {
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) m_FilledPixels += area(indices[i], indices[i + 1], indices[i + 2]);
    }
}

void Painter::Flush() {
    if (m_Batch.indices.empty()) return;
    m_Backend.Draw(m_Batch.texture, m_Batch.blend, m_Batch.nearest, m_Batch.vertices, m_Batch.indices);
    ++m_DrawCalls;
    m_Batch.vertices.clear();
    m_Batch.indices.clear();
}

void Painter::Evict() {
    Flush();
    for (auto it = m_Textures.begin(); it != m_Textures.end();) {
        if (it->second.lastUsedFrame + it->second.keepFrames < m_Frame) {
            Release(it->second);
            it = m_Textures.erase(it);
        } else {
            ++it;
        }
    }
}

Painter::CachedTexture* Painter::Store(const std::string& key, SDL_Surface* surface, TextureAtlas* atlas, bool analyse) {
    if (!surface) return nullptr;
    const Coverage coverage = Measure(surface, analyse);
    const int w = surface->w, h = surface->h;
    std::optional<TextureAtlas::Region> region;
    if (atlas && Packs(*atlas, w, h)) region = atlas->Add(*surface);
    DrawBackend::Texture* texture = nullptr;
    if (region) {
        texture = region->page;
        SDL_FreeSurface(surface);
    } else {
        texture = m_Backend.AdoptTexture(surface);
    }
    if (!texture) {
        Log::Error(key + ": cannot make a texture: " + SDL_GetError());
        return nullptr;
    }
    ++m_TexturesCreated;
    CachedTexture& entry = m_Textures[key];
    if (entry.texture) {
        Flush();
        Release(entry);
    }
    entry = {texture, w, h, m_Frame};
    entry.madeFrame = m_Frame;
    if (region) {
        const float side = static_cast<float>(atlas->PageSide());
        entry.atlas = atlas;
        entry.region = *region;
        entry.u0 = static_cast<float>(region->x) / side;
        entry.v0 = static_cast<float>(region->y) / side;
        entry.du = static_cast<float>(w) / side;
        entry.dv = static_cast<float>(h) / side;
    }
    entry.opaque = coverage.opaque;
    if (analyse) entry.art = {w, h, coverage.opaque, coverage.opaqueFrom, coverage.coveredFrom, texture};
    return &entry;
}

Painter::CachedTexture* Painter::SpriteTexture(const Sprite& sprite, float drawScale, int exactW, int exactH) {
    const bool svg = sprite.file.ends_with(".svg");
    int w = 0, h = 0;
    if (svg) {
        float s = Bucket(drawScale);
        const int side = std::max(sprite.widthPx, sprite.heightPx);
        s = std::min(s, static_cast<float>(kMaxTextureSide) / std::max(side, 1));
        w = std::max(1, static_cast<int>(std::ceil(sprite.widthPx * s - 1e-3f)));
        h = std::max(1, static_cast<int>(std::ceil(sprite.heightPx * s - 1e-3f)));
        // Upright art that keeps its size (panels, icons, props) is worth a texture of its own
        // size: unfiltered copies cost a fraction of filtered ones. Art that grows or shrinks
        // frame by frame stays on the shared steps instead of rasterising every frame.
        if (exactW > 0 && exactH > 0 && exactW <= kMaxTextureSide && exactH <= kMaxTextureSide) {
            const auto [it, first] = m_ExactSizes.try_emplace(&sprite, SizeSeen{exactW, exactH, 0, m_Frame});
            SizeSeen& seen = it->second;
            // A size that differs from the one drawn a frame ago is an animation: shared steps
            // until it has held still for a while.
            if (!first && (seen.w != exactW || seen.h != exactH)) {
                if (seen.lastFrame + 1 >= m_Frame) seen.changedFrame = m_Frame;
                seen.w = exactW;
                seen.h = exactH;
            }
            seen.lastFrame = m_Frame;
            if (seen.changedFrame == 0 || m_Frame >= seen.changedFrame + kSettleFrames) {
                w = exactW;
                h = exactH;
            }
        }
    }
    return LoadSprite(sprite, svg ? KeyOf("svg:", sprite.file, w, h) : KeyOf("img:", sprite.file, 0, 0), w, h, false);
}

Painter::CachedTexture* Painter::LoadSprite(const Sprite& sprite, const std::string& key, int w, int h, bool analyse) {
    if (const auto it = m_Textures.find(key); it != m_Textures.end()) {
        it->second.lastUsedFrame = m_Frame;
        return &it->second;
    }
    if (m_Failed.contains(sprite.file)) return nullptr;
    const bool svg = sprite.file.ends_with(".svg");
    SDL_Surface* surface = nullptr;
    if (svg) {
        surface = ArtCache::Load(sprite.file, w, h);
        if (!surface) {
            if (SDL_RWops* rw = SDL_RWFromFile(sprite.file.c_str(), "rb")) {
                surface = IMG_LoadSizedSVG_RW(rw, w, h);
                SDL_RWclose(rw);
            }
            if (surface) ArtCache::Store(sprite.file, w, h, *surface);
        }
    } else {
        surface = IMG_Load(sprite.file.c_str());
    }
    if (!surface) {
        Log::Error(sprite.file + ": cannot load the image: " + IMG_GetError());
        m_Failed[sprite.file] = true;
        return nullptr;
    }
    return Store(key, surface, analyse ? nullptr : m_Atlas.get(), analyse);
}

const Painter::PixelArt* Painter::SpriteAtSize(const Sprite& sprite, int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return nullptr;
    CachedTexture* tex = LoadSprite(sprite, KeyOf("px:", sprite.file, w, h), w, h, true);
    if (!tex) return nullptr;
    tex->art.texture = tex->texture;
    return &tex->art;
}

void Painter::DrawPixels(const PixelArt& art, const PixelRect& src, int x, int y, bool opaque, Color tint) {
    if (!art.texture || src.w <= 0 || src.h <= 0 || tint.a <= 0.0f) return;
    // A backend that keeps still tiles gets a tall copy cut where its last tile row begins (the
    // same pixels): a backdrop column whose foot follows the ground then leaves the tiles above
    // unchanged while the foot moves within one row.
    const int rows = m_Backend.TileRows();
    auto tileOf = [rows](int row) { return row >= 0 ? row / rows : -((rows - 1 - row) / rows); };
    if (rows > 0 && tileOf(y) != tileOf(y + src.h - 1)) {
        const int cut = tileOf(y + src.h - 1) * rows;
        CopyPixels(art, {src.x, src.y, src.w, cut - y}, x, y, opaque, tint);
        CopyPixels(art, {src.x, src.y + (cut - y), src.w, y + src.h - cut}, x, cut, opaque, tint);
        return;
    }
    CopyPixels(art, src, x, y, opaque, tint);
}

void Painter::CopyPixels(const PixelArt& art, const PixelRect& src, int x, int y, bool opaque, Color tint) {
    const SDL_Color c = ToSdl(tint);
    const bool blend = !(opaque && c.a == 255);
    const auto w = static_cast<float>(art.width), h = static_cast<float>(art.height);
    const float u0 = static_cast<float>(src.x) / w, u1 = static_cast<float>(src.x + src.w) / w;
    const float v0 = static_cast<float>(src.y) / h, v1 = static_cast<float>(src.y + src.h) / h;
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = x0 + static_cast<float>(src.w), y1 = y0 + static_cast<float>(src.h);
    const SDL_Vertex v[4] = {{{x0, y0}, c, {u0, v0}}, {{x1, y0}, c, {u1, v0}}, {{x1, y1}, c, {u1, v1}}, {{x0, y1}, c, {u0, v1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    Queue(art.texture, blend, true, v, idx);
}

Painter::CachedTexture* Painter::ShapeTexture(std::string_view kind, int size, const char* svg, int w, int h) {
    const std::string& key = KeyOf(kind, {}, size, size);
    if (const auto it = m_Textures.find(key); it != m_Textures.end()) {
        it->second.lastUsedFrame = m_Frame;
        return &it->second;
    }
    return Store(key, RasteriseSvg(svg, w, h), m_Atlas.get());
}

std::string& Painter::KeyOf(std::string_view kind, std::string_view file, int w, int h) {
    char number[16];
    m_Key.assign(kind);
    m_Key += file;
    m_Key += ':';
    m_Key.append(number, std::to_chars(number, number + sizeof number, w).ptr);
    m_Key += 'x';
    m_Key.append(number, std::to_chars(number, number + sizeof number, h).ptr);
    return m_Key;
}

Painter::CachedTexture* Painter::TextTexture(const TextBlock& block, float pixelScale) {
    std::string& key = m_Key;
    key.assign("text:");
    // The figures as printf's %.Nf writes them, without its cost (a race's texts ask every frame).
    char buf[48];
    auto put = [&](float v, int digits, char after) {
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, digits);
        *r.ptr = after;
        key.append(buf, r.ptr + 1);
    };
    put(pixelScale, 3, '|');
    key += std::to_string(static_cast<int>(block.align));
    key += '|';
    put(block.wrapWidth, 2, '|');
    put(block.lineSpacing, 2, '|');
    put(block.outlineWidth, 2, '|');
    for (const float v : {block.outlineColor.r, block.outlineColor.g, block.outlineColor.b}) put(v, 3, ',');
    put(block.outlineColor.a, 3, '|');
    put(block.shadowOffset.x, 2, ',');
    put(block.shadowOffset.y, 2, '|');
    for (const float v : {block.shadowColor.r, block.shadowColor.g, block.shadowColor.b}) put(v, 3, ',');
    put(block.shadowColor.a, 3, '|');
    for (const TextRun& r : block.runs) {
        key += '\x1f';
        put(r.size, 2, ',');
        key += r.bold ? "1," : "0,";
        for (const float v : {r.color.r, r.color.g, r.color.b}) put(v, 3, ',');
        put(r.color.a, 3, ':');
        key += r.text;
    }
    // New text gets a texture of its own: a race clock is new text every frame, and writing into
    // a page the frame draws from makes a GPU wait or copy the page. Text that has been drawn for
    // a while (a label, a name tag) is rasterised once more onto a page.
    TextureAtlas* atlas = nullptr;
    if (const auto it = m_Textures.find(key); it != m_Textures.end()) {
        CachedTexture& tex = it->second;
        tex.lastUsedFrame = m_Frame;
        if (!m_Atlas || tex.atlas || m_Frame < tex.madeFrame + kTextPackFrames || !Packs(*m_Atlas, tex.width, tex.height))
            return &tex;
        atlas = m_Atlas.get();
    }
    const Text::Raster raster = Text::Rasterise(block, pixelScale);
    CachedTexture* tex = Store(key, raster.surface, atlas);
    if (tex) {
        tex->keepFrames = kTextKeepFrames;
        tex->padPx = raster.padPx;
    }
    return tex;
}

void Painter::DrawTexture(CachedTexture& tex, const Affine2& m, Rect local, Color tint, Rect uv) {
    if (local.w <= 0.0f || local.h <= 0.0f || uv.w <= 0.0f || uv.h <= 0.0f) return;
    float u0 = tex.u0 + uv.x * tex.du, u1 = tex.u0 + (uv.x + uv.w) * tex.du;
    float vTop = tex.v0 + (1.0f - uv.y - uv.h) * tex.dv, vBottom = tex.v0 + (1.0f - uv.y) * tex.dv;
    Vec2 tl = m.Apply({local.x, local.YMax()}), tr = m.Apply({local.XMax(), local.YMax()});
    Vec2 br = m.Apply({local.XMax(), local.y}), bl = m.Apply({local.x, local.y});
    // Upright and drawn at its own size (text, pixel-exact art): land on whole pixels and
    // copy texels unfiltered, which keeps it crisp and is the cheapest fill there is.
    const float srcW = uv.w * tex.width, srcH = uv.h * tex.height;
    const bool upright = std::abs(m.b) < 1e-4f && std::abs(m.c) < 1e-4f && m.a > 0.0f && m.d < 0.0f;
    const bool wholeTexels = std::abs(srcW - std::round(srcW)) < 1e-3f && std::abs(srcH - std::round(srcH)) < 1e-3f;
    bool nearest = false;
    if (upright && wholeTexels && std::abs(tr.x - tl.x - srcW) < 0.5f && std::abs(bl.y - tl.y - srcH) < 0.5f) {
        const float x0 = std::round(tl.x), y0 = std::round(tl.y);
        const float x1 = x0 + std::round(srcW), y1 = y0 + std::round(srcH);
        tl = {x0, y0};
        tr = {x1, y0};
        br = {x1, y1};
        bl = {x0, y1};
        nearest = true;
        // On a page, the filter of the page's other draws gives the same texels when every pixel
        // centre meets a texel centre: nudged 1/1024 texel inwards, rounding never tips a weight
        // (8 bits on a GPU, ours too) to the neighbour, and the batch stays whole.
        if (tex.atlas) {
            const float nudge = tex.du / static_cast<float>(tex.width) / 1024.0f;
            u0 += nudge;
            u1 += nudge;
            vTop += nudge;
            vBottom += nudge;
            nearest = false;
        }
    }
    const SDL_Color c = ToSdl(tint);
    const SDL_Vertex v[4] = {{{tl.x, tl.y}, c, {u0, vTop}}, {{tr.x, tr.y}, c, {u1, vTop}},
                             {{br.x, br.y}, c, {u1, vBottom}}, {{bl.x, bl.y}, c, {u0, vBottom}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    // Blending an opaque source gives the same pixels as copying it, and what is on a page is
    // small: blended, it stays in its page's batch.
    Queue(tex.texture, tex.atlas || !(tex.opaque && c.a == 255), nearest, v, idx);
}

void Painter::SetClip(const Rect* r) {
    SDL_Rect clip{0, 0, -1, -1};  // w < 0: none
    if (r) {
        const int x0 = static_cast<int>(std::floor(r->x)), y0 = static_cast<int>(std::floor(r->y));
        const int x1 = static_cast<int>(std::ceil(r->XMax())), y1 = static_cast<int>(std::ceil(r->YMax()));
        clip = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    // The UI sets the clip before every graphic; only a real change may break a batch.
    if (clip.x == m_Clip.x && clip.y == m_Clip.y && clip.w == m_Clip.w && clip.h == m_Clip.h) return;
    Flush();
    m_Clip = {clip.x, clip.y, clip.w, clip.h};
    m_Backend.SetClip(clip.x, clip.y, clip.w, clip.h);
}

void Painter::FillRect(const Affine2& m, Rect r, Color color) {
    if (color.a <= 0.0f || r.w <= 0.0f || r.h <= 0.0f) return;
    const ColoredVertex v[4] = {{{r.x, r.y}, color}, {{r.XMax(), r.y}, color}, {{r.XMax(), r.YMax()}, color},
                                {{r.x, r.YMax()}, color}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(m, v, idx);
}

void Painter::FillRoundedRect(const Affine2& m, Rect r, float radius, Color color) {
    if (color.a <= 0.0f || r.w <= 0.0f || r.h <= 0.0f) return;
    const float pxPerUnit = std::min(m.ScaleX(), m.ScaleY());
    radius = std::min({radius, r.w * 0.5f, r.h * 0.5f});
    const int rpx = static_cast<int>(std::lround(radius * pxPerUnit));
    if (rpx < 1) return FillRect(m, r, color);
    // Nine slices of one small rounded square: a bar growing every frame (a distance meter)
    // reuses the same texture.
    const int side = std::min(2 * rpx + 2, kMaxTextureSide);
    char svg[256];
    std::snprintf(svg, sizeof svg,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">"
                  "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" rx=\"%d\" fill=\"#ffffff\"/></svg>",
                  side, side, side, side, side, side, rpx);
    CachedTexture* tex = ShapeTexture("round:", rpx, svg, side, side);
    if (!tex) return;
    const float rl = rpx / pxPerUnit;  // the corner in local units
    const float xs[4] = {r.x, r.x + rl, r.XMax() - rl, r.XMax()};
    const float ys[4] = {r.YMax(), r.YMax() - rl, r.y + rl, r.y};  // top row first, like the texture
    const float cut = static_cast<float>(rpx) / side;
    const float cuts[4] = {0.0f, cut, 1.0f - cut, 1.0f};
    const SDL_Color c = ToSdl(color);
    SDL_Vertex v[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = m.Apply({xs[i], ys[j]});
            v[j * 4 + i] = {{p.x, p.y}, c, {tex->u0 + cuts[i] * tex->du, tex->v0 + cuts[j] * tex->dv}};
        }
    // Upright: put every slice edge on a whole pixel. At a fractional scale the edges otherwise
    // fall between pixels, and the slices' filtered edges show as faint lines.
    const bool upright = std::abs(m.b) < 1e-4f && std::abs(m.c) < 1e-4f && m.a != 0.0f && m.d != 0.0f;
    if (upright) {
        auto snap = [](float from, float to, float corner, float out[4]) {
            const float a = std::round(from), b = std::round(to);
            const float dir = b >= a ? 1.0f : -1.0f;
            const float inner = std::min(std::round(corner), std::floor(std::abs(b - a) * 0.5f));
            out[0] = a;
            out[1] = a + dir * inner;
            out[2] = b - dir * inner;
            out[3] = b;
        };
        float sx[4], sy[4];
        snap(v[0].position.x, v[3].position.x, rl * std::abs(m.a), sx);
        snap(v[0].position.y, v[12].position.y, rl * std::abs(m.d), sy);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) v[j * 4 + i].position = {sx[i], sy[j]};
    }
    int idx[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int a = j * 4 + i;
            for (int k : {a, a + 1, a + 5, a, a + 5, a + 4}) idx[n++] = k;
        }
    Queue(tex->texture, true, false, std::span<const SDL_Vertex>(v, 16), std::span<const int>(idx, n));
}

void Painter::FillCircle(const Affine2& m, Vec2 center, float radius, Color color) {
    if (color.a <= 0.0f || radius <= 0.0f) return;
    const float px = 2.0f * radius * std::max(m.ScaleX(), m.ScaleY());
    // Tiny dots (rain, sparks) read fine as squares and save texture work.
    if (px < 2.5f) return FillRect(m, {center.x - radius, center.y - radius, 2 * radius, 2 * radius}, color);
    const int side = std::clamp(static_cast<int>(std::exp2(std::ceil(std::log2(px)))), 4, 512);
    char svg[200];
    std::snprintf(svg, sizeof svg,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">"
                  "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"#ffffff\"/></svg>",
                  side, side, side, side, side * 0.5f, side * 0.5f, side * 0.5f);
    if (CachedTexture* tex = ShapeTexture("circle:", side, svg, side, side))
        DrawTexture(*tex, m, {center.x - radius, center.y - radius, 2 * radius, 2 * radius}, color, {0, 0, 1, 1});
}

void Painter::DrawSprite(const Sprite& sprite, const Affine2& m, Rect local, Color tint, Rect uv) {
    if (tint.a <= 0.0f || sprite.widthPx <= 0 || sprite.heightPx <= 0) return;
    const float scale = std::max(std::abs(local.w) * m.ScaleX() / (sprite.widthPx * std::max(uv.w, 1e-3f)),
                                 std::abs(local.h) * m.ScaleY() / (sprite.heightPx * std::max(uv.h, 1e-3f)));
    int exactW = 0, exactH = 0;
    const bool upright = std::abs(m.b) < 1e-4f && std::abs(m.c) < 1e-4f && m.a > 0.0f && m.d < 0.0f && local.w > 0.0f && local.h > 0.0f;
    if (upright) {
        const float fullW = local.w * m.a / std::max(uv.w, 1e-3f), fullH = local.h * -m.d / std::max(uv.h, 1e-3f);
        // Rounded: the copy lands on whole pixels, less than half a pixel off the exact size.
        exactW = static_cast<int>(std::lround(fullW));
        exactH = static_cast<int>(std::lround(fullH));
    }
    if (CachedTexture* tex = SpriteTexture(sprite, scale, exactW, exactH)) DrawTexture(*tex, m, local, tint, uv);
}

void Painter::DrawTriangles(const Affine2& m, std::span<const ColoredVertex> vertices, std::span<const int> indices,
                            Color tint) {
    if (vertices.empty()) return;
    m_Scratch.clear();
    bool opaque = true;  // the ground's mesh: solid colours need no blending
    for (const ColoredVertex& v : vertices) {
        const Vec2 p = m.Apply(v.position);
        const Color c{v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a};
        const SDL_Color sc = ToSdl(c);
        opaque = opaque && sc.a == 255;
        m_Scratch.push_back({{p.x, p.y}, sc, {0.0f, 0.0f}});
    }
    Queue(nullptr, !opaque, false, m_Scratch, indices);
}

void Painter::DrawPolyline(const Affine2& m, std::span<const Vec2> points, float width, Color color, bool loop) {
    if (points.size() < 2 || width <= 0.0f || color.a <= 0.0f) return;
    std::vector<ColoredVertex>& verts = m_LineVertices;
    std::vector<int>& idx = m_LineIndices;
    verts.clear();
    idx.clear();
    const float half = width * 0.5f;
    const std::size_t segments = loop ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % points.size()];
        const Vec2 d = b - a;
        const float len = d.Length();
        if (len <= 0.0f) continue;
        const Vec2 n{-d.y / len * half, d.x / len * half};
        const int base = static_cast<int>(verts.size());
        verts.insert(verts.end(), {{a + n, color}, {b + n, color}, {b - n, color}, {a - n, color}});
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    DrawTriangles(m, verts, idx);
    // Round joins hide the notches between segments.
    const std::size_t first = loop ? 0 : 1, last = loop ? points.size() : points.size() - 1;
    for (std::size_t i = first; i < last; ++i) FillCircle(m, points[i], half, color);
}

void Painter::DrawText(const TextBlock& block, const Affine2& m, Rect local, HAlign h, VAlign v) {
    const float scale = m.ScaleY();
    if (scale <= 0.0f || block.runs.empty()) return;
    CachedTexture* tex = TextTexture(block, scale);
    if (!tex) return;
    // The texture is the text box plus padding for outline and shadow on every side.
    const float pad = tex->padPx / scale;
    const float boxW = tex->width / scale - 2 * pad, boxH = tex->height / scale - 2 * pad;
    float x = local.x, y = local.y;
    switch (h) {
        case HAlign::Left: x = local.x; break;
        case HAlign::Center: x = local.x + (local.w - boxW) * 0.5f; break;
        case HAlign::Right: x = local.XMax() - boxW; break;
    }
    switch (v) {
        case VAlign::Top: y = local.YMax() - boxH; break;
        case VAlign::Middle: y = local.y + (local.h - boxH) * 0.5f; break;
        case VAlign::Bottom: y = local.y; break;
    }
    DrawTexture(*tex, m, {x - pad, y - pad, boxW + 2 * pad, boxH + 2 * pad}, Color::White(), {0, 0, 1, 1});
}

}  // namespace eng
