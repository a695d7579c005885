/*
 * Declares the backend whose textures are SDL textures behind an opaque pointer and whose calls
 * all go to a single renderer given at construction.
 */
#pragma once
// Drawing on SDL's accelerated renderer: a phone's GPU, or a desktop's.

#include "engine/render/DrawBackend.h"

// Declared only, so users of this header need not include SDL.
struct SDL_Renderer;

namespace eng {

class GpuBackend final : public DrawBackend {
public:
    explicit GpuBackend(SDL_Renderer* renderer) : m_Renderer(renderer) {}

    Texture* CreateTexture(SDL_Surface& surface) override;
    void DestroyTexture(Texture* texture) override;
    bool OutputSize(int& width, int& height) override;
    void Clear(std::uint32_t argb) override;
    void SetClip(int x, int y, int width, int height) override;
    void Draw(Texture* texture, bool blend, bool nearest, std::span<const SDL_Vertex> vertices,
              std::span<const int> indices) override;
    void Finish() override;

private:
    // Not owned: it must outlive this object and is not destroyed with it.
    SDL_Renderer* m_Renderer;
};

}  // namespace eng
