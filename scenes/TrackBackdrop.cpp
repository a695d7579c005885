/*
 * Draws what lies behind and over a track: a sky and tiled strips copied from pre-scaled pictures,
 * a ring of darkness, and rain. For the sky and the strips, Place turns the camera into a screen
 * placement, and DrawOccluded walks the screen in bands, asking the front strips' placements and
 * the ground line where each band may stop. Each layer places its occluders afresh, so they must
 * see the same camera as in their own draw, or the layer would stop at the wrong row. Rain drops
 * move in OnUpdate and are only read in Draw.
 */
#include "scenes/TrackBackdrop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Painter.h"

namespace {

using eng::Color;
using eng::Rect;
using eng::Vec2;

// Columns of this many screen pixels are drawn or skipped as a whole: narrow enough to follow a
// skyline, wide enough to keep a frame's copies few.
constexpr int kBandPx = 16;

// The ground is sampled this often across a column band, and trusted to hide only this far below
// its line (the lip is drawn below the line; this covers rounding).
constexpr int kGroundSamplePx = 8;
constexpr int kGroundMarginPx = 2;

// The first screen row of each column band that the ground hides: the lowest point of its line
// across the band.
void GroundRows(const std::function<float(float)>& heightAt, int width, int height, std::vector<int>& rows) {
    rows.clear();
    const eng::Camera* camera = eng::Camera::Main();
    // An empty list tells DrawOccluded that no ground hides anything.
    if (!heightAt || !camera) return;
    const eng::Affine2 toScreen = camera->WorldToScreenAffine();
    const eng::Affine2 toWorld = toScreen.Inverse();
    for (int x0 = 0; x0 < width; x0 += kBandPx) {
        const int x1 = std::min(width, x0 + kBandPx);
        float lowest = 0.0f;
        // Both edges of the band are sampled too: a band from 0 to 16 is read at 0, 8 and 16.
        // Screen y grows downwards, so the maximum is the lowest point.
        for (int x = x0;; x = std::min(x + kGroundSamplePx, x1)) {
            const float worldX = toWorld.Apply({static_cast<float>(x), 0.0f}).x;
            lowest = std::max(lowest, toScreen.Apply({worldX, heightAt(worldX)}).y);
            if (x == x1) break;
        }
        // Rounding goes down the screen: a line at 300.2 hides only from row 303, which is 301
        // after the ceil plus the margin of 2.
        rows.push_back(std::clamp(static_cast<int>(std::ceil(lowest)) + kGroundMarginPx, 0, height));
    }
}

// Draws a layer in the columns of the screen, each from its own coverage down to where the
// occluders hide it: the solid rows without blending, the rows above them blended.
void DrawOccluded(eng::Painter& painter, const BackdropPlacement& layer, const std::vector<BackdropPlacement>& front,
                  const std::function<float(float)>& groundHeightAt, Color tint, std::vector<int>& ground) {
    if (!layer.art) return;
    const int width = painter.Width(), height = painter.Height();
    GroundRows(groundHeightAt, width, height, ground);
    const bool tintOpaque = tint.a >= 1.0f;
    // Solid parts first, then the blended edges: the two never overlap, so the order is free and
    // each goes out as one batch.
    for (const bool solidPass : {true, false}) {
        for (int x0 = 0; x0 < width; x0 += kBandPx) {
            const int x1 = std::min(width, x0 + kBandPx);
            int bottom = std::min(height, layer.top + layer.art->height);
            for (const BackdropPlacement& f : front) bottom = std::min(bottom, f.SolidFrom(x0, x1, height));
            if (!ground.empty()) bottom = std::min(bottom, ground[static_cast<std::size_t>(x0 / kBandPx)]);
            // The largest int as screen height switches off SolidFrom's rule about the screen's
            // foot, since the question here is only where this layer itself is opaque. A band that
            // is nowhere solid returns that int, is clamped to bottom, and leaves the solid pass
            // empty.
            const int solid = std::clamp(layer.SolidFrom(x0, x1, std::numeric_limits<int>::max()), 0, bottom);
            if (solidPass) {
                layer.Draw(painter, x0, x1, solid, bottom, tintOpaque, tint);
                continue;
            }
            // The topmost covered row among the band's columns.
            int top = solid;
            // The raster column wraps at the period along with x; columns past the picture's width
            // are gaps and do not count.
            for (int x = x0, col = layer.ColumnAt(x0); x < x1; ++x, col = col + 1 == layer.period ? 0 : col + 1)
                if (col < layer.art->width) top = std::min(top, layer.top + layer.art->coveredFrom[static_cast<std::size_t>(col)]);
            layer.Draw(painter, x0, x1, std::max(top, 0), solid, false, tint);
        }
    }
}

}  // namespace

