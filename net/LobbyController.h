#pragma once
// LobbyController: one per scene; shows the lobby's canvas in the scene that holds the lobby of a
// multiplayer game, hides it everywhere else, and shuts a finished multiplayer game down when the
// menu is entered to end it, or the title is reached while it still runs.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class GameController;
class LobbyManager;

class LobbyController : public eng::Component {
public:
    bool showLobby = false;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    GameController* gameController = nullptr;
    LobbyManager* lobbyManager = nullptr;
};
