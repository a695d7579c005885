#include "engine/render/SoftBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

// The canvas's texture: converted to 0xAARRGGBB once, at creation, or blank to be written in
// parts. Blank ones are calloc'd: the memory an atlas page never uses is never touched.
struct SoftTexture {
    soft::Texture view;
    SDL_Surface* pixels = nullptr;
    std::uint32_t* blank = nullptr;
};

SoftTexture* Own(DrawBackend::Texture* t) { return reinterpret_cast<SoftTexture*>(t); }

void Free(DrawBackend::Texture* t) {
    SDL_FreeSurface(Own(t)->pixels);
    std::free(Own(t)->blank);
    delete Own(t);
}

// Bands per drawing thread: enough that a thread done with cheap sky rows takes more work while
// another is still in the ground.
constexpr int kBandsPerThread = 4;
constexpr int kMinBandRows = 32;
// Below this many pixels a frame (a test's, a thumbnail) costs less than waking the workers.
constexpr long kPixelsForWorkers = 320L * 240L;

}  // namespace

SoftBackend::SoftBackend(int threads) {
    for (int i = 1; i < std::max(1, threads); ++i) m_Workers.emplace_back([this] { Work(); });
}

SoftBackend::~SoftBackend() {
    {
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    for (std::thread& t : m_Workers) t.join();
    m_Commands.clear();  // nothing is drawn any more, only let go of
    Finish();
}

void SoftBackend::SetTarget(SDL_Surface* target) {
    m_Target = target;
    m_Image = {};
    if (!target || target->format->BytesPerPixel != 4) return;
    m_Image = {static_cast<std::uint32_t*>(target->pixels), target->w, target->h, target->pitch / 4};
}

DrawBackend::Texture* SoftBackend::CreateTexture(SDL_Surface& surface) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return nullptr;
    auto* t = new SoftTexture{{static_cast<const std::uint32_t*>(argb->pixels), argb->w, argb->h, argb->pitch / 4}, argb};
    return reinterpret_cast<Texture*>(t);
}

DrawBackend::Texture* SoftBackend::CreateTexture(int width, int height) {
    if (width <= 0 || height <= 0 || width > MaxTextureSide() || height > MaxTextureSide()) {
        SDL_SetError("a %dx%d texture", width, height);
        return nullptr;
    }
    auto* pixels = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 4));
    if (!pixels) {
        SDL_OutOfMemory();
        return nullptr;
    }
    return reinterpret_cast<Texture*>(new SoftTexture{{pixels, width, height, width}, nullptr, pixels});
}

bool SoftBackend::UpdateTexture(Texture* texture, int x, int y, SDL_Surface& argb) {
    SoftTexture* t = Own(texture);
    if (!t || !t->blank || argb.format->format != SDL_PIXELFORMAT_ARGB8888 || x < 0 || y < 0 || x + argb.w > t->view.width ||
        y + argb.h > t->view.height) {
        SDL_SetError("cannot write %dx%d texels at (%d, %d) of that texture", argb.w, argb.h, x, y);
        return false;
    }
    for (int row = 0; row < argb.h; ++row)
        std::memcpy(t->blank + static_cast<std::ptrdiff_t>(y + row) * t->view.pitch + x,
                    static_cast<const std::uint8_t*>(argb.pixels) + static_cast<std::ptrdiff_t>(row) * argb.pitch,
                    static_cast<std::size_t>(argb.w) * 4);
    return true;
}

int SoftBackend::MaxTextureSide() { return 1 << 14; }

void SoftBackend::DestroyTexture(Texture* texture) {
    if (texture) m_Doomed.push_back(texture);
    if (m_Commands.empty()) Finish();
}

bool SoftBackend::OutputSize(int& width, int& height) {
    if (!m_Target) return false;
    width = m_Target->w;
    height = m_Target->h;
    return true;
}

void SoftBackend::Clear(std::uint32_t argb) {
    Command c;
    c.clear = true;
    c.argb = argb;
    c.clip = m_Clip;
    m_Commands.push_back(c);
}

void SoftBackend::SetClip(int x, int y, int width, int height) {
    if (width < 0) m_Clip = {0, 0, 1 << 30, 1 << 30};
    else m_Clip = {x, y, x + std::max(0, width), y + std::max(0, height)};
}

