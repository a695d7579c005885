#include "engine/render/TextureAtlas.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace eng {
namespace {

// Shelf heights come in bands about an eighth apart: a region reuses a hole left by one of a
// slightly different height, and a page holds a few dozen distinct shelves at most.
int Band(int h) {
    if (h <= 64) return (h + 7) / 8 * 8;
    if (h <= 128) return (h + 15) / 16 * 16;
    return (h + 31) / 32 * 32;
}

// The surface as 0xAARRGGBB with its edge texels repeated kPadTexels outwards on every side.
SDL_Surface* Padded(SDL_Surface& source) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(&source, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return nullptr;
    constexpr int p = TextureAtlas::kPadTexels;
    const int w = argb->w, h = argb->h;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w + 2 * p, h + 2 * p, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out) {
        auto row = [](SDL_Surface* s, int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch); };
        for (int y = 0; y < h + 2 * p; ++y) {
            const Uint32* from = row(argb, std::clamp(y - p, 0, h - 1));
            Uint32* to = row(out, y);
            std::fill_n(to, p, from[0]);
            std::memcpy(to + p, from, static_cast<std::size_t>(w) * sizeof(Uint32));
            std::fill_n(to + p + w, p, from[w - 1]);
        }
    }
    SDL_FreeSurface(argb);
    return out;
}

}  // namespace

// Shelves from the top of the page down; each is cut into spans, used or free, that cover its
// whole width in order.
struct TextureAtlas::Page {
    struct Span {
        int x, w;
        bool used;
    };
    struct Shelf {
        int y, h;
        std::vector<Span> spans;
        bool Empty() const { return spans.size() == 1 && !spans[0].used; }
    };
    DrawBackend::Texture* texture = nullptr;
    int side = 0;
    int top = 0;  // below the last shelf
    std::vector<Shelf> shelves;
    long long used = 0;

    // The narrowest free span of the shelf that holds w, or -1.
    static int FitIn(const Shelf& s, int w) {
        int best = -1;
        for (int i = 0; i < static_cast<int>(s.spans.size()); ++i) {
            const Span& span = s.spans[static_cast<std::size_t>(i)];
            if (!span.used && span.w >= w && (best < 0 || span.w < s.spans[static_cast<std::size_t>(best)].w)) best = i;
        }
        return best;
    }

    int Take(Shelf& s, int spanIndex, int w, int h) {
        Span& span = s.spans[static_cast<std::size_t>(spanIndex)];
        const int x = span.x;
        if (span.w > w) s.spans.insert(s.spans.begin() + spanIndex + 1, Span{x + w, span.w - w, false});
        s.spans[static_cast<std::size_t>(spanIndex)] = {x, w, true};
        used += static_cast<long long>(w) * h;
        return x;
    }

