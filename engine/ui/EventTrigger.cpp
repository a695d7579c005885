/*
 * Claims presses or drags only while at least one event of that group has a listener.
 */
#include "engine/ui/EventTrigger.h"

namespace eng {

bool EventTrigger::TakesPress() const {
    return onPointerDown.ListenerCount() + onPointerUp.ListenerCount() + onClick.ListenerCount() > 0;
}

bool EventTrigger::TakesDrag() const {
    return onBeginDrag.ListenerCount() + onDrag.ListenerCount() + onEndDrag.ListenerCount() > 0;
}

}  // namespace eng
