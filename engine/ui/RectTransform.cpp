/*
 * Works out an element's rectangle and screen map from its anchors, pivot, offset and size. Place
 * and the Stretch calls only set those inputs; Layout computes the results from the parent's
 * rectangle and map, so a parent has to be laid out before its children.
 */
#include "engine/ui/RectTransform.h"

#include <cassert>

namespace eng {

RectTransform& RectTransform::Of(GameObject& object) {
    auto* rt = object.GetComponent<RectTransform>();
    assert(rt && "UI object without a RectTransform");
    return *rt;
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
    pivot = pivotPoint;
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    StretchBetween({0.0f, 0.0f}, {1.0f, 1.0f}, left, bottom, right, top);
}

void RectTransform::StretchBetween(Vec2 min, Vec2 max, float left, float bottom, float right, float top) {
    anchorMin = min;
    anchorMax = max;
    pivot = {0.5f, 0.5f};
    // Margins of 10 left and 30 right in a parent 100 wide give a width of 60 and a centre at 40,
    // so the edges fall at 10 and 70.
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

void RectTransform::Layout(Rect parent, const Affine2& parentToScreen) {
    const Vec2 aMin{parent.x + anchorMin.x * parent.w, parent.y + anchorMin.y * parent.h};
    const Vec2 aMax{parent.x + anchorMax.x * parent.w, parent.y + anchorMax.y * parent.h};
    const Vec2 span = aMax - aMin;
    const Vec2 size{span.x + sizeDelta.x, span.y + sizeDelta.y};
    m_PositionInParent = Vec2{aMin.x + span.x * pivot.x, aMin.y + span.y * pivot.y} + anchoredPosition;
    // The origin is the pivot, which makes the rotation and scale below act around it.
    m_Rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    const GameObject& o = gameObject();
    Vec2 scale = o.LocalScale();
    if (tiltXDeg != 0.0f) scale.y *= std::cos(tiltXDeg * kDegToRad);
    m_ToScreen = parentToScreen * Affine2::Pose(m_PositionInParent, o.LocalRotation(), scale);
}

void RectTransform::SetLayout(Rect rect, const Affine2& toScreen) {
    m_Rect = rect;
    m_PositionInParent = {};
    m_ToScreen = toScreen;
}

}  // namespace eng
