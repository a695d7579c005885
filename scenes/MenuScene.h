#pragma once
// "MainScene": the menu. Race setup in three panels (track carousel, vehicle carousel with the
// part upgrades, the main panel with the race choices and the start control), the profile, the
// settings with the links, and the popups of the shop.
//
// Multiplayer plugs in here. The title's multiplayer entry opens this scene on its main panel
// under the multiplayer title; the main panel's single-player content is hidden and lobbyRoot,
// an empty element filling the same area, is shown instead. If a lobby builder was set, it runs
// at the end of the scene's build with the parts below and fills lobbyRoot (and may open the
// track and vehicle panels through menu->SetActivePanel(1) / (2), which lead back to the main
// panel). Popups it makes belong under popupLayer, which draws above the panels; a FocusScope on
// a popup keeps the keyboard focus inside it (see engine/ui/FocusScope.h).

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/FocusScope.h"

class MenuUIOffline;

namespace scenes {

struct MenuSceneParts {
    eng::GameObject* canvas = nullptr;
    MenuUIOffline* menu = nullptr;
    eng::GameObject* mainPanel = nullptr;   // shown on panel 0
    eng::GameObject* lobbyRoot = nullptr;   // inside mainPanel; active in multiplayer only
    eng::GameObject* panelMaps = nullptr;   // panel 1
    eng::GameObject* panelGarage = nullptr; // panel 2
    eng::GameObject* popupLayer = nullptr;  // parent for popups, above the panels
    eng::FocusScope* screenScope = nullptr; // the screen's focus scope (set its defaultSelection)
};

using LobbyBuilder = std::function<void(MenuSceneParts& parts)>;
// Sets (or with an empty function clears) what builds the lobby into a multiplayer menu.
void SetLobbyBuilder(LobbyBuilder builder);

void BuildMenuScene(eng::Scene& scene);

}  // namespace scenes
