#pragma once
// Drawing on the CPU by our own rasteriser (SoftRaster), into a 32-bit surface: a window's
// surface on a device without a GPU, or the offscreen frame of screenshots and tests.
//
// Draws are recorded through the frame; Finish draws them all, cutting the target into bands of
// rows that the calling thread and a few workers take in turn. Every band gets every draw, clipped
// to its rows, so the pixels are the same however many threads there are.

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

    Texture* CreateTexture(SDL_Surface& surface) override;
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

private:
    struct Command {
        const soft::Texture* texture = nullptr;
        bool clear = false;
        bool blend = true;
        bool nearest = false;
        std::uint32_t argb = 0;  // clear colour
        soft::Clip clip;  // for draws, narrowed to the rows their vertices reach
        std::uint32_t firstVertex = 0, vertexCount = 0;
        std::uint32_t firstIndex = 0, indexCount = 0;
    };
    void DrawBands();
    void DrawBand(int band);
    // Draws bands until none is left to take: the caller and every worker alike.
    void TakeBands();
    void Work();

    SDL_Surface* m_Target = nullptr;
    soft::Image m_Image;
    soft::Clip m_Clip{0, 0, 1 << 30, 1 << 30};
    std::vector<Command> m_Commands;
    std::vector<SDL_Vertex> m_Vertices;
    std::vector<int> m_Indices;
    std::vector<Texture*> m_Doomed;  // destroyed once the recorded draws are done

    // Bands of the frame being drawn.
    std::atomic<int> m_Bands{1};
    int m_BandRows = 0;
    std::atomic<int> m_NextBand{0};
    std::atomic<int> m_BandsDone{0};
    std::vector<std::thread> m_Workers;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_AllDone;
    std::uint64_t m_Generation = 0;
    bool m_Quit = false;
};

}  // namespace eng
