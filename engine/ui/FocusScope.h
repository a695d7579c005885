#pragma once
// A screen or popup that keyboard and gamepad focus stays inside (see FocusSystem.h). The scope
// that became active last is the top one: arrows only reach its controls, and when it opens the
// focus moves to defaultSelection (or its first control). When it closes, the focus goes back to
// where it was before it opened. Enter on a text field ends its edit and moves the focus to
// mainSelection, the button that confirms the panel. A back press (Escape, the back key, B) while it is on top runs
// onBack when that has listeners, and is then taken from everyone else: a popup closes on back
// before the screen behind it goes back a step.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace eng {

class FocusScope final : public Component {
public:
    FocusScope() { UsesFrameSteps(false); }

    Ref<Selectable> defaultSelection;
    // The panel's main button: Enter that ends the edit of a text field moves the focus here.
    Ref<Selectable> mainSelection;
    UiEvent<> onBack;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class FocusSystem;
    Ref<Selectable> m_Return;  // focus when the scope opened
    long m_Order = 0;          // activation order; the highest is on top
};

// A panel inside a scope (a top bar, a card): an arrow goes to the nearest control ahead within
// the same panel first, and only then to another panel's.
class FocusGroup final : public Component {
public:
    FocusGroup() { UsesFrameSteps(false); }
};

}  // namespace eng
