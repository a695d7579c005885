#pragma once
// A push button. onClick runs when a pointer that went down on it lifts over it; onPress and
// onRelease run when a pointer goes down on it and when that pointer lifts (anywhere), which is
// what a pedal needs. With several pointers on one button, onPress runs for the first and
// onRelease for the last.

#include "engine/ui/Selectable.h"

namespace eng {

class Button : public Selectable {
public:
    UiEvent<> onClick;
    UiEvent<> onPress;
    UiEvent<> onRelease;

    // Runs the click actions as if clicked, when interactable.
    void Click();

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e, bool cancelled) override;
    void OnPointerClick(const PointerEventData& e) override;
    void OnSubmit() override { Click(); }
};

}  // namespace eng
