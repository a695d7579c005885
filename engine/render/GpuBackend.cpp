/*
 * Passes each drawing call on to one SDL renderer. Blend and scale modes are state that SDL keeps,
 * so Draw sets them before it submits its triangles.
 */
#include "engine/render/GpuBackend.h"

#include <SDL.h>

namespace eng {
namespace {
// Texture has no definition here: the pointer is an SDL_Texture under another type, so only
// pointers from CreateTexture may come in. Null stays null.
SDL_Texture* Native(DrawBackend::Texture* t) { return reinterpret_cast<SDL_Texture*>(t); }
}  // namespace

DrawBackend::Texture* GpuBackend::CreateTexture(SDL_Surface& surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(m_Renderer, &surface);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return reinterpret_cast<Texture*>(texture);
}

void GpuBackend::DestroyTexture(Texture* texture) {
    if (texture) SDL_DestroyTexture(Native(texture));  // SDL sends queued draws that use it first
}

bool GpuBackend::OutputSize(int& width, int& height) { return SDL_GetRendererOutputSize(m_Renderer, &width, &height) == 0; }

void GpuBackend::Clear(std::uint32_t argb) {
    // SDL takes red, green, blue, alpha, while argb has alpha on top: 0xff102030 becomes 16, 32,
    // 48, 255.
    SDL_SetRenderDrawColor(m_Renderer, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24);
    SDL_RenderClear(m_Renderer);
}

void GpuBackend::SetClip(int x, int y, int width, int height) {
    const SDL_Rect clip{x, y, width, height};
    SDL_RenderSetClipRect(m_Renderer, width < 0 ? nullptr : &clip);
}

void GpuBackend::Draw(Texture* texture, bool blend, bool nearest, std::span<const SDL_Vertex> vertices,
                     std::span<const int> indices) {
    const SDL_BlendMode mode = blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    // SDL takes the blend mode from the texture when there is one, and from the renderer's draw
    // state when there is none.
    if (SDL_Texture* t = Native(texture)) {
        SDL_SetTextureBlendMode(t, mode);
        SDL_SetTextureScaleMode(t, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    } else {
        SDL_SetRenderDrawBlendMode(m_Renderer, mode);
    }
    // A null index pointer makes SDL take the vertices in order, three per triangle.
    SDL_RenderGeometry(m_Renderer, Native(texture), vertices.data(), static_cast<int>(vertices.size()),
                       indices.empty() ? nullptr : indices.data(), static_cast<int>(indices.size()));
}

// Sends the queued draws but does not present the frame.
void GpuBackend::Finish() { SDL_RenderFlush(m_Renderer); }

}  // namespace eng
