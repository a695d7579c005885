#pragma once
// The world camera: orthographic, looking along -z from its object's position (z = -10 by
// convention). It shows 2 * orthographicSize world units vertically; the width follows the
// screen's aspect. The main camera is the active object tagged "MainCamera" that carries a
// Camera, or else the first active Camera.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Geometry.h"

namespace eng {

class Camera final : public Component {
public:
    Camera() { UsesFrameSteps(false); }
    float orthographicSize = 5.0f;  // half the visible height, in world units
    Color backgroundColor = Color::Hex(0x6ec6f0);

    // nullptr when the scene has none.
    static Camera* Main();

    float PixelsPerUnit() const;
    // Screen pixels (y down, origin top left) of the current Screen size.
    Vec2 WorldToScreen(Vec2 world) const;
    Vec2 ScreenToWorld(Vec2 screenPx) const;
    // World rectangle in view.
    Rect VisibleWorldRect() const;
    // The map the world pass draws with.
    Affine2 WorldToScreenAffine() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
