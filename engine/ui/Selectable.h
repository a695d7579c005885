#pragma once
// Base of the controls (Button, Toggle, Slider, InputField): an interactable flag and the colours
// that tint the target graphic by state.

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiBehaviour.h"

namespace eng {

// A step of keyboard or gamepad focus (see FocusSystem.h).
enum class MoveDirection { Left, Right, Up, Down };

struct ColorBlock {
    Color normal = Color::White();
    Color highlighted = {0.96f, 0.96f, 0.96f, 1.0f};
    Color pressed = {0.78f, 0.78f, 0.78f, 1.0f};
    Color disabled = {0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public UiBehaviour {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    ColorBlock colors;
    // The graphic tinted by state; the object's own Graphic when not set.
    Ref<Graphic> targetGraphic;

    bool Interactable() const { return m_Interactable; }
    void Interactable(bool interactable);
    State CurrentState() const;
    bool IsPressed() const { return m_PressCount > 0; }
    // Pointers holding it now.
    int PressCount() const { return m_PressCount; }

    // Keyboard and gamepad focus (FocusSystem): whether arrows can land here, and a hook that may
    // take an arrow itself (a carousel steps) by returning true, so the focus stays.
    bool navigable = true;
    std::function<bool(MoveDirection)> onMove;
    // Enter or the A button on the focused control: what a click would do.
    virtual void OnSubmit() {}

    bool TakesPress() const override { return m_Interactable; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e, bool cancelled) override;
    void OnPointerEnter() override;
    void OnPointerExit() override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void ApplyTint();

private:
    bool m_Interactable = true;
    int m_PressCount = 0;  // pointers holding it
    bool m_Hovered = false;
};

}  // namespace eng
