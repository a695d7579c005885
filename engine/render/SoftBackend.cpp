#include "engine/render/SoftBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace eng {
namespace {

// The canvas's texture: converted to 0xAARRGGBB once, at creation, or blank to be written in
// parts. Blank ones are calloc'd: the memory an atlas page never uses is never touched.
struct SoftTexture {
    soft::Texture view;
    SDL_Surface* pixels = nullptr;
    std::uint32_t* blank = nullptr;
    std::uint64_t serial = 0;  // new with every texture and every write into one: what frames compare
};

std::atomic<std::uint64_t> g_NextSerial{1};

SoftTexture* Own(DrawBackend::Texture* t) { return reinterpret_cast<SoftTexture*>(t); }

void Free(DrawBackend::Texture* t) {
    SDL_FreeSurface(Own(t)->pixels);
    std::free(Own(t)->blank);
    delete Own(t);
}

// Pieces per drawing thread: enough that a thread done with cheap sky rows takes more work while
// another is still in the ground.
constexpr int kPiecesPerThread = 4;
// Tiles: small enough to keep a still HUD's pixels around a moving needle, big enough that a
// frame's draws are sorted into them cheaply. A tile's rows stay in the cache while it is drawn.
constexpr int kTileW = 64;
constexpr int kTileH = SoftBackend::kTileRows;
// Below this many pixels to draw (a test's frame, a frame that barely changed) waking the
// workers costs more than it saves.
constexpr long kPixelsForWorkers = 320L * 240L;
// A paced frame is drawn on one thread while its drawing took at most this share of the period:
// the simulation and the draw lists fit beside it with room for a slower frame.
constexpr double kAloneShareOfPeriod = 0.4;
// Pieces are taken from one word: the frame's serial, its piece count and the next piece (20
// bits each), so that a thread still leaving one frame never takes a piece of the next by the old
// frame's count, or the same piece twice.
constexpr int kPieceBits = 20;
constexpr std::uint64_t kPieceMask = (std::uint64_t{1} << kPieceBits) - 1;

// Order-dependent 64-bit mixing (a multiply and a shift a word), for what a tile was drawn from.
inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

std::uint64_t MixBytes(std::uint64_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = Mix(h, w);
    }
    std::uint64_t tail = size;
    for (; i < size; ++i) tail = (tail << 8) | p[i];
    return Mix(h, tail);
}

soft::Clip Intersect(const soft::Clip& a, const soft::Clip& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The pixels a set of points reaches (one more each way for snapping), so that a piece skips the
// draws that miss it without looking at their triangles. A NaN keeps the whole clip, and so do
// coordinates far off on an axis.
class Reach {
public:
    void Add(SDL_FPoint at) {
        m_Finite = m_Finite && at.x == at.x && at.y == at.y;
        if (!m_Any) {
            m_Left = m_Right = at.x;
            m_Top = m_Bottom = at.y;
            m_Any = true;
            return;
        }
        m_Left = std::min(m_Left, at.x);
        m_Right = std::max(m_Right, at.x);
        m_Top = std::min(m_Top, at.y);
        m_Bottom = std::max(m_Bottom, at.y);
    }
    soft::Clip Within(soft::Clip box) const {
        if (!m_Any || !m_Finite) return box;
        if (m_Top > -1e9f && m_Bottom < 1e9f) {
            box.y0 = std::max(box.y0, static_cast<int>(std::floor(m_Top)) - 1);
            box.y1 = std::min(box.y1, static_cast<int>(std::ceil(m_Bottom)) + 1);
        }
        if (m_Left > -1e9f && m_Right < 1e9f) {
            box.x0 = std::max(box.x0, static_cast<int>(std::floor(m_Left)) - 1);
            box.x1 = std::min(box.x1, static_cast<int>(std::ceil(m_Right)) + 1);
        }
        return box;
    }

private:
    float m_Left = 0.0f, m_Right = 0.0f, m_Top = 0.0f, m_Bottom = 0.0f;
    bool m_Any = false, m_Finite = true;
};

}  // namespace

