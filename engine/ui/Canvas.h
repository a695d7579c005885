#pragma once
// The root of a UI tree.
//
// Screen space: laid out in the 1280x720 reference frame scaled to the window keeping its aspect;
// the shorter side of the reference grows to fill the window (a 1600x720 window gives a
// 1600x720-unit canvas, a 1280x1024 one 1280x1024 units), so anchored elements hug the real edges
// and nothing is cropped. Screen canvases draw after the world in sortingOrder, ties in hierarchy
// order; within a canvas, children draw after their parent, in child order.
//
// World space: the canvas sits at its object in the world (a name label over a vehicle) with its
// RectTransform's size in canvas units, worldUnitsPerUnit world units each. It is drawn with the
// UI, through the main camera, and does not take pointer input.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Canvas final : public Component {
public:
    Canvas() { UsesFrameSteps(false); }
    enum class Mode { ScreenSpace, WorldSpace };
    static constexpr float kReferenceWidth = 1280.0f;
    static constexpr float kReferenceHeight = 720.0f;

    Mode renderMode = Mode::ScreenSpace;
    int sortingOrder = 0;
    float worldUnitsPerUnit = 0.01f;

    // Screen pixels per canvas unit for a screen of the given size.
    static float ScaleFactor(int screenWidthPx, int screenHeightPx);
    // Screen canvas size in canvas units for a screen of the given size.
    static Vec2 CanvasSize(int screenWidthPx, int screenHeightPx);
    // Screen pixels (y down) to canvas units (y up, origin bottom left) and back, for the current
    // Screen size.
    static Vec2 ScreenToCanvas(Vec2 screenPx);
    static Vec2 CanvasToScreen(Vec2 canvasPos);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
