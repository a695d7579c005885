#pragma once
// What stands behind and over a track: the sky, the parallax strips, the darkness of the cave and
// the rain. All are world drawables that place themselves from the main camera when they draw,
// so they never lag a frame behind it.
//
// Parallax: a strip with scrollFactor s slides across the screen at s times the speed of the
// ground (0 stands still like the sky, 1 moves with the track); 0.2 reads as far away, 0.5 as
// middle distance. Strips tile along x and hang from the bottom of the view, so however the
// ground rises and falls nothing but the strip's own foot shows below it.
//
// Fill: these layers cover the screen two or three times over, so they are rasterised at the
// size they are drawn, copied 1:1 on whole pixels, and each skips what the layers in front of it
// hide: the screen is cut into narrow columns, and in each column a layer stops where an
// occluder (a strip drawn after it) is solid down to the bottom of the screen, or where the
// ground, which is drawn later and solid below its line, begins. Solid parts go out without
// blending.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Painter.h"
#include "engine/render/Renderable.h"
#include "engine/render/Sprite.h"

class ParallaxStrip;

// Where a backdrop layer lands on the screen this frame: its raster, tiled every period pixels
// from originX (a sky is one tile), top row at top.
struct BackdropPlacement {
    const eng::Painter::PixelArt* art = nullptr;
    int originX = 0;
    int top = 0;
    int period = 0;
    // The first screen row hidden by this layer in every column of [x0, x1); rows past the
    // screen's height mean nothing is hidden.
    int SolidFrom(int x0, int x1, int screenHeight) const;
    // The raster column at screen column x (period > 0).
    int ColumnAt(int x) const { return ((x - originX) % period + period) % period; }
    // Its rows [y0, y1) within columns [x0, x1), split at tile edges.
    void Draw(eng::Painter& painter, int x0, int x1, int y0, int y1, bool opaque, eng::Color tint) const;
};

// The sky picture, scaled to cover the whole view (cropped, never stretched).
class BackdropSky : public eng::Renderable {
public:
    eng::SpriteRef sprite;
    eng::Color tint = eng::Color::White();
    std::vector<const ParallaxStrip*> occluders;  // strips drawn in front, on the same object
    std::function<float(float x)> groundHeightAt;  // the ground line's height, when there is one

    BackdropPlacement Place(eng::Painter& painter) const;
    void Draw(eng::Painter& painter) override;

private:
    std::vector<BackdropPlacement> m_Front;  // this frame's occluders, kept to reuse the memory
    std::vector<int> m_GroundRows;
};

class ParallaxStrip : public eng::Renderable {
public:
    eng::SpriteRef sprite;
    eng::Color tint = eng::Color::White();
    float heightUnits = 8.0f;    // drawn height; the width follows the picture's aspect
    float scrollFactor = 0.2f;   // share of the ground's screen speed
    float phaseUnits = 0.0f;     // shifts the tiling so two strips do not line up
    float bottomOffset = -0.3f;  // the strip's foot relative to the bottom of the view
    // Climbing above referenceY sinks the strip a little (distant things drop as you rise), by
    // sinkPerUnit per unit of height, at most maxSink. Sinking only ever uncovers more strip.
    float referenceY = 0.0f;
    float sinkPerUnit = 0.08f;
    float maxSink = 2.0f;

    std::vector<const ParallaxStrip*> occluders;  // strips drawn in front, on the same object
    std::function<float(float x)> groundHeightAt;  // the ground line's height, when there is one

    // The strip's left edge in world units for a camera at cameraX (tiles repeat every width).
    float OriginX(float cameraX) const { return cameraX * (1.0f - scrollFactor) + phaseUnits; }
    float WidthUnits() const;
    BackdropPlacement Place(eng::Painter& painter) const;
    void Draw(eng::Painter& painter) override;

private:
    std::vector<BackdropPlacement> m_Front;  // this frame's occluders, kept to reuse the memory
    std::vector<int> m_GroundRows;
};

// Darkens everything but a pool of light around the followed vehicle (the player's, found by tag):
// clear within innerRadius, fading to `darkness` alpha at outerRadius and beyond.
class DarknessOverlay : public eng::Renderable {
public:
    eng::Color shade = eng::Color::Hex(0x0a0614);
    float darkness = 0.62f;
    float innerRadius = 4.5f;
    float outerRadius = 11.0f;

    void Draw(eng::Painter& painter) override;

private:
    eng::ObjectRef m_Followed;
    std::int64_t m_LastSearchFrame = -1000;
};

// Rain as thin slanted streaks falling through a box around the object (which SnowRain keeps
// above the camera): one batch of triangles per frame, advanced on game time.
class RainStreaks : public eng::Renderable {
public:
    int dropCount = 180;
    eng::Vec2 boxSize{34.0f, 22.0f};  // the box starts at the object and hangs below it
    float fallSpeed = 17.0f;          // units per second
    float slantDeg = 12.0f;           // streaks lean into the wind, top to the left
    float length = 0.55f;
    float width = 0.035f;
    eng::Color color = eng::Color::Hex(0xd8ecff, 0.55f);

    void Draw(eng::Painter& painter) override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    std::vector<eng::Vec2> m_Drops;  // local to the object, y down into the box (0..boxSize.y)
    std::uint32_t m_Seed = 0x2545f491u;
    float Next01();
};