SoftBackend::SoftBackend(int threads) {
    // The caller counts as one thread, so 4 starts 3 workers and 1 or less starts none. They start
    // in the body because Work uses the mutex and condition variable, which are declared after
    // m_Workers.
    for (int i = 1; i < std::max(1, threads); ++i) m_Workers.emplace_back([this] { Work(); });
}

SoftBackend::~SoftBackend() {
    WaitDrawn();
    {
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    for (std::thread& t : m_Workers) t.join();
    m_Rec.commands.clear();  // nothing is drawn any more, only let go of
    Finish();
}

void SoftBackend::Frame::Clear() {
    commands.clear();
    vertices.clear();
    indices.clear();
    for (Texture* t : doomed) Free(t);
    doomed.clear();
}

void SoftBackend::SetTarget(SDL_Surface* target) {
    soft::Image image;
    if (target && target->format->BytesPerPixel == 4)
        image = {static_cast<std::uint32_t*>(target->pixels), target->w, target->h, target->pitch / 4};
    if (target == m_Target && image.pixels == m_Image.pixels && image.width == m_Image.width &&
        image.height == m_Image.height && image.pitch == m_Image.pitch)
        return;
    WaitDrawn();  // the frame in the background draws into the old target
    m_Target = target;
    m_Image = image;
}

DrawBackend::Texture* SoftBackend::CreateTexture(SDL_Surface& surface) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return nullptr;
    auto* t = new SoftTexture{{static_cast<const std::uint32_t*>(argb->pixels), argb->w, argb->h, argb->pitch / 4}, argb,
                              nullptr, g_NextSerial++};
    soft::FindCover(t->view);
    return reinterpret_cast<Texture*>(t);
}

DrawBackend::Texture* SoftBackend::AdoptTexture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    const Uint32 format = surface->format->format;
    // Rasters come as RGBA bytes (ABGR8888) or already as ARGB8888: swapping red and blue in
    // place gives the texture without a second copy of the pixels.
    if ((format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_ABGR8888) || SDL_MUSTLOCK(surface) ||
        surface->pitch % 4 != 0) {
        Texture* t = CreateTexture(*surface);
        SDL_FreeSurface(surface);
        return t;
    }
    if (format == SDL_PIXELFORMAT_ABGR8888)
        for (int y = 0; y < surface->h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                const std::uint32_t p = row[x];
                row[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
            }
        }
    auto* t = new SoftTexture{{static_cast<const std::uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4},
                              surface, nullptr, g_NextSerial++};
    soft::FindCover(t->view);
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
    return reinterpret_cast<Texture*>(new SoftTexture{{pixels, width, height, width}, nullptr, pixels, g_NextSerial++});
}

bool SoftBackend::UpdateTexture(Texture* texture, int x, int y, SDL_Surface& argb) {
    WaitDrawn();  // the frame in the background may read these texels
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
    t->serial = g_NextSerial++;
    return true;
}

int SoftBackend::MaxTextureSide() { return 1 << 14; }

void SoftBackend::DestroyTexture(Texture* texture) {
    if (texture) m_Rec.doomed.push_back(texture);
    if (m_Rec.commands.empty()) {
        WaitDrawn();
        m_Rec.Clear();
    }
}

bool SoftBackend::OutputSize(int& width, int& height) {
    if (!m_Target) return false;
    width = m_Target->w;
    height = m_Target->h;
    return true;
}

void SoftBackend::KeepUnchangedTiles(bool keep) {
    m_KeepTiles = keep;
    m_Kept = false;
}

void SoftBackend::Clear(std::uint32_t argb) {
    Command c;
    c.clear = true;
    c.argb = argb;
    c.clip = m_Clip;
    c.box = m_Clip;
    m_Rec.commands.push_back(c);
    m_Prepared = false;
}

void SoftBackend::SetClip(int x, int y, int width, int height) {
    // A negative width lifts the clip; the rasteriser then cuts to the target's own bounds.
    // Otherwise (10, 20, 100, 50) becomes columns 10..109 and rows 20..69.
    if (width < 0) m_Clip = {0, 0, 1 << 30, 1 << 30};
    else m_Clip = {x, y, x + std::max(0, width), y + std::max(0, height)};
}

