#include "net/MyNetworkDiscovery.h"

#include "engine/core/Engine.h"
#include "state/GameController.h"

void MyNetworkDiscovery::OnCreate() {
    gameController = GameController::FindInScene();
}

void MyNetworkDiscovery::OnReceivedBroadcast(const std::string& fromAddress, const std::string& /*data*/) {
    // The component lives across scene loads; the controller it found may belong to a scene that
    // has ended, so the current one answers.
    if (!gameController || gameController != GameController::Instance()) gameController = GameController::Instance();
    if (!gameController) return;
    GameController::ServerAddress(StripMappedPrefix(fromAddress));
}
