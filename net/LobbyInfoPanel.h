#pragma once
// LobbyInfoPanel: the lobby's modal message with one button ("Connecting..." with "Cancel",
// "Kicked by Server" with "Close", a connection error). Pressing the button runs the caller's
// action first, then hides the panel.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

class LobbyInfoPanel : public eng::Component {
public:
    eng::Ref<eng::Label> infoText;
    eng::Ref<eng::Label> buttonText;
    eng::Ref<eng::Button> singleButton;

    void Display(const std::string& info, const std::string& buttonInfo, std::function<void()> buttonClbk = {});
    bool IsShown() const { return gameObject().ActiveSelf(); }
    const std::string& Message() const { return message; }

private:
    std::string message;
};
