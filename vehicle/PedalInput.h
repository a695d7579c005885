#pragma once
// PedalInput: the keyboard and a gamepad as a second pair of pedals. Right arrow, D or the right
// trigger hold gas; left arrow, A or the left trigger hold brake. Like the on-screen pedals it
// only writes the race state's gas and brake flags: while a key is held its flag is raised every
// frame (the vehicle drops the flags while the tank is empty), and when the key is let go the
// flag is lowered once, so an on-screen pedal held at the same time is not fought every frame.

#include "engine/core/Component.h"

class PedalInput : public eng::Component {
public:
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
    static bool Follow(Pedal& pedal, bool keyDown, float trigger, void (*write)(bool));

    Pedal m_Gas;
    Pedal m_Brake;
};
