#pragma once
// SnowRain: keeps a snow or rain effect 10 units above the main camera's centre, at its own
// depth, every frame.
//
// Scene content: put it on the object carrying the particle effect (local-space particles, an
// emit box as wide as the view, falling down).

#include "engine/core/Component.h"

class SnowRain : public eng::Component {
public:
    static constexpr float kHeightAboveCamera = 10.0f;

protected:
    void OnUpdate() override;
};
