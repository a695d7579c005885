#pragma once
// CameraController: every fixed step puts the main camera at (x + 5, y + 1, -10) from the object
// it sits on, so the view leads the followed object along the track.
//
// Scene content: put it on the object to follow. The player's vehicle moves the camera with the
// same offsets itself, so a track scene needs this only to follow something else.

#include "engine/core/Component.h"

class CameraController : public eng::Component {
public:
    static constexpr float kOffsetX = 5.0f;
    static constexpr float kOffsetY = 1.0f;
    static constexpr float kDepth = -10.0f;

protected:
    void OnFixedUpdate() override;
};