void SoftBackend::Draw(Texture* texture, bool blend, bool nearest, std::span<const SDL_Vertex> vertices,
                      std::span<const int> indices) {
    if (vertices.empty()) return;
    Command c;
    c.texture = texture ? &Own(texture)->view : nullptr;
    c.textureSerial = texture ? Own(texture)->serial : 0;
    c.blend = blend;
    c.nearest = nearest;
    c.clip = m_Clip;
    Reach reach;
    for (const SDL_Vertex& v : vertices) reach.Add(v.position);
    c.box = reach.Within(m_Clip);
    c.firstVertex = static_cast<std::uint32_t>(m_Rec.vertices.size());
    c.vertexCount = static_cast<std::uint32_t>(vertices.size());
    c.firstIndex = static_cast<std::uint32_t>(m_Rec.indices.size());
    c.indexCount = static_cast<std::uint32_t>(indices.size());
    m_Rec.vertices.insert(m_Rec.vertices.end(), vertices.begin(), vertices.end());
    m_Rec.indices.insert(m_Rec.indices.end(), indices.begin(), indices.end());
    m_Rec.commands.push_back(c);
    m_Prepared = false;
}

void SoftBackend::Prepare() {
    if (m_Prepared || m_Rec.commands.empty() || !m_Image.pixels) return;
    SplitBigCommands();
    HashFrame();
    m_Prepared = true;
}

void SoftBackend::Finish() {
    const bool draws = !m_Rec.commands.empty() && m_Image.pixels;
    // What reads only the recorded frame is done while the last one may still be drawing.
    Prepare();
    m_Prepared = false;
    WaitDrawn();
    if (!draws) {
        m_Rec.Clear();
        return;
    }
    const bool alone = m_FramePeriod > 0.0 && m_LastWorkSec < kAloneShareOfPeriod * m_FramePeriod;
    m_Threads = alone ? 1 : static_cast<int>(m_Workers.size()) + 1;
    CutPieces();
    std::swap(m_Rec, m_Drawn);
    m_Rec.Clear();  // the frame drawn before this one, long done
    StartPieces();
}

void SoftBackend::SplitBigCommands() {
    // A batch of thousands of triangles (the ground) reaches every piece of the frame by its box;
    // in runs of its primitives, each with the box it reaches, a piece passes over the runs that
    // miss it. The runs are the batch's primitives in its order, so they draw the same pixels.
    constexpr std::uint32_t kBigIndices = 600;
    constexpr std::size_t kPrimitivesPerRun = 48;
    std::vector<Command>& commands = m_Rec.commands;
    if (std::none_of(commands.begin(), commands.end(), [](const Command& c) { return !c.clear && c.indexCount > kBigIndices; }))
        return;
    m_Split.clear();
    for (const Command& c : commands) {
        if (c.clear || c.indexCount <= kBigIndices) {
            m_Split.push_back(c);
            continue;
        }
        soft::Primitives({m_Rec.vertices.data() + c.firstVertex, c.vertexCount},
                         {m_Rec.indices.data() + c.firstIndex, c.indexCount}, m_Primitives);
        std::uint32_t from = 0;
        for (std::size_t first = 0; first < m_Primitives.size(); first += kPrimitivesPerRun) {
            const std::size_t end = std::min(first + kPrimitivesPerRun, m_Primitives.size());
            Reach reach;
            for (std::size_t p = first; p < end; ++p)
                for (int k = 0; k < m_Primitives[p].count; ++k) reach.Add(m_Primitives[p].v[k]->position);
            Command run = c;
            run.firstIndex = c.firstIndex + from;
            run.indexCount = m_Primitives[end - 1].end - from;
            run.box = reach.Within(c.clip);  // as Draw bounds a whole batch
            m_Split.push_back(run);
            from = m_Primitives[end - 1].end;
        }
    }
    std::swap(commands, m_Split);
}

std::uint64_t SoftBackend::StateOf(const Command& c) {
    std::uint64_t h = Mix(0x5851F42D4C957F2Dull, (std::uint64_t{c.clear} << 2) | (std::uint64_t{c.blend} << 1) | c.nearest);
    h = Mix(h, c.argb);
    h = Mix(h, c.textureSerial);
    h = Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.clip.x0)) << 32) | static_cast<std::uint32_t>(c.clip.y0));
    return Mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.clip.x1)) << 32) | static_cast<std::uint32_t>(c.clip.y1));
}

