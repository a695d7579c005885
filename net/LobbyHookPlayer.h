#pragma once
#include "net/LobbyHook.h"

// Copies the lobby player's id, name, colour and avatar (in that order) onto the game player's
// racer info, with rank 1; the values then reach every client. The vehicle choice already decided
// which template the game player was made from.
class LobbyHookPlayer final : public LobbyHook {
public:
    void OnLobbyServerSceneLoadedForPlayer(LobbyManager& manager, eng::GameObject& lobbyPlayer,
                                           eng::GameObject& gamePlayer) override;
};
