#pragma once
// The multiplayer lobby's screens: the kept lobby manager object with its canvases (host, join
// and find; the lobby with its players and the race setup; the information panel and the
// countdown banner over everything; the status bar and back button), the lobby player's row
// template, and the per-scene pieces (the online race setup, the lobby controller).

#include "engine/core/Scene.h"

namespace scenes {

inline constexpr const char* kLobbyPlayerTemplate = "Prefabs/Lobby/LobbyPlayer";

// Registers the lobby player's row template and the lobby's networked calls; once at start.
void RegisterLobby();

// The menu scene's lobby: the lobby manager on its first visit (it stays for the whole run) and
// the scene's online race setup bound to the lobby panel's controls.
void BuildLobby(eng::Scene& scene);

// The scene's LobbyController; showLobby only in the scene that holds the lobby.
void BuildLobbyController(eng::Scene& scene, bool showLobby);

}  // namespace scenes
