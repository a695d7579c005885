#include "vehicle/BackgroundMover.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

void BackgroundMover::OnStart() { startPos = gameObject().Position().x; }

void BackgroundMover::OnUpdate() {
    eng::GameObject& self = gameObject();
    newPos = self.Position().x;
    eng::Camera* camera = eng::Camera::Main();
    if (!camera) return;
    cameraPos = camera->gameObject().Position().x;
    if (cameraPos - newPos > scrollOffset) {
        // The target depends only on the start, so the piece jumps once and then stays.
        newPos = startPos + 2.0f * scrollOffset;
        self.Position({newPos, self.Position().y, 0.0f});
    }
}
