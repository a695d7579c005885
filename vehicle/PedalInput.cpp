/*
 * Merges keyboard and gamepad into the race state's gas and brake flags. Every frame both pedals
 * pass through Follow, which remembers whether a pedal was held the frame before and so can tell a
 * release from a pedal that was never pressed.
 */
#include "vehicle/PedalInput.h"

#include "engine/input/Input.h"
#include "state/GameController.h"

void PedalInput::Follow(Pedal& pedal, bool keyDown, float trigger, const eng::Button* onScreen,
                        void (*write)(bool)) {
    pedal.isKeyHeld = keyDown;
    // The threshold depends on the last state, so a trigger resting at 0.4 stays pressed if it was
    // pressed and released if it was not, without flicker.
    pedal.isTriggerHeld = trigger > (pedal.isTriggerHeld ? kTriggerUp : kTriggerDown);
    const bool held = pedal.isKeyHeld || pedal.isTriggerHeld;
    if (held) write(true);
    else if (pedal.wasHeld && !(onScreen && onScreen->IsPressed())) write(false);
    pedal.wasHeld = held;
}

void PedalInput::OnUpdate() {
    using eng::Input::GamepadAxisValue;
    using eng::Input::IsKeyDown;
    Follow(m_Gas, IsKeyDown(eng::Key::Right) || IsKeyDown(eng::Key::D),
           GamepadAxisValue(eng::GamepadAxis::RightTrigger), gasButton.Get(), &GameController::IsGasPressed);
    Follow(m_Brake, IsKeyDown(eng::Key::Left) || IsKeyDown(eng::Key::A),
           GamepadAxisValue(eng::GamepadAxis::LeftTrigger), brakeButton.Get(), &GameController::IsBrakePressed);
}

void PedalInput::OnDisable() {
    // A pedal not held here is left alone, so disabling this component does not drop an on-screen
    // press.
    if (m_Gas.wasHeld) GameController::IsGasPressed(false);
    if (m_Brake.wasHeld) GameController::IsBrakePressed(false);
    m_Gas = {};
    m_Brake = {};
}