// The column that turns solid last decides: with top at 400 and opaqueFrom values of 20 and 35,
// the band is solid from row 435. Returning screenHeight for "nothing hidden" lets callers take a
// plain minimum.
int BackdropPlacement::SolidFrom(int x0, int x1, int screenHeight) const {
    if (!art || period <= 0) return screenHeight;
    // A layer that ends above the screen's foot hides nothing: the sky would show below it.
    if (top + art->height < screenHeight && screenHeight != std::numeric_limits<int>::max()) return screenHeight;
    int from = top;
    for (int x = x0, col = ColumnAt(x0); x < x1; ++x, col = col + 1 == period ? 0 : col + 1) {
        if (col >= art->width) return screenHeight;
        from = std::max(from, top + art->opaqueFrom[static_cast<std::size_t>(col)]);
    }
    return from >= top + art->height ? screenHeight : from;
}

void BackdropPlacement::Draw(eng::Painter& painter, int x0, int x1, int y0, int y1, bool opaque, Color tint) const {
    if (!art || y1 <= y0 || x1 <= x0 || period <= 0) return;
    y0 = std::max(y0, top);
    y1 = std::min(y1, top + art->height);
    if (y1 <= y0) return;
    for (int x = x0; x < x1;) {
        const int col = ColumnAt(x);
        const int run = std::min(x1 - x, period - col);
        // Zero or negative in the gap between width and period: nothing is copied there, but x
        // still moves on by the whole run.
        const int w = std::min(run, art->width - col);
        if (w > 0) painter.DrawPixels(*art, {col, y0 - top, w, y1 - y0}, x, y0, opaque, tint);
        x += run;
    }
}

namespace {

// Refills the caller's vector and returns it. Strips that are null, disabled or inactive are left
// out, because they must not cut away what is behind them.
const std::vector<BackdropPlacement>& PlaceAll(eng::Painter& painter, const std::vector<const ParallaxStrip*>& strips,
                                               std::vector<BackdropPlacement>& placed) {
    placed.clear();
    for (const ParallaxStrip* strip : strips)
        if (strip && strip->Enabled() && strip->gameObject().ActiveInHierarchy()) placed.push_back(strip->Place(painter));
    return placed;
}

}  // namespace

BackdropPlacement BackdropSky::Place(eng::Painter& painter) const {
    if (!sprite || sprite->widthPx <= 0 || sprite->heightPx <= 0) return {};
    // Cover the screen, cropped, never stretched, centred.
    const int width = painter.Width(), height = painter.Height();
    // The larger ratio covers both directions: a 1024 by 768 picture on a 1280 by 720 screen
    // scales by 1.25 to 1280 by 960, so top is -120 and 120 rows are cropped at either end.
    const float scale = std::max(static_cast<float>(width) / sprite->widthPx, static_cast<float>(height) / sprite->heightPx);
    const int w = std::max(width, static_cast<int>(std::ceil(sprite->widthPx * scale - 1e-3f)));
    const int h = std::max(height, static_cast<int>(std::ceil(sprite->heightPx * scale - 1e-3f)));
    BackdropPlacement p;
    p.art = painter.SpriteAtSize(*sprite, w, h);
    p.originX = (width - w) / 2;
    p.top = (height - h) / 2;
    p.period = std::max(w, width + 1);  // one tile, never repeated on screen
    return p;
}

