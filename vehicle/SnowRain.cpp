/*
 * Takes x and y from the main camera after each frame's lookup, and leaves the effect where it is
 * while there is no main camera.
 */
#include "vehicle/SnowRain.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

void SnowRain::OnUpdate() {
    eng::Camera* camera = eng::Camera::Main();
    if (!camera) return;
    const eng::Vec3 c = camera->gameObject().Position();
    eng::GameObject& self = gameObject();
    self.Position({c.x, c.y + kHeightAboveCamera, self.Position().z});
}
