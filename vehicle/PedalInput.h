#pragma once
// PedalInput: the keyboard and a gamepad as a second pair of pedals. Right arrow, D or the right
// trigger hold gas; left arrow, A or the left trigger hold brake. Like the on-screen pedals it
// only writes the race state's gas and brake flags: while a key is held its flag is raised every
// frame (the vehicle drops the flags while the tank is empty), and when the key is let go the
// flag is lowered once, so an on-screen pedal held at the same time is not fought every frame;
// not even once while that pedal (gasButton, brakeButton, when set) is still held.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

class PedalInput : public eng::Component {
public:
    eng::Ref<eng::Button> gasButton;
    eng::Ref<eng::Button> brakeButton;

    // A trigger counts as pressed past kTriggerDown and as released below kTriggerUp.
    static constexpr float kTriggerDown = 0.5f;
    static constexpr float kTriggerUp = 0.3f;

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    struct Pedal {
        bool isKeyHeld = false;
        bool isTriggerHeld = false;
        bool wasHeld = false;
    };
    static void Follow(Pedal& pedal, bool keyDown, float trigger, const eng::Button* onScreen, void (*write)(bool));

    Pedal m_Gas;
    Pedal m_Brake;
};