void BackdropSky::Draw(eng::Painter& painter) {
    if (!eng::Camera::Main()) return;
    DrawOccluded(painter, Place(painter), PlaceAll(painter, occluders, m_Front), groundHeightAt, tint, m_GroundRows);
}

float ParallaxStrip::WidthUnits() const {
    if (!sprite || sprite->heightPx <= 0) return 0.0f;
    return heightUnits * static_cast<float>(sprite->widthPx) / static_cast<float>(sprite->heightPx);
}

BackdropPlacement ParallaxStrip::Place(eng::Painter& painter) const {
    const eng::Camera* camera = eng::Camera::Main();
    if (!camera || !sprite || sprite->heightPx <= 0) return {};
    const float ppu = camera->PixelsPerUnit();
    const int h = static_cast<int>(std::lround(heightUnits * ppu));
    const int w = static_cast<int>(std::lround(h * static_cast<float>(sprite->widthPx) / sprite->heightPx));
    if (w <= 0 || h <= 0) return {};
    const Rect view = camera->VisibleWorldRect();
    // With the defaults, a view centred 10 units above referenceY sinks the strip by 0.8; from 25
    // units up the cap of 2 holds, and below referenceY the sink is 0.
    const float sink = std::clamp((view.Center().y - referenceY) * sinkPerUnit, 0.0f, maxSink);
    // The foot has to reach the screen's bottom, because SolidFrom treats a strip that ends higher
    // as hiding nothing.
    const float topY = view.y + bottomOffset - sink + heightUnits;
    const float tileUnits = static_cast<float>(w) / ppu;  // whole pixels per tile, so tiles meet without seams
    // With a scrollFactor of 0.2, a camera move of 10 units shifts the origin by 8, so the strip
    // slides only 2 units across the view.
    const float origin = OriginX(view.Center().x);
    // Steps to the last tile edge at or left of the view: an origin of 80, tiles of 16 and a view
    // starting at 60 give 48.
    const float firstX = origin + std::floor((view.x - origin) / tileUnits) * tileUnits;
    const Vec2 corner = camera->WorldToScreen({firstX, topY});
    BackdropPlacement p;
    p.art = painter.SpriteAtSize(*sprite, w, h);
    p.originX = static_cast<int>(std::lround(corner.x));
    p.top = static_cast<int>(std::lround(corner.y));
    p.period = w;
    return p;
}

void ParallaxStrip::Draw(eng::Painter& painter) {
    DrawOccluded(painter, Place(painter), PlaceAll(painter, occluders, m_Front), groundHeightAt, tint, m_GroundRows);
}

