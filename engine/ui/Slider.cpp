/*
 * Keeps a value between two bounds and shows it through the anchors of the fill and handle
 * rectangles. Setters and pointer input all end in Set, which clamps, rounds, updates the visuals
 * and then notifies if the value changed. Only anchors are written here; the next layout turns
 * them into positions.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace eng {

void Slider::OnCreate() {
    Selectable::OnCreate();
    UpdateVisuals();
}

void Slider::MinValue(float v) {
    m_Min = m_WholeNumbers ? std::round(v) : v;
    // Setting the same value again applies the new bound: with value 3 and maximum 10, a minimum
    // of 5 moves the value to 5 and notifies.
    Set(m_Value, true);
}

void Slider::MaxValue(float v) {
    m_Max = m_WholeNumbers ? std::round(v) : v;
    Set(m_Value, true);
}

void Slider::WholeNumbers(bool whole) {
    m_WholeNumbers = whole;
    if (whole) {
        // Whole bounds keep Set's rounding in range; a maximum of 9.6 would let 9.6 round up to
        // 10.
        m_Min = std::round(m_Min);
        m_Max = std::round(m_Max);
    }
    Set(m_Value, true);
}

void Slider::Value(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::NormalizedValue() const {
    // Equal bounds would divide by zero, so they read as the start.
    if (m_Max == m_Min) return 0.0f;
    return std::clamp((m_Value - m_Min) / (m_Max - m_Min), 0.0f, 1.0f);
}

void Slider::NormalizedValue(float t) { Set(Lerp(m_Min, m_Max, std::clamp(t, 0.0f, 1.0f)), true); }

void Slider::Set(float v, bool notify) {
    // The bounds may run backwards, and std::clamp needs them in order.
    const float lo = std::min(m_Min, m_Max), hi = std::max(m_Min, m_Max);
    v = std::clamp(v, lo, hi);
    if (m_WholeNumbers) v = std::round(v);
    const bool changed = v != m_Value;
    m_Value = v;
    // Runs even for an unchanged value, since a moved bound shifts its fraction, and before the
    // callback so that a handler finds the visuals current.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::UpdateVisuals() {
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const float t = NormalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        // Reversed fills grow from the far end: t = 0.25 spans 0.75 to 1, and the handle sits at
        // 0.75.
        const float from = reversed ? 1.0f - t : 0.0f, to = reversed ? 1.0f : t;
        if (vertical) {
            fill->anchorMin = {0.0f, from};
            fill->anchorMax = {1.0f, to};
        } else {
            fill->anchorMin = {from, 0.0f};
            fill->anchorMax = {to, 1.0f};
        }
    }
    if (RectTransform* handle = handleRect.Get()) {
        const float at = reversed ? 1.0f - t : t;
        if (vertical) {
            handle->anchorMin = {0.0f, at};
            handle->anchorMax = {1.0f, at};
        } else {
            // Equal anchors along the slide axis leave the handle's length there to its sizeDelta
            // alone.
            handle->anchorMin = {at, 0.0f};
            handle->anchorMax = {at, 1.0f};
        }
    }
}

void Slider::FromPointer(Vec2 screenPx) {
    RectTransform* area = fillArea.Get();
    if (!area) area = gameObject().GetComponent<RectTransform>();
    if (!area) return;
    const Rect r = area->LocalRect();
    const Vec2 p = area->ScreenToLocal(screenPx);
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const float span = vertical ? r.h : r.w;
    if (span <= 0.0f) return;
    // The rectangle's origin is its pivot, so its near edge is subtracted: width 200 with x = -100
    // and p.x = 50 gives 0.75, or 0.25 once reversed.
    float t = vertical ? (p.y - r.y) / span : (p.x - r.x) / span;
    t = std::clamp(t, 0.0f, 1.0f);
    NormalizedValue(reversed ? 1.0f - t : t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    // The base call comes first to count the press and tint; the value then jumps to the pointer
    // without waiting for a drag.
    Selectable::OnPointerDown(e);
    if (Interactable()) FromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (Interactable()) FromPointer(e.position);
}

}  // namespace eng
