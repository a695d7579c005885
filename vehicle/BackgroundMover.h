#pragma once
// BackgroundMover: a background piece that jumps ahead once. When the main camera gets more than
// scrollOffset units ahead of the piece, the piece moves to its start x + 2 * scrollOffset (and
// stays there).
//
// Scene content: scrollOffset (default 20).

#include "engine/core/Component.h"

class BackgroundMover : public eng::Component {
public:
    float scrollOffset = 20.0f;

    float StartPos() const { return startPos; }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    float startPos = 0.0f;
    float newPos = 0.0f;
    float cameraPos = 0.0f;
};
