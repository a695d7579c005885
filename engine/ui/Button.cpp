/*
 * Turns pointer calls into the three button events by comparing the press state around the
 * Selectable base calls.
 */
#include "engine/ui/Button.h"

namespace eng {

void Button::Click() {
    if (Interactable() && IsActiveAndEnabled()) onClick.Invoke();
}

void Button::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (PressCount() == 1) onPress.Invoke();
}

void Button::OnPointerUp(const PointerEventData& e, bool cancelled) {
    // Read before the base call, which may drop the last press.
    const bool wasPressed = IsPressed();
    Selectable::OnPointerUp(e, cancelled);
    if (wasPressed && !IsPressed()) onRelease.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (Interactable()) onClick.Invoke();
}

}  // namespace eng
