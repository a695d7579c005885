#include "vehicle/BackgroundScroller.h"

#include "engine/core/GameObject.h"
#include "state/GameController.h"

void BackgroundScroller::OnStart() { startPos = gameObject().Position().XY(); }

void BackgroundScroller::OnUpdate() {
    // Integer division on purpose: the piece moves in whole steps of 180 on the gauge.
    scrollSpeed = static_cast<float>(GameController::SpeedRPM() / 180);
    gameObject().Position({startPos.x + scrollSpeed, startPos.y, 0.0f});
}
