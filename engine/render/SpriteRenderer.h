#pragma once
// A sprite drawn at its object's world pose (position, rotation, scale).

#include "engine/core/Math.h"
#include "engine/render/Renderable.h"
#include "engine/render/Sprite.h"

namespace eng {

class SpriteRenderer final : public Renderable {
public:
    static constexpr float kPixelsPerUnit = 100.0f;  // natural size of a sprite in the world

    SpriteRef sprite;          // nothing is drawn while empty
    Color color = Color::White();  // multiplies the sprite's colours
    Vec2 size;                 // world units; (0, 0) is the natural size at 100 pixels per unit
    Vec2 pivot{0.5f, 0.5f};    // 0..1 across the sprite, y up; the point at the object's position
    bool flipX = false;
    bool flipY = false;

    SpriteRenderer() { UsesFrameSteps(false); }
    explicit SpriteRenderer(SpriteRef s) : sprite(std::move(s)) { UsesFrameSteps(false); }

    // Size in world units before the object's scale.
    Vec2 DrawSize() const;
    void Draw(Painter& painter) override;
};

}  // namespace eng