    // Pass 0: the lowest shelf at least as tall, up to half as tall again, that has room (the
    // narrowest hole in it); then an empty shelf cut to the band; then a new one at the bottom.
    // Pass 1 (no page has room that way): any shelf tall enough.
    bool Allocate(int w, int h, int pass, int& x, int& y) {
        const int band = Band(h);
        if (w > side || band > side) return false;
        const int tallest = pass == 0 ? band + band / 2 : side;
        Shelf* best = nullptr;
        int bestSpan = -1;
        for (Shelf& s : shelves) {
            if (s.Empty() || s.h < band || s.h > tallest) continue;
            const int i = FitIn(s, w);
            if (i < 0) continue;
            if (!best || s.h < best->h ||
                (s.h == best->h && s.spans[static_cast<std::size_t>(i)].w < best->spans[static_cast<std::size_t>(bestSpan)].w)) {
                best = &s;
                bestSpan = i;
            }
        }
        if (pass == 1 && !best) return false;
        if (!best) {
            for (std::size_t i = 0; i < shelves.size(); ++i) {
                Shelf& s = shelves[i];
                if (!s.Empty() || s.h < band) continue;
                if (s.h > band) {
                    const Shelf rest{s.y + band, s.h - band, {Span{0, side, false}}};
                    s.h = band;
                    shelves.insert(shelves.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
                }
                best = &shelves[i];
                bestSpan = 0;
                break;
            }
        }
        if (!best && top + band <= side) {
            shelves.push_back({top, band, {Span{0, side, false}}});
            top += band;
            best = &shelves.back();
            bestSpan = 0;
        }
        if (!best) return false;
        x = Take(*best, bestSpan, w, h);
        y = best->y;
        return true;
    }

    void Free(int x, int y, int w, int h) {
        const auto shelf = std::find_if(shelves.begin(), shelves.end(), [y](const Shelf& s) { return s.y == y; });
        assert(shelf != shelves.end() && "a region this page never gave out");
        if (shelf == shelves.end()) return;
        std::vector<Span>& spans = shelf->spans;
        auto span = std::find_if(spans.begin(), spans.end(), [x](const Span& s) { return s.x == x; });
        assert(span != spans.end() && span->used && span->w == w);
        if (span == spans.end() || !span->used) return;
        span->used = false;
        used -= static_cast<long long>(w) * h;
        if (auto next = span + 1; next != spans.end() && !next->used) {
            span->w += next->w;
            spans.erase(next);
        }
        if (span != spans.begin() && !(span - 1)->used) {
            (span - 1)->w += span->w;
            spans.erase(span);
        }
        // Neighbouring empty shelves become one, and empty ones at the bottom give the room back.
        for (std::size_t i = 0; i + 1 < shelves.size();) {
            if (shelves[i].Empty() && shelves[i + 1].Empty()) {
                shelves[i].h += shelves[i + 1].h;
                shelves.erase(shelves.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            } else {
                ++i;
            }
        }
        while (!shelves.empty() && shelves.back().Empty()) {
            top = shelves.back().y;
            shelves.pop_back();
        }
    }
};

TextureAtlas::TextureAtlas(DrawBackend& backend, int pageSide) : m_Backend(backend), m_PageSide(pageSide) {}

bool TextureAtlas::Fits(int width, int height) const {
    return width > 0 && height > 0 && width + 2 * kPadTexels <= m_PageSide && Band(height + 2 * kPadTexels) <= m_PageSide;
}

TextureAtlas::~TextureAtlas() {
    for (const auto& page : m_Pages) m_Backend.DestroyTexture(page->texture);
}

std::optional<TextureAtlas::Region> TextureAtlas::Add(SDL_Surface& surface) {
    if (!Fits(surface.w, surface.h)) return std::nullopt;
    const int w = surface.w + 2 * kPadTexels, h = surface.h + 2 * kPadTexels;
    Page* page = nullptr;
    int x = 0, y = 0;
    for (int pass = 0; pass < 2 && !page; ++pass)
        for (const auto& p : m_Pages)
            if (p->Allocate(w, h, pass, x, y)) {
                page = p.get();
                break;
            }
    if (!page) {
        DrawBackend::Texture* texture = m_Backend.CreateTexture(m_PageSide, m_PageSide);
        if (!texture) return std::nullopt;
        auto fresh = std::make_unique<Page>();
        fresh->texture = texture;
        fresh->side = m_PageSide;
        page = fresh.get();
        m_Pages.push_back(std::move(fresh));
        const bool fits = page->Allocate(w, h, 0, x, y);
        assert(fits);
        (void)fits;
    }
    SDL_Surface* padded = Padded(surface);
    const bool written = padded && m_Backend.UpdateTexture(page->texture, x, y, *padded);
    SDL_FreeSurface(padded);
    const Region region{page->texture, x + kPadTexels, y + kPadTexels, surface.w, surface.h};
    if (!written) {
        Remove(region);
        return std::nullopt;
    }
    return region;
}

void TextureAtlas::Remove(const Region& region) {
    const auto it = std::find_if(m_Pages.begin(), m_Pages.end(), [&](const auto& p) { return p->texture == region.page; });
    assert(it != m_Pages.end() && "a region of another atlas");
    if (it == m_Pages.end()) return;
    Page& page = **it;
    page.Free(region.x - kPadTexels, region.y - kPadTexels, region.width + 2 * kPadTexels, region.height + 2 * kPadTexels);
    if (page.shelves.empty()) {
        m_Backend.DestroyTexture(page.texture);
        m_Pages.erase(it);
    }
}

long long TextureAtlas::TexelsInUse() const {
    long long n = 0;
    for (const auto& page : m_Pages) n += page->used;
    return n;
}

}  // namespace eng
