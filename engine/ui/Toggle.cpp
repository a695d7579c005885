/*
 * Keeps a toggle's state, the visibility of its graphic and the exclusivity of its group in step.
 * Clicks and both setters end in Set, which stores the state, updates the graphic, has the group
 * turn the others off and lastly notifies listeners.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace eng {

void Toggle::OnCreate() {
    Selectable::OnCreate();
    ShowGraphic();
}

void Toggle::OnDestroy() {
    if (m_Group) m_Group->Remove(this);
    m_Group = nullptr;
}

void Toggle::IsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Group(ToggleGroup* group) {
    if (m_Group == group) return;
    if (m_Group) m_Group->Remove(this);
    m_Group = group;
    if (m_Group) {
        m_Group->Add(this);
        if (m_IsOn) m_Group->TurnedOn(this);
    }
}

void Toggle::Set(bool on, bool notify) {
    if (m_IsOn == on) {
        // Refreshes even when nothing changed, since graphic may have been assigned after the
        // state was set.
        ShowGraphic();
        return;
    }
    m_IsOn = on;
    ShowGraphic();
    // The others switch off with notification, even when this toggle was set silently, and their
    // listeners run before this one's.
    if (on && m_Group) m_Group->TurnedOn(this);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->Enabled(m_IsOn);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!Interactable()) return;
    if (m_IsOn && m_Group && !m_Group->allowSwitchOff) return;
    IsOn(!m_IsOn);
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : m_Toggles)
        if (t->IsOn()) return t;
    return nullptr;
}

void ToggleGroup::Add(Toggle* t) {
    if (std::find(m_Toggles.begin(), m_Toggles.end(), t) == m_Toggles.end()) m_Toggles.push_back(t);
}

void ToggleGroup::Remove(Toggle* t) { std::erase(m_Toggles, t); }

void ToggleGroup::TurnedOn(Toggle* on) {
    const std::vector<Toggle*> toggles = m_Toggles;  // listeners may regroup
    for (Toggle* t : toggles)
        if (t != on && t->IsOn()) t->IsOn(false);
}

void ToggleGroup::OnDestroy() {
    for (Toggle* t : m_Toggles) t->m_Group = nullptr;
    m_Toggles.clear();
}

}  // namespace eng
