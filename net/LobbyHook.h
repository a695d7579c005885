#pragma once
// LobbyHook: what the lobby does to a game player right after the host made it for a lobby
// player. The base does nothing (LobbyHookPlayer.h has the game's own).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class LobbyManager;

class LobbyHook : public eng::Component {
public:
    virtual void OnLobbyServerSceneLoadedForPlayer(LobbyManager& /*manager*/, eng::GameObject& /*lobbyPlayer*/,
                                                   eng::GameObject& /*gamePlayer*/) {}
};
