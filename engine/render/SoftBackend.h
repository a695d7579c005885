#pragma once
// Drawing on the CPU by our own rasteriser (SoftRaster), into a 32-bit surface: a window's
// surface on a device without a GPU, or the offscreen frame of screenshots and tests.
//
// Draws are recorded through the frame; Finish draws them all, cutting the target into pieces
// that the calling thread and a few workers take in turn. Every piece gets every draw that may
// reach it, limited to the piece, so the pixels are the same however the frame is cut.
//
// A frame that begins by clearing the whole target is drawn only where it changed: the target
// is cut into tiles, and a tile whose draws (their vertices, textures, modes and clips, in order)
// are those of the frame before keeps the pixels it has. The target must then hold what the last
// frame drew into it; whoever writes into it otherwise, or swaps its memory, calls Invalidate.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render/DrawBackend.h"
#include "engine/render/SoftRaster.h"

namespace eng {

class SoftBackend final : public DrawBackend {
public:
    // threads: how many draw a frame, the caller's included (at least 1).
    explicit SoftBackend(int threads);
    ~SoftBackend() override;
    SoftBackend(const SoftBackend&) = delete;
    SoftBackend& operator=(const SoftBackend&) = delete;

    // The surface drawn into: 32 bits a pixel, red in bits 16..23, not needing a lock. It stays
    // the caller's and may change between frames (a resized window's new surface).
    void SetTarget(SDL_Surface* target);
    // The next frame is drawn in full: the target's pixels are not what the last frame left.
    void Invalidate() { m_Kept = false; }
    // false: every frame is drawn in full (to measure, or to compare against).
    void KeepUnchangedTiles(bool keep);
    // The share of the target's pixels the last frame drew (1 when drawn in full).
    double RedrawnLastFrame() const { return m_Redrawn; }
    // The parts of the target the last frame drew (the whole target when it drew it all).
    const std::vector<soft::Clip>& LastPieces() const { return m_Pieces; }
    // Frames are shown at this period (0: as fast as they draw). A paced frame whose drawing took
    // well under it is drawn by the calling thread alone: the workers' wake-ups, their cold
    // caches and the draws set up again in each of their pieces would cost more CPU than they
    // save, and the frame waits for its time anyway.
    void SetFramePeriod(double seconds) { m_FramePeriod = seconds; }
    // How many threads drew the last frame.
    int ThreadsLastFrame() const { return m_ThreadsLastFrame; }

    Texture* CreateTexture(SDL_Surface& surface) override;
    Texture* AdoptTexture(SDL_Surface* surface) override;
    Texture* CreateTexture(int width, int height) override;
    bool UpdateTexture(Texture* texture, int x, int y, SDL_Surface& argb) override;
    int MaxTextureSide() override;
    void DestroyTexture(Texture* texture) override;
    bool OutputSize(int& width, int& height) override;
    void Clear(std::uint32_t argb) override;
    void SetClip(int x, int y, int width, int height) override;
    void Draw(Texture* texture, bool blend, bool nearest, std::span<const SDL_Vertex> vertices,
              std::span<const int> indices) override;
    void Finish() override;
    int TileRows() const override { return kTileRows; }
    static constexpr int kTileRows = 32;

private:
    struct Command {
        const soft::Texture* texture = nullptr;
        bool clear = false;
        bool blend = true;
        bool nearest = false;
        std::uint32_t argb = 0;  // clear colour
        soft::Clip clip;  // the clip set when it was drawn
        soft::Clip box;   // within clip: the pixels it may write
        std::uint32_t firstVertex = 0, vertexCount = 0;
        std::uint32_t firstIndex = 0, indexCount = 0;
        std::uint64_t textureSerial = 0;
    };
    // Big batches as runs of their primitives, each with its own box.
    void SplitBigCommands();
    // Cuts the frame into the pieces to draw: all of it, or the tiles that changed.
    void CutPieces();
    static std::uint64_t StateOf(const Command& c);
    // What each tile is drawn from this frame, into m_TileHashes.
    void HashTiles(int tilesX);
    void DrawPieces();
    void DrawPiece(int piece);
    // Draws pieces until none is left to take: the caller and every worker alike.
    void TakePieces();
    void Work();

    SDL_Surface* m_Target = nullptr;
    soft::Image m_Image;
    soft::Clip m_Clip{0, 0, 1 << 30, 1 << 30};
    std::vector<Command> m_Commands, m_Split;
    std::vector<SDL_Vertex> m_Vertices;
    std::vector<int> m_Indices;
    std::vector<Texture*> m_Doomed;  // destroyed once the recorded draws are done

    // Tiles: what drew each of them in the last frame kept (a hash of its draws), and whether the
    // target still holds that frame.
    bool m_KeepTiles = true;
    bool m_Kept = false;
    soft::Image m_KeptImage;
    std::vector<std::uint64_t> m_TileHashes, m_KeptHashes;
    std::vector<std::uint8_t> m_Dirty;
    std::vector<soft::Primitive> m_Primitives;
    double m_Redrawn = 1.0;

    // Threads: how many draw this frame, and the time all of them spent on the last one.
    double m_FramePeriod = 0.0;
    int m_Threads = 1;
    int m_ThreadsLastFrame = 1;
    std::atomic<std::int64_t> m_WorkNs{0};
    double m_LastWorkSec = 0.0;

    // Pieces of the frame being drawn.
    std::vector<soft::Clip> m_Pieces;
    std::atomic<int> m_PieceCount{0};
    std::atomic<int> m_NextPiece{0};
    std::atomic<int> m_PiecesDone{0};
    std::vector<std::thread> m_Workers;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_AllDone;
    std::uint64_t m_Generation = 0;
    bool m_Quit = false;
};

}  // namespace eng