void DarknessOverlay::Draw(eng::Painter& painter) {
    const eng::Camera* camera = eng::Camera::Main();
    if (!camera || darkness <= 0.0f) return;
    // The player's vehicle appears in the first frame; look again now and then until it is there.
    if (!m_Followed && eng::Time::FrameCount() - m_LastSearchFrame >= 30) {
        // The initial -1000 lets the first draw search at once; after a miss the next search waits
        // 30 frames.
        m_LastSearchFrame = eng::Time::FrameCount();
        m_Followed = eng::FindWithTag("Player");
    }
    const Rect view = camera->VisibleWorldRect();
    const Vec2 center = m_Followed ? m_Followed->Position().XY() + Vec2{0.8f, 0.4f} : view.Center();
    // Far enough to pass the view's corners while the centre is inside it: a 32 by 18 view gives
    // 75 units against a diagonal of about 37.
    const float far = std::max(view.w, view.h) * 2.0f + outerRadius;

    constexpr int kSegments = 48;
    const Color clear = shade.WithAlpha(0.0f);
    const Color dark = shade.WithAlpha(darkness);
    std::vector<eng::ColoredVertex> vertices;
    std::vector<int> indices;
    vertices.reserve(kSegments * 3);
    indices.reserve(kSegments * 12);
    for (int i = 0; i < kSegments; ++i) {
        const float a = static_cast<float>(i) / kSegments * 2.0f * 3.14159265f;
        const Vec2 dir{std::cos(a), std::sin(a)};
        vertices.push_back({center + dir * innerRadius, clear});
        vertices.push_back({center + dir * outerRadius, dark});
        vertices.push_back({center + dir * far, dark});
    }
    for (int i = 0; i < kSegments; ++i) {
        const int a = i * 3, b = ((i + 1) % kSegments) * 3;
        // The fading ring from inner to outer radius; the next line adds the evenly dark ring
        // beyond it. The disc inside innerRadius gets no triangles.
        indices.insert(indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        indices.insert(indices.end(), {a + 1, b + 1, b + 2, a + 1, b + 2, a + 2});
    }
    painter.DrawTriangles(painter.WorldToScreen(), vertices, indices);
}

// A xorshift step on the member seed, which must not be zero, because zero would yield only zeros.
// The low 24 bits fit a float exactly, and both 0 and 1 can come out.
float RainStreaks::Next01() {
    m_Seed ^= m_Seed << 13;
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    return static_cast<float>(m_Seed & 0xffffff) / static_cast<float>(0xffffff);
}

// Scatters the drops over the whole box, so rain is already falling everywhere at the start. A
// negative count becomes an empty list.
void RainStreaks::OnCreate() {
    m_Drops.resize(std::max(dropCount, 0));
    for (Vec2& d : m_Drops) d = {Next01() * boxSize.x, Next01() * boxSize.y};
}

void RainStreaks::OnUpdate() {
    const float dt = eng::Time::DeltaTime();
    if (dt <= 0.0f) return;
    const float drift = std::tan(slantDeg * eng::kDegToRad) * fallSpeed * dt;
    for (Vec2& d : m_Drops) {
        // The drop's index picks one of seven speeds from 0.85 to 1.15 times fallSpeed, so the
        // drops do not fall as one sheet.
        d.y += fallSpeed * dt * (0.85f + 0.3f * ((&d - m_Drops.data()) % 7) / 6.0f);
        d.x += drift;
        if (d.y > boxSize.y) {
            // Subtracting keeps the overshoot instead of snapping to the top, and the fresh x
            // keeps the drop from retracing its path.
            d.y -= boxSize.y;
            d.x = Next01() * boxSize.x;
        }
        if (d.x > boxSize.x) d.x -= boxSize.x;
    }
}

void RainStreaks::Draw(eng::Painter& painter) {
    if (m_Drops.empty()) return;
    const Vec2 origin = gameObject().Position().XY() + Vec2{-boxSize.x * 0.5f, 0.0f};
    const Vec2 along = eng::Rotate({0.0f, -length}, slantDeg);
    const Vec2 side = eng::Rotate({width * 0.5f, 0.0f}, slantDeg);
    const Color tail = color.WithAlpha(0.0f);
    std::vector<eng::ColoredVertex> vertices;
    std::vector<int> indices;
    vertices.reserve(m_Drops.size() * 4);
    indices.reserve(m_Drops.size() * 6);
    for (const Vec2& d : m_Drops) {
        const Vec2 head = origin + Vec2{d.x, -d.y};
        const Vec2 top = head - along;
        const int base = static_cast<int>(vertices.size());
        vertices.push_back({top - side, tail});
        vertices.push_back({top + side, tail});
        vertices.push_back({head + side, color});
        vertices.push_back({head - side, color});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    painter.DrawTriangles(painter.WorldToScreen(), vertices, indices);
}
