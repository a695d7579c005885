#pragma once
// Small rasters packed onto shared pages, so that draws of many different sprites use one texture
// and reach the backend as one batch.
//
// Each region is surrounded by a border of its own edge texels repeated outwards (kPadTexels
// wide): a bilinear sample at the edge of the raster then mixes in exactly what clamp-to-edge on
// a texture of its own would have, and nearest samples never reach the border at all.
//
// Pages are packed in shelves (rows of one height band); a removed region's place is reused by
// later ones of about its height, neighbouring holes merge, and a page whose last region goes
// is destroyed. A page's memory is only touched as far down as its shelves have reached.

#include <memory>
#include <optional>
#include <vector>

#include "engine/render/DrawBackend.h"

struct SDL_Surface;

namespace eng {

class TextureAtlas {
public:
    static constexpr int kPadTexels = 1;

    // pageSide: width and height of every page, in texels.
    TextureAtlas(DrawBackend& backend, int pageSide);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    struct Region {
        DrawBackend::Texture* page = nullptr;
        int x = 0, y = 0;  // the raster's first texel on the page
        int width = 0, height = 0;
    };
    // Whether a raster of this size fits a page with its border.
    bool Fits(int width, int height) const;
    // Copies the surface (any format) onto a page, a new one when none has room. nullopt when it
    // does not fit, or the backend fails (SDL_GetError() says why).
    [[nodiscard]] std::optional<Region> Add(SDL_Surface& surface);
    // The region's place becomes free. Draws still queued that use it are unaffected only until
    // the place is written again: remove between frames (eviction), not in the middle of one.
    void Remove(const Region& region);

    int PageSide() const { return m_PageSide; }
    int PageCount() const { return static_cast<int>(m_Pages.size()); }
    // Texels held by live regions with their borders, over all pages.
    long long TexelsInUse() const;

private:
    struct Page;
    DrawBackend& m_Backend;
    int m_PageSide;
    std::vector<std::unique_ptr<Page>> m_Pages;
};

}  // namespace eng