void SoftBackend::HashTiles(int tilesX) {
    const soft::Clip all{0, 0, m_Image.width, m_Image.height};
    auto into = [&](const soft::Clip& box, std::uint64_t h) {
        for (int ty = box.y0 / kTileH; ty <= (box.y1 - 1) / kTileH; ++ty) {
            std::uint64_t* row = m_TileHashes.data() + static_cast<std::ptrdiff_t>(ty) * tilesX;
            for (int tx = box.x0 / kTileW; tx <= (box.x1 - 1) / kTileW; ++tx) row[tx] = Mix(row[tx], h);
        }
    };
    for (const Command& c : m_Rec.commands) {
        if (Intersect(c.box, all).Empty()) continue;
        const std::uint64_t state = StateOf(c);
        const soft::Clip clip = Intersect(c.clip, all);
        if (c.clear) {
            into(clip, state);
            continue;
        }
        // Primitive by primitive, into the tiles each may reach: a batch that changes in one
        // place (the sky cut where the ground begins) leaves the rest of its tiles alone.
        soft::Primitives({m_Rec.vertices.data() + c.firstVertex, c.vertexCount},
                         {m_Rec.indices.data() + c.firstIndex, c.indexCount}, m_Primitives);
        for (const soft::Primitive& p : m_Primitives) {
            std::uint64_t h = state;
            float left = p.v[0]->position.x, right = left, top = p.v[0]->position.y, bottom = top;
            for (int k = 0; k < p.count; ++k) {
                const SDL_FPoint at = p.v[k]->position;
                h = MixBytes(h, p.v[k], sizeof(SDL_Vertex));
                left = std::min(left, at.x);
                right = std::max(right, at.x);
                top = std::min(top, at.y);
                bottom = std::max(bottom, at.y);
            }
            soft::Clip box = clip;
            // NaN fails every comparison and keeps the whole clip, as do coordinates far off.
            if (left > -1e9f && right < 1e9f && top > -1e9f && bottom < 1e9f)
                box = Intersect(box, {static_cast<int>(std::floor(left)) - 1, static_cast<int>(std::floor(top)) - 1,
                                      static_cast<int>(std::ceil(right)) + 1, static_cast<int>(std::ceil(bottom)) + 1});
            if (!box.Empty()) into(box, h);
        }
    }
}

void SoftBackend::HashFrame() {
    const int width = m_Image.width, height = m_Image.height;
    const int tilesX = (width + kTileW - 1) / kTileW, tilesY = (height + kTileH - 1) / kTileH;
    // Only a frame that starts from a cleared target is the same wherever its draws are the same.
    const Command& first = m_Rec.commands.front();
    m_Whole = m_KeepTiles && first.clear && first.clip.x0 <= 0 && first.clip.y0 <= 0 && first.clip.x1 >= width &&
              first.clip.y1 >= height;
    if (!m_Whole) return;
    m_TileHashes.assign(static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY), 0);
    HashTiles(tilesX);
}

