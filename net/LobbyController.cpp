/*
 * Decides once, at scene start, whether the persistent lobby is shown, hidden or shut down. It
 * finds the lobby by tag and steers it through RestartUI and the canvas.
 */
#include "net/LobbyController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "net/LobbyManager.h"
#include "state/Catalogue.h"
#include "state/GameController.h"

void LobbyController::OnCreate() {
    gameController = GameController::FindInScene();
    if (eng::GameObject* object = eng::FindWithTag("LobbyManager")) lobbyManager = object->GetComponent<LobbyManager>();
}

void LobbyController::OnStart() {
    if (!GameController::IsMultiplayer()) showLobby = false;
    if (!lobbyManager) return;
    // Back at the title a multiplayer game is over: nothing keeps hosting or listening unseen.
    if (eng::Engine::Current().ActiveScene().BuildIndex() == Catalogue::kFirstSceneBuildIndex) lobbyManager->RestartUI();
    eng::GameObject* canvas = lobbyManager->canvas.Get();
    if (!showLobby) {
        if (canvas) canvas->SetActive(false);
        return;
    }
    // The flag is raised before the menu is loaded to end a game. RestartUI stops the network and
    // shows the canvas itself, and the flag is lowered below so the next visit is a normal one.
    if (GameController::IsStopConnection()) {
        lobbyManager->RestartUI();
        eng::Log::Info("lobby: back in the menu");
    }
    else if (canvas)
        canvas->SetActive(true);
    GameController::IsStopConnection(false);
}
