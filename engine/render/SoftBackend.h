#pragma once
// Drawing on the CPU by our own rasteriser (SoftRaster), into a 32-bit surface: a window's
// surface on a device without a GPU, or the offscreen frame of screenshots and tests.
//
// Draws are recorded through the frame; Finish draws them all, cutting the target into pieces
// that the calling thread and a few workers take in turn. Every piece gets every draw that may
// reach it, limited to the piece, so the pixels are the same however the frame is cut.
//
// With drawing in the background, Finish starts the frame's pieces on the workers and returns,
// so that the next frame is simulated and recorded meanwhile; WaitDrawn (or the next Finish)
// helps with what is left and waits for the rest. Whatever reads the target, writes a texture
// or lets go of one waits for the frame first, which these calls do themselves.
//
// A frame that begins by clearing the whole target is drawn only where it changed: the target
// is cut into tiles, and a tile whose draws (their vertices, textures, modes and clips, in order)
// are those of the frame before keeps the pixels it has. The target must then hold what the last
// frame drew into it; whoever writes into it otherwise, or swaps its memory, calls Invalidate.
// Two targets may take turns (a window's two canvases): each keeps the tiles of the last frame
// drawn into it.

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
    // The parts where the last frame differs from the one before it, whichever target that was
    // drawn into; all of the target when ChangedAllLastFrame.
    const std::vector<soft::Clip>& ChangedLastFrame() const { return m_ChangedParts; }
    bool ChangedAllLastFrame() const { return m_ChangedAll; }
    // Frames are shown at this period (0: as fast as they draw). A paced frame whose drawing took
    // well under it is drawn by the calling thread alone: the workers' wake-ups, their cold
    // caches and the draws set up again in each of their pieces would cost more CPU than they
    // save, and the frame waits for its time anyway.
    void SetFramePeriod(double seconds) { m_FramePeriod = seconds; }
    // How many threads drew the last frame.
    int ThreadsLastFrame() const { return m_ThreadsLastFrame; }
    // true: Finish returns once the workers have the frame (for a window, whose present waits
    // for it); a frame that only the caller would draw is still drawn at once.
    void DrawInBackground(bool background) { m_Background = background; }
    // The calling thread draws what is left of the frame in the background and waits for the rest.
    void WaitDrawn();
    // What Finish does first that needs only the recorded draws (the frame in the background may
    // still be drawing meanwhile); a draw recorded after it undoes it.
    void Prepare();
    // The serial of the last frame Finish started (0: none yet).
    std::uint64_t LastFrame() const { return m_StartedSerial; }
    // Waits, without drawing, until that frame is drawn: for a thread that reads the target while
    // the recording thread goes on (a present).
    void AwaitDrawn(std::uint64_t frame);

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
    // A frame's draws: those being recorded, and those being drawn (or drawn last).
    struct Frame {
        std::vector<Command> commands;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        std::vector<Texture*> doomed;  // destroyed once the frame is drawn
        void Clear();
    };
    // Big batches as runs of their primitives, each with its own box.
    void SplitBigCommands();
    // Whether the recorded frame may keep tiles, and what each tile is drawn from (m_TileHashes).
    void HashFrame();
    // Cuts the frame into the pieces to draw: all of it, or the tiles that changed.
    void CutPieces();
    // Runs of marked tiles along each tile row as parts of the target; rows with the same runs
    // join into taller parts of up to rows tile rows. Returns the tiles marked.
    long Runs(const std::vector<std::uint8_t>& marked, int rows, std::vector<soft::Clip>& parts) const;
    static std::uint64_t StateOf(const Command& c);
    void HashTiles(int tilesX);
    // Hands the pieces out; the caller draws with the workers unless they draw in the background.
    void StartPieces();
    void DrawPiece(int piece);
    // Draws pieces until none is left to take: the caller and every worker alike.
    void TakePieces();
    void Work();

    SDL_Surface* m_Target = nullptr;
    soft::Image m_Image;
    soft::Clip m_Clip{0, 0, 1 << 30, 1 << 30};
    Frame m_Rec, m_Drawn;
    std::vector<Command> m_Split;
    bool m_Background = false;
    bool m_InFlight = false;  // m_Drawn is being drawn: the recording thread has not waited for it
    bool m_Prepared = false;

    // Tiles: what drew each of them in the last frame kept (a hash of its draws), and whether the
    // target still holds that frame.
    bool m_KeepTiles = true;
    bool m_Kept = false;
    bool m_Whole = false;  // the recorded frame starts by clearing all of the target
    struct KeptTarget {
        soft::Image image;
        std::vector<std::uint64_t> hashes;
        bool valid = false;
    };
    KeptTarget m_KeptTargets[2];
    int m_LastTarget = 0;
    KeptTarget m_LastFrame;  // the tiles of the frame before, whatever it was drawn into
    std::vector<std::uint64_t> m_TileHashes;
    std::vector<std::uint8_t> m_Dirty, m_ChangedTiles;
    std::vector<soft::Clip> m_ChangedParts;
    bool m_ChangedAll = true;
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
    std::atomic<std::uint64_t> m_Take{0};  // see TakePieces
    std::uint64_t m_StartedSerial = 0;
    std::atomic<std::uint64_t> m_DrawingSerial{0}, m_DrawnSerial{0};
    std::atomic<int> m_PiecesDone{0};
    std::vector<std::thread> m_Workers;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_AllDone;
    std::uint64_t m_Generation = 0;
    bool m_Quit = false;
};

}  // namespace eng