void SoftBackend::CutPieces() {
    const int width = m_Image.width, height = m_Image.height;
    const int tilesX = (width + kTileW - 1) / kTileW, tilesY = (height + kTileH - 1) / kTileH;
    const std::size_t tiles = static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY);
    auto holds = [&](const KeptTarget& k) {
        return k.valid && k.image.width == width && k.image.height == height && k.image.pitch == m_Image.pitch &&
               k.hashes.size() == tiles;
    };
    if (!m_Kept)
        for (KeptTarget* k : {&m_KeptTargets[0], &m_KeptTargets[1], &m_LastFrame}) k->valid = false;
    // The target's own last frame, or the slot of the target drawn into longest ago.
    int slot = 1 - m_LastTarget;
    for (int i = 0; i < 2; ++i)
        if (m_KeptTargets[i].image.pixels == m_Image.pixels) slot = i;
    KeptTarget& kept = m_KeptTargets[slot];
    m_Dirty.assign(tiles, 1);
    m_ChangedTiles.assign(tiles, 1);
    m_ChangedAll = !m_Whole || !holds(m_LastFrame);
    if (m_Whole) {
        if (holds(kept) && kept.image.pixels == m_Image.pixels)
            for (std::size_t t = 0; t < tiles; ++t) m_Dirty[t] = m_TileHashes[t] != kept.hashes[t];
        if (!m_ChangedAll)
            for (std::size_t t = 0; t < tiles; ++t) m_ChangedTiles[t] = m_TileHashes[t] != m_LastFrame.hashes[t];
        // Turns with another target: a tile that changed only in the frame before is that
        // frame's, which the other target holds; a copy is cheaper than drawing it again.
        if (!m_ChangedAll && m_LastFrame.image.pixels != m_Image.pixels)
            for (int ty = 0; ty < tilesY; ++ty)
                for (int tx = 0; tx < tilesX; ++tx) {
                    const std::size_t t = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX) + static_cast<std::size_t>(tx);
                    if (!m_Dirty[t] || m_ChangedTiles[t]) continue;
                    m_Dirty[t] = 0;
                    const int x0 = tx * kTileW, w = std::min(width, x0 + kTileW) - x0;
                    for (int y = ty * kTileH; y < std::min(height, (ty + 1) * kTileH); ++y)
                        std::memcpy(m_Image.pixels + static_cast<std::ptrdiff_t>(y) * m_Image.pitch + x0,
                                    m_LastFrame.image.pixels + static_cast<std::ptrdiff_t>(y) * m_LastFrame.image.pitch + x0,
                                    static_cast<std::size_t>(w) * 4);
                }
        m_LastFrame.hashes = m_TileHashes;
        std::swap(m_TileHashes, kept.hashes);
    }
    kept.valid = m_LastFrame.valid = m_Whole;
    kept.image = m_LastFrame.image = m_Image;
    m_LastTarget = slot;
    m_Kept = m_Whole;

    // Up to a share of the frame for each thread in a piece.
    const int rowsPerPiece = std::max(1, height / (m_Threads * kPiecesPerThread) / kTileH);
    const long dirtyTiles = Runs(m_Dirty, rowsPerPiece, m_Pieces);
    m_Redrawn = tiles ? static_cast<double>(dirtyTiles) / static_cast<double>(tiles) : 1.0;
    if (m_ChangedAll) m_ChangedParts = {{0, 0, width, height}};
    else Runs(m_ChangedTiles, tilesY, m_ChangedParts);
}

long SoftBackend::Runs(const std::vector<std::uint8_t>& marked, int rows, std::vector<soft::Clip>& parts) const {
    const int width = m_Image.width, height = m_Image.height;
    const int tilesX = (width + kTileW - 1) / kTileW, tilesY = (height + kTileH - 1) / kTileH;
    parts.clear();
    long count = 0;
    auto runsOf = [&](int ty, int from) {  // the next run at or after tile from, as [x0, x1)
        const std::uint8_t* d = marked.data() + static_cast<std::ptrdiff_t>(ty) * tilesX;
        while (from < tilesX && !d[from]) ++from;
        int to = from;
        while (to < tilesX && d[to]) ++to;
        return std::pair{from, to};
    };
    auto sameRuns = [&](int a, int b) {
        return std::equal(marked.begin() + static_cast<std::ptrdiff_t>(a) * tilesX,
                          marked.begin() + static_cast<std::ptrdiff_t>(a + 1) * tilesX,
                          marked.begin() + static_cast<std::ptrdiff_t>(b) * tilesX);
    };
    for (int ty = 0; ty < tilesY;) {
        int end = ty + 1;
        while (end < tilesY && end - ty < rows && sameRuns(ty, end)) ++end;
        for (auto [x0, x1] = runsOf(ty, 0); x0 < tilesX; std::tie(x0, x1) = runsOf(ty, x1)) {
            parts.push_back({x0 * kTileW, ty * kTileH, std::min(width, x1 * kTileW), std::min(height, end * kTileH)});
            count += static_cast<long>(x1 - x0) * (end - ty);
        }
        ty = end;
    }
    return count;
}

