/*
 * Lays the items out in a row and moves the content so that the selected one is centred. Drag and
 * button handlers mostly record a request in flags; OnFixedUpdate consumes them, changes
 * selectedPanID, glides the content and reports the selection. pansPos holds the content position
 * for each item, and contentVector mirrors the content's latest position for IsGliding and
 * ContentPosition.
 */
#include "menus/SnapCarousel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "state/GameController.h"

void SnapCarousel::OnCreate() {
    gameController = GameController::FindInScene();
}

void SnapCarousel::OnStart() {
    panCount = ItemCount();
    contentRect = gameObject().GetComponent<eng::RectTransform>();
    instPans.assign(static_cast<std::size_t>(panCount), nullptr);
    pansPos.assign(static_cast<std::size_t>(panCount), {});
    for (int i = 0; i < panCount; ++i) {
        eng::GameObject& item = CreateItem(gameObject(), i);
        instPans[i] = &item;
        if (i == 0) continue;
        auto& prev = eng::RectTransform::Of(*instPans[i - 1]);
        auto& rt = eng::RectTransform::Of(item);
        // Each item starts where the previous one's width ends, plus the gap. With item 0 at x 0,
        // 300 wide and a gap of 50, item 1 sits at 350 and is centred with the content at -350.
        rt.anchoredPosition.x = prev.anchoredPosition.x + prev.sizeDelta.x + static_cast<float>(panOffset);
        pansPos[i] = {-rt.anchoredPosition.x, -rt.anchoredPosition.y};
    }
    const int initial = InitialItem();
    selectedPanID = initial >= 0 && initial < panCount ? initial : 0;
}

eng::GameObject* SnapCarousel::SelectedItem() const {
    if (selectedPanID < 0 || selectedPanID >= static_cast<int>(instPans.size())) return nullptr;
    return instPans[selectedPanID];
}

bool SnapCarousel::IsGliding() const {
    if (isSwipe || pansPos.empty()) return isSwipe;
    // Each glide step covers a share of the way left, so arrival is judged within half a unit. A
    // step still waiting counts as gliding.
    return std::abs(pansPos[selectedPanID].x - contentVector.x) > 0.5f;
}

void SnapCarousel::Scrolling(bool scroll) { Scrolling(scroll, eng::Input::PointerPosition()); }

void SnapCarousel::Scrolling(bool scroll, eng::Vec2 pointerPx) {
    // The start point is taken only when a drag begins; repeated calls with true keep it.
    if (!isScrolling) posBegin = pointerPx;
    isScrolling = scroll;
    if (scroll) return;
    isDragged = true;
    isSwipe = true;
    // Any drag is one step: to the next item when the finger moved left.
    isSwipeRight = posBegin.x > pointerPx.x;
}

void SnapCarousel::OnDrag(eng::Vec2 deltaUnits) {
    if (!isScrolling) return;
    if (eng::RectTransform* rt = contentRect.Get()) {
        rt->anchoredPosition.x += deltaUnits.x;
        contentVector = rt->anchoredPosition;
    }
}

void SnapCarousel::OnButtonPrev_Click() { SlidePrevNext(false); }
void SnapCarousel::OnButtonNext_Click() { SlidePrevNext(true); }

void SnapCarousel::SlidePrevNext(bool blnSlideRight) {
    isSwipeRight = blnSlideRight;
    isDragged = true;
    isSwipe = true;
}

void SnapCarousel::OnFixedUpdate() {
    if (isSwipe) {
        // Cleared before the step, so one request moves one item; several clicks between two fixed
        // steps also count as one.
        isSwipe = false;
        const bool canMove = isSwipeRight ? selectedPanID < panCount - 1 : selectedPanID > 0;
        if (canMove) {
            if (GameController* c = gameController.Get()) c->PlaySoundFile(GameController::SOUND_UI_SLIDE);
            selectedPanID += isSwipeRight ? 1 : -1;
        }
    }
    // A finger on the carousel holds it; the glide takes over when it lets go.
    eng::RectTransform* rt = contentRect.Get();
    if (rt && !isScrolling && !pansPos.empty()) {
        const float x = rt->anchoredPosition.x;
        const float target = pansPos[selectedPanID].x;
        // With snapSpeed 10 and a step of 0.02 s, t is 0.2 and e is 0.104, so about a tenth of the
        // way left is covered. The clamp matters on long steps: at t 1.5 the curve would fall back
        // to 0.
        const float t = std::clamp(snapSpeed * eng::Time::FixedDeltaTime(), 0.0f, 1.0f);
        const float e = t * t * (3.0f - 2.0f * t);
        rt->anchoredPosition = {x + (target - x) * e, 0.0f};
        contentVector = rt->anchoredPosition;
    }
    // Comes after the step, so the new item is the one written. A request at either end writes the
    // unchanged item again.
    if (isDragged) {
        isDragged = false;
        WriteSelection(selectedPanID);
    }
}
