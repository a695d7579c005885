#pragma once
// Pointer and drag events of any UI element, for scene code to bind (a carousel's drag begin and
// end, a custom hold control).

#include "engine/ui/UiBehaviour.h"

namespace eng {

class EventTrigger : public UiBehaviour {
public:
    UiEvent<const PointerEventData&> onPointerDown;
    UiEvent<const PointerEventData&> onPointerUp;
    UiEvent<const PointerEventData&> onClick;
    UiEvent<const PointerEventData&> onBeginDrag;
    UiEvent<const PointerEventData&> onDrag;
    UiEvent<const PointerEventData&> onEndDrag;

    bool TakesPress() const override;
    bool TakesDrag() const override;
    void OnPointerDown(const PointerEventData& e) override { onPointerDown.Invoke(e); }
    void OnPointerUp(const PointerEventData& e, bool) override { onPointerUp.Invoke(e); }
    void OnPointerClick(const PointerEventData& e) override { onClick.Invoke(e); }
    void OnBeginDrag(const PointerEventData& e) override { onBeginDrag.Invoke(e); }
    void OnDrag(const PointerEventData& e) override { onDrag.Invoke(e); }
    void OnEndDrag(const PointerEventData& e) override { onEndDrag.Invoke(e); }
};

}  // namespace eng
