#pragma once
// Layout of a UI element inside its parent's rectangle. Every object under a Canvas carries one.
//
// Canvas units are the 1280x720 reference frame, y up. The anchors pick a point or a span of the
// parent rectangle (0..1 each way; (0,0) bottom left, (1,1) top right); the element's size is that
// span plus sizeDelta, so with equal anchors sizeDelta is simply the size. anchoredPosition places
// the pivot relative to the anchor point (the pivot's spot inside the anchor span).
//
//   rt.Place({1, 0}, {-40, 40}, {200, 200}, {1, 0});   // bottom right, 40 from both edges
//   rt.Stretch();                                       // fill the parent
//
// The object's own local rotation and scale turn and scale the element around its pivot; its
// local position is not used (placement is the anchored position). tiltXDeg tips the element
// about its horizontal axis, which on screen squashes its height (a pedal pressed down).
//
// The UI system lays out every canvas before it routes pointer events and again before it draws;
// LocalRect(), ToScreen() and the helpers below answer from the last layout. Headless frames lay
// out only when something asks: the first of these reads in such a frame lays out every canvas.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Geometry.h"

namespace eng {

class RectTransform final : public Component {
public:
    RectTransform() { UsesFrameSteps(false); }
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100.0f, 100.0f};
    float tiltXDeg = 0.0f;

    // The RectTransform of an object; asserts it has one.
    static RectTransform& Of(GameObject& object);

    // Anchored at one point of the parent with a fixed size.
    void Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint = {0.5f, 0.5f});
    // Fills the parent, less the margins.
    void Stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);
    // Spans the parent between the anchors, less the margins (e.g. a bar across the top).
    void StretchBetween(Vec2 min, Vec2 max, float left = 0.0f, float bottom = 0.0f, float right = 0.0f,
                        float top = 0.0f);

    // From the last layout: the rectangle in its own units (origin at the pivot) and its size.
    Rect LocalRect() const {
        Fresh();
        return m_Rect;
    }
    Vec2 Size() const {
        Fresh();
        return {m_Rect.w, m_Rect.h};
    }
    // The pivot's position in the parent's units (origin at the parent's pivot).
    Vec2 PositionInParent() const {
        Fresh();
        return m_PositionInParent;
    }
    // Own units to screen pixels.
    const Affine2& ToScreen() const {
        Fresh();
        return m_ToScreen;
    }
    Vec2 ScreenToLocal(Vec2 screenPx) const { return ToScreen().Inverse().Apply(screenPx); }
    bool ContainsScreenPoint(Vec2 screenPx) const { return LocalRect().Contains(ScreenToLocal(screenPx)); }
    Vec2 ScreenCenter() const { return ToScreen().Apply(LocalRect().Center()); }

    // Lays out this element in a parent of the given rectangle and map (the UI system's job).
    void Layout(Rect parentRect, const Affine2& parentToScreen);
    // A root canvas is given its rectangle and map directly.
    void SetLayout(Rect rect, const Affine2& toScreen);

    // Set by the UI system when a frame's layout is put off until it is read.
    static inline bool sLayoutDeferred = false;

private:
    static void Fresh() {
        if (sLayoutDeferred) LayOutDeferred();
    }
    static void LayOutDeferred();  // in UiSystem.cpp

    Rect m_Rect{-50.0f, -50.0f, 100.0f, 100.0f};
    Vec2 m_PositionInParent;
    Affine2 m_ToScreen;
};

}  // namespace eng