void SoftBackend::Draw(Texture* texture, bool blend, bool nearest, std::span<const SDL_Vertex> vertices,
                      std::span<const int> indices) {
    if (vertices.empty()) return;
    Command c;
    c.texture = texture ? &Own(texture)->view : nullptr;
    c.blend = blend;
    c.nearest = nearest;
    c.clip = m_Clip;
    // The rows the vertices reach (a pixel more each way for snapping), so that a band skips the
    // draws that miss it without looking at their triangles. NaN keeps the whole clip.
    float top = vertices[0].position.y, bottom = top;
    for (const SDL_Vertex& v : vertices) {
        top = std::min(top, v.position.y);
        bottom = std::max(bottom, v.position.y);
    }
    if (top > -1e9f && bottom < 1e9f) {
        c.clip.y0 = std::max(c.clip.y0, static_cast<int>(std::floor(top)) - 1);
        c.clip.y1 = std::min(c.clip.y1, static_cast<int>(std::ceil(bottom)) + 1);
    }
    c.firstVertex = static_cast<std::uint32_t>(m_Vertices.size());
    c.vertexCount = static_cast<std::uint32_t>(vertices.size());
    c.firstIndex = static_cast<std::uint32_t>(m_Indices.size());
    c.indexCount = static_cast<std::uint32_t>(indices.size());
    m_Vertices.insert(m_Vertices.end(), vertices.begin(), vertices.end());
    m_Indices.insert(m_Indices.end(), indices.begin(), indices.end());
    m_Commands.push_back(c);
}

void SoftBackend::Finish() {
    if (!m_Commands.empty() && m_Image.pixels) DrawBands();
    m_Commands.clear();
    m_Vertices.clear();
    m_Indices.clear();
    for (Texture* t : m_Doomed) Free(t);
    m_Doomed.clear();
}

void SoftBackend::DrawBands() {
    const bool small = static_cast<long>(m_Image.width) * m_Image.height < kPixelsForWorkers;
    const int threads = small ? 1 : static_cast<int>(m_Workers.size()) + 1;
    m_Bands = std::clamp(m_Image.height / kMinBandRows, 1, threads * kBandsPerThread);
    m_BandRows = (m_Image.height + m_Bands - 1) / m_Bands;
    m_BandsDone = 0;
    m_NextBand = 0;
    if (threads > 1) {
        {
            std::lock_guard lock(m_Mutex);
            ++m_Generation;
        }
        m_Wake.notify_all();
    }
    TakeBands();
    if (threads > 1) {
        std::unique_lock lock(m_Mutex);
        m_AllDone.wait(lock, [this] { return m_BandsDone.load() == m_Bands; });
    }
}

void SoftBackend::DrawBand(int band) {
    const int y0 = band * m_BandRows, y1 = std::min(m_Image.height, y0 + m_BandRows);
    for (const Command& c : m_Commands) {
        const soft::Clip clip{c.clip.x0, std::max(c.clip.y0, y0), c.clip.x1, std::min(c.clip.y1, y1)};
        if (clip.Empty()) continue;
        if (c.clear) {
            soft::Fill(m_Image, clip, c.argb);
            continue;
        }
        const std::span<const SDL_Vertex> vertices(m_Vertices.data() + c.firstVertex, c.vertexCount);
        const std::span<const int> indices(m_Indices.data() + c.firstIndex, c.indexCount);
        soft::DrawTriangles(m_Image, clip, {c.texture, c.blend, c.nearest}, vertices, indices);
    }
}

void SoftBackend::Work() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_Mutex);
            m_Wake.wait(lock, [&] { return m_Quit || m_Generation != seen; });
            if (m_Quit) return;
            seen = m_Generation;
        }
        TakeBands();
    }
}

void SoftBackend::TakeBands() {
    for (int band; (band = m_NextBand.fetch_add(1)) < m_Bands;) {
        DrawBand(band);
        if (++m_BandsDone == m_Bands) {
            std::lock_guard lock(m_Mutex);
            m_AllDone.notify_one();
        }
    }
}

}  // namespace eng
