/*
 * Copies this object's position plus fixed offsets to the main camera in the physics step; without
 * a main camera the step does nothing.
 */
#include "vehicle/CameraController.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

void CameraController::OnFixedUpdate() {
    eng::Camera* camera = eng::Camera::Main();
    if (!camera) return;
    const eng::Vec3 p = gameObject().Position();
    camera->gameObject().Position({p.x + kOffsetX, p.y + kOffsetY, kDepth});
}
