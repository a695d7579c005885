#pragma once
// HelpMultiplayer: the multiplayer help control; shows panelHelp when there is one.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class HelpMultiplayer : public eng::Component {
public:
    eng::ObjectRef panelHelp;

    void OnButtonHelpClick() {
        if (eng::GameObject* panel = panelHelp.Get()) panel->SetActive(true);
    }
};
