#pragma once
// The multiplayer lobby's screens: the kept lobby manager object with its canvases (host, join
// and find; the lobby with its players and the race setup; the information panel and the
// countdown banner over everything; the status bar and back button), the lobby player's row
// template, and the per-scene pieces (the online race setup, the lobby controller).

#include "engine/core/Scene.h"
#include "scenes/MenuScene.h"

namespace scenes {

inline constexpr const char* kLobbyPlayerTemplate = "Prefabs/Lobby/LobbyPlayer";

// Registers the lobby player's row template, the lobby's networked calls and the menu scene's
// lobby builder; once at start.
void RegisterLobby();

// The menu scene's lobby (run by the menu's lobby builder in a multiplayer menu): the lobby
// manager on its first visit (it stays for the whole run), the scene's online race setup bound to
// the lobby panel's controls, and the link that opens the menu's track and vehicle carousels and
// hides the lobby while they show.
void BuildLobby(MenuSceneParts& parts);

// The scene's LobbyController; showLobby only in the scene that holds the lobby.
void BuildLobbyController(eng::Scene& scene, bool showLobby);

}  // namespace scenes
