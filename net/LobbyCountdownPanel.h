#pragma once
// LobbyCountdownPanel: the "Match Starting in N" banner of the pre-match countdown, written by the
// host's countdown calls on every device.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

class LobbyCountdownPanel : public eng::Component {
public:
    eng::Ref<eng::Label> UIText;

    // Shows the number while it is not 0; 0 hides the banner.
    void Show(int seconds);
};
