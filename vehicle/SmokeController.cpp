#include "vehicle/SmokeController.h"

#include "engine/core/Engine.h"
#include "race/PlayerInfo.h"
#include "state/GameController.h"

bool SmokeController::CheckLocalPlayer() const {
    const eng::GameObject* vehicle = gameObject().Parent();
    if (!vehicle || !vehicle->CompareTag("Player")) return false;
    if (!GameController::IsMultiplayer()) return true;
    const PlayerInfo* info = vehicle->GetComponent<PlayerInfo>();
    return info && info->PlayerId() == GameController::PlayerId();
}

void SmokeController::OnStart() { isLocalPlayer = CheckLocalPlayer(); }

void SmokeController::OnUpdate() {
    if (!isLocalPlayer) return;
    eng::GameObject* trail = smokeTrail.Get();
    // A trail whose delayed destroy is pending still exists until it goes; only then may the
    // next turbo make a new one.
    if (!trail) isTrailEnding = false;
    if (GameController::IsTurboActivated()) {
        if (smokeTrailPrefab && !trail) {
            eng::GameObject& self = gameObject();
            smokeTrail = &eng::Instantiate(*smokeTrailPrefab, self.Position(), self.Rotation(), &self);
        }
    } else if (trail && !isTrailEnding) {
        eng::Destroy(trail, kTrailLingerSec);
        isTrailEnding = true;
    }
}
