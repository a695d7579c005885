#pragma once
// BackgroundScroller: a background piece shifted along x by the throttle gauge: intSpeedRPM / 180
// in integer arithmetic, so below 180 it rests at its start and at 900 it is 5 units along.
//
// Scene content: none needed (scrollOffset is kept for content but not used).

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class BackgroundScroller : public eng::Component {
public:
    float scrollSpeed = 1.0f;
    float scrollOffset = 20.0f;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    eng::Vec2 startPos;
};