void SoftBackend::StartPieces() {
    long pixels = 0;
    for (const soft::Clip& p : m_Pieces) pixels += static_cast<long>(p.x1 - p.x0) * (p.y1 - p.y0);
    const int threads = pixels < kPixelsForWorkers ? 1 : m_Threads;
    m_ThreadsLastFrame = threads;
    m_WorkNs = 0;
    // A worker still leaving the last frame may take a piece at any moment: one of this frame only
    // once the word names it, and then each exactly once.
    const auto count = static_cast<std::uint64_t>(std::min<std::size_t>(m_Pieces.size(), kPieceMask));
    m_PieceCount = static_cast<int>(count);
    m_PiecesDone = 0;
    m_DrawingSerial = ++m_StartedSerial;
    m_Take = (m_StartedSerial << (2 * kPieceBits)) | (count << kPieceBits);
    m_InFlight = true;
    if (threads > 1) {
        {
            std::lock_guard lock(m_Mutex);
            ++m_Generation;
        }
        m_Wake.notify_all();
        if (m_Background) return;
    }
    WaitDrawn();
}

void SoftBackend::WaitDrawn() {
    if (!m_InFlight) return;
    TakePieces();
    {
        // Even unwoken, a worker still leaving the last frame may have taken a piece of this one.
        std::unique_lock lock(m_Mutex);
        m_AllDone.wait(lock, [this] { return m_PiecesDone.load() == m_PieceCount.load(); });
        m_DrawnSerial = m_StartedSerial;  // also a frame of no pieces
    }
    m_AllDone.notify_all();
    m_InFlight = false;
    m_LastWorkSec = static_cast<double>(m_WorkNs.load()) * 1e-9;
    for (Texture* t : m_Drawn.doomed) Free(t);
    m_Drawn.doomed.clear();
}

void SoftBackend::AwaitDrawn(std::uint64_t frame) {
    std::unique_lock lock(m_Mutex);
    m_AllDone.wait(lock, [&] { return m_DrawnSerial.load() >= frame; });
}

void SoftBackend::DrawPiece(int piece) {
    const soft::Clip window = Intersect(m_Pieces[static_cast<std::size_t>(piece)], {0, 0, m_Image.width, m_Image.height});
    // A piece that starts with a clear of all of it clears only what its draws do not cover.
    thread_local soft::PendingClear pending;
    bool first = true;
    for (const Command& c : m_Drawn.commands) {
        if (Intersect(c.box, window).Empty()) continue;
        if (c.clear) {
            const soft::Clip area = Intersect(c.clip, window);
            if (first && !pending.Active() && area.x0 == window.x0 && area.y0 == window.y0 && area.x1 == window.x1 &&
                area.y1 == window.y1) {
                pending.Begin(m_Image, window, c.argb);
            } else {
                if (pending.Active())
                    for (int y = area.y0; y < area.y1; ++y) pending.Written(y, area.x0, area.x1);
                soft::Fill(m_Image, area, c.argb);
            }
            first = false;
            continue;
        }
        first = false;
        const std::span<const SDL_Vertex> vertices(m_Drawn.vertices.data() + c.firstVertex, c.vertexCount);
        const std::span<const int> indices(m_Drawn.indices.data() + c.firstIndex, c.indexCount);
        soft::DrawTriangles(m_Image, c.clip, window, {c.texture, c.blend, c.nearest, pending.Active() ? &pending : nullptr},
                            vertices, indices);
    }
    pending.Finish();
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
        TakePieces();
    }
}

void SoftBackend::TakePieces() {
    for (std::uint64_t take = m_Take.load();;) {
        const auto piece = static_cast<int>(take & kPieceMask);
        const auto count = static_cast<int>((take >> kPieceBits) & kPieceMask);
        if (piece >= count) return;
        if (!m_Take.compare_exchange_weak(take, take + 1)) continue;  // taken meanwhile: take has the word now
        const auto start = std::chrono::steady_clock::now();
        DrawPiece(piece);
        m_WorkNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        if (++m_PiecesDone == count) {
            std::lock_guard lock(m_Mutex);
            m_DrawnSerial = m_DrawingSerial.load();  // the frame cannot change before its last piece is done
            m_AllDone.notify_all();  // the recording thread and a present may both wait
        }
        take = m_Take.load();
    }
}

}  // namespace eng
