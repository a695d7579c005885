/*
 * Reduces an interactable flag, a count of held pointers and a hover flag to one state, which
 * picks the target graphic's tint. Whatever changes one of these inputs calls ApplyTint
 * afterwards, and a new input must do the same or the colour goes stale. While enabled, the
 * control is also listed in the shared EnabledSet.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/EnabledSet.h"

namespace eng {

void Selectable::OnCreate() {
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
    ApplyTint();
}

void Selectable::OnEnable() {
    EnabledSet<Selectable>::Add(this);
    ApplyTint();
}

void Selectable::OnDisable() {
    EnabledSet<Selectable>::Remove(this);
    // Otherwise the control could come back highlighted when enabled again.
    m_Hovered = false;
    ApplyTint();
}

void Selectable::Interactable(bool interactable) {
    m_Interactable = interactable;
    ApplyTint();
}

Selectable::State Selectable::CurrentState() const {
    // The order is the priority: disabled hides a press, and a press hides hover.
    if (!m_Interactable) return State::Disabled;
    if (m_PressCount > 0) return State::Pressed;
    if (m_Hovered) return State::Highlighted;
    return State::Normal;
}

void Selectable::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    switch (CurrentState()) {
        case State::Normal: g->Tint(colors.normal); break;
        case State::Highlighted: g->Tint(colors.highlighted); break;
        case State::Pressed: g->Tint(colors.pressed); break;
        case State::Disabled: g->Tint(colors.disabled); break;
    }
}

void Selectable::OnPointerDown(const PointerEventData&) {
    ++m_PressCount;
    ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData&, bool) {
    // With two pointers down, lifting one leaves the count at 1 and the control pressed; an
    // unmatched release leaves it at 0.
    if (m_PressCount > 0) --m_PressCount;
    ApplyTint();
}

void Selectable::OnPointerEnter() {
    m_Hovered = true;
    ApplyTint();
}

void Selectable::OnPointerExit() {
    m_Hovered = false;
    ApplyTint();
}

}  // namespace eng
