#pragma once
// LobbyTopPanel: the lobby's status bar (connection light, status word, address). Hidden during a
// race; there Escape shows or hides it.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

class LobbyTopPanel : public eng::Component {
public:
    bool isInGame = false;
    bool isDisplayed = true;

    // Shows or hides every child of the bar and its own background.
    void ToggleVisibility(bool visible);

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    eng::Image* panelImage = nullptr;
};
