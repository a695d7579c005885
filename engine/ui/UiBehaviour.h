#pragma once
// Base of the components that take pointer events (controls, event triggers).
//
// The UI system finds the topmost raycast-target graphic under a pointer and walks up from its
// object to the first UiBehaviour that takes presses (and, separately, the first that takes
// drags). The press target gets Down, then Up when that pointer lifts (wherever it is) and Click
// when it lifts over it. Once a pointer moves far enough, a drag begins on the drag target; if that
// is another element, the press is cancelled (Up without Click), so a swipe across a carousel's
// buttons scrolls instead of clicking. Every pointer is tracked on its own: two fingers can hold two
// buttons.

#include "engine/core/Component.h"
#include "engine/ui/UiEvent.h"

namespace eng {

class UiBehaviour : public Component {
public:
    // Whether this element takes presses / drags now (a non-interactable control takes neither).
    virtual bool TakesPress() const { return false; }
    virtual bool TakesDrag() const { return false; }

    virtual void OnPointerDown(const PointerEventData&) {}
    // cancelled: the pointer went to a drag elsewhere, or the element stopped taking presses.
    virtual void OnPointerUp(const PointerEventData&, bool /*cancelled*/) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
};

}  // namespace eng
