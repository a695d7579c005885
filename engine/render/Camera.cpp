/*
 * Derives the view from the object's position, orthographicSize and the Screen size on every call,
 * so a move or a resize shows at once. Both point conversions use the one affine map and therefore
 * agree. Enabling and disabling maintain the set that Main searches.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/EnabledSet.h"
#include "engine/core/Engine.h"
#include "engine/render/Screen.h"

namespace eng {

Camera* Camera::Main() {
    if (!Engine::Exists()) return nullptr;
    Camera* first = nullptr;
    for (Camera* cam : EnabledSet<Camera>::All()) {
        GameObject& o = cam->gameObject();
        if (o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
        if (o.CompareTag("MainCamera")) return cam;
        if (!first) first = cam;
    }
    return first;
}

void Camera::OnEnable() { EnabledSet<Camera>::Add(this); }
void Camera::OnDisable() { EnabledSet<Camera>::Remove(this); }

float Camera::PixelsPerUnit() const {
    // 720 rows at size 5 give 72 pixels per unit. The floor keeps a zero or negative size from
    // dividing by zero or flipping the picture.
    return static_cast<float>(Screen::Height()) / (2.0f * std::max(orthographicSize, 1e-4f));
}

Affine2 Camera::WorldToScreenAffine() const {
    const float ppu = PixelsPerUnit();
    const Vec2 c = gameObject().Position().XY();
    const float halfW = Screen::Width() * 0.5f, halfH = Screen::Height() * 0.5f;
    // The negative ppu turns y-up into y-down, and the offsets put the camera's position at the
    // screen's centre.
    return {ppu, 0.0f, 0.0f, -ppu, halfW - c.x * ppu, halfH + c.y * ppu};
}

Vec2 Camera::WorldToScreen(Vec2 world) const { return WorldToScreenAffine().Apply(world); }
Vec2 Camera::ScreenToWorld(Vec2 screenPx) const { return WorldToScreenAffine().Inverse().Apply(screenPx); }

Rect Camera::VisibleWorldRect() const {
    const float ppu = PixelsPerUnit();
    const float w = Screen::Width() / ppu, h = Screen::Height() / ppu;
    const Vec2 c = gameObject().Position().XY();
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

}  // namespace eng
