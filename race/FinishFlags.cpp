/*
 * Moves its object along x to the race distance once; later distance changes don't shift it.
 */
#include "race/FinishFlags.h"

#include "engine/core/GameObject.h"
#include "state/GameController.h"

void FinishFlags::OnStart() {
    eng::GameObject& self = gameObject();
    const eng::Vec3 p = self.Position();
    self.Position({static_cast<float>(GameController::MapDistance()), p.y, p.z});
}
