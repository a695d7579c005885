#pragma once
// An on/off control; a click flips it. graphic (a checkmark) shows while it is on. Toggles in one
// ToggleGroup are exclusive: turning one on turns the others off.

#include <vector>

#include "engine/ui/Selectable.h"

namespace eng {

class ToggleGroup;

class Toggle : public Selectable {
public:
    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    bool IsOn() const { return m_IsOn; }
    void IsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* Group() const { return m_Group; }
    void Group(ToggleGroup* group);

    void OnPointerClick(const PointerEventData& e) override;
    void OnSubmit() override { OnPointerClick({}); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();

    bool m_IsOn = false;
    ToggleGroup* m_Group = nullptr;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;  // false: clicking the one that is on keeps it on

    const std::vector<Toggle*>& Toggles() const { return m_Toggles; }
    Toggle* ActiveToggle() const;

protected:
    void OnDestroy() override;

private:
    friend class Toggle;
    void Add(Toggle* t);
    void Remove(Toggle* t);
    void TurnedOn(Toggle* t);
    std::vector<Toggle*> m_Toggles;
};

}  // namespace eng
