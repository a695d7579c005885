/*
 * Turns changes of the enabled flag into paired OnEnable and OnDisable calls, and hands routine
 * requests to the current Engine.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {

void Component::Enabled(bool enabled) {
    if (m_Enabled == enabled) return;
    m_Enabled = enabled;
    // Before creation or on an inactive object only the flag changes.
    if (!m_Object || !m_Created || !m_Object->ActiveInHierarchy() || m_Object->IsDestroyed()) return;
    if (enabled && !m_EnableNotified) {
        // Set before the hook, so an OnEnable that disables its own component still gets
        // OnDisable.
        m_EnableNotified = true;
        OnEnable();
    } else if (!enabled && m_EnableNotified) {
        m_EnableNotified = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const { return m_Enabled && m_Object && m_Object->ActiveInHierarchy(); }

RoutineId Component::StartRoutine(Routine routine) { return Engine::Current().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { Engine::Current().StopRoutine(id); }
void Component::StopAllRoutines() { Engine::Current().StopRoutines(*this); }

}  // namespace eng
