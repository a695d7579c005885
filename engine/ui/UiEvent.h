#pragma once
// A list of actions run when a control fires (a button's click, a slider's new value).
// Listeners run in the order added; one may add or remove listeners while the event runs, which
// takes effect from the next invocation.

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) { m_Listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_Listeners.clear(); }
    int ListenerCount() const { return static_cast<int>(m_Listeners.size()); }
    void Invoke(Args... args) const {
        const std::vector<Listener> snapshot = m_Listeners;
        for (const Listener& l : snapshot)
            if (l) l(args...);
    }

private:
    std::vector<Listener> m_Listeners;
};

// What a pointer handler is told. Positions are screen pixels (y down).
struct PointerEventData {
    int pointerId = 0;
    Vec2 position;
    Vec2 pressPosition;  // where this pointer went down
    Vec2 delta;          // movement since the last event of this pointer
};

}  // namespace eng
