#pragma once
// A value between min and max, shown by a fill and/or a handle and set by pressing or dragging
// along it. Non-interactable sliders only show the value (the race distance bar).
//
// The fill's RectTransform is stretched from the start to the value and the handle's is anchored
// at the value, inside their parents; the pointer maps to a value across fillArea (the slider's
// own rectangle when not set).

#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace eng {

class Slider : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Ref<RectTransform> fillArea;
    Direction direction = Direction::LeftToRight;
    UiEvent<float> onValueChanged;

    float MinValue() const { return m_Min; }
    void MinValue(float v);
    float MaxValue() const { return m_Max; }
    void MaxValue(float v);
    bool WholeNumbers() const { return m_WholeNumbers; }
    void WholeNumbers(bool whole);
    float Value() const { return m_Value; }
    void Value(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void NormalizedValue(float t);

    bool TakesDrag() const override { return Interactable(); }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

protected:
    void OnCreate() override;

private:
    void Set(float v, bool notify);
    void FromPointer(Vec2 screenPx);
    void UpdateVisuals();

    float m_Min = 0.0f;
    float m_Max = 1.0f;
    bool m_WholeNumbers = false;
    float m_Value = 0.0f;
};

}  // namespace eng
