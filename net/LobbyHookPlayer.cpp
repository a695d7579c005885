/*
 * Hands a lobby player's identity to its new game player through the PlayerInfo setters. If either
 * object lacks its component nothing is copied, so the racer info is never half filled by this
 * hook.
 */
#include "net/LobbyHookPlayer.h"

#include "net/LobbyPlayer.h"
#include "race/PlayerInfo.h"

void LobbyHookPlayer::OnLobbyServerSceneLoadedForPlayer(LobbyManager& /*manager*/, eng::GameObject& lobbyPlayer,
                                                        eng::GameObject& gamePlayer) {
    const LobbyPlayer* lobby = lobbyPlayer.GetComponent<LobbyPlayer>();
    PlayerInfo* info = gamePlayer.GetComponent<PlayerInfo>();
    if (!lobby || !info) return;
    info->PlayerId(lobby->PlayerId());
    info->PlayerName(lobby->PlayerName());
    info->PlayerColor(lobby->PlayerColor());
    info->PlayerAvatar(lobby->PlayerAvatar());
    info->PlayerRank(1);
}
