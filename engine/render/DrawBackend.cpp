/*
 * Fallback for taking a surface over: the derived backend's CreateTexture reads it before it is
 * freed.
 */
#include "engine/render/DrawBackend.h"

#include <SDL.h>

namespace eng {

DrawBackend::Texture* DrawBackend::AdoptTexture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    Texture* t = CreateTexture(*surface);
    SDL_FreeSurface(surface);
    return t;
}

}  // namespace eng
