#pragma once
// TurboSpeed: the power turbo control. A press switches the turbo on for 2 s of game time (the
// local player's wheel motors then run 500 faster) and plays the audio source on this object;
// presses do not extend each other, the first countdown to end switches it off. It can be used as
// many times per race as the power turbo part level; after the last use the count text is empty
// and the control stops responding (it stays visible).
//
// Scene content: panelTurbo (the control's object, carrying its Button), textTurbo (uses left)
// and an AudioSource with the turbo sound on this object; bind the click to
// Button_Turbo_Activated.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"

class GameController;

class TurboSpeed : public eng::Component {
public:
    static constexpr float kTurboSec = 2.0f;

    eng::ObjectRef panelTurbo;
    eng::Ref<eng::Label> textTurbo;

    void Button_Turbo_Activated();
    int TurboLevel() const { return iTurboLevel; }

protected:
    void OnStart() override;

private:
    eng::Routine TurboCountdown(float p_countdown);

    int iTurboLevel = 0;
    GameController* gameController = nullptr;
};
