#pragma once
// A Component is one behaviour attached to a GameObject. The engine calls its steps in this order
// (see Engine.h for the whole frame):
//
//   OnCreate      once, when its object is first active in the scene (right after a scene is
//                 built, when instantiated, or on first activation of an object created inactive)
//   OnEnable      after OnCreate, and whenever the component becomes active and enabled again
//   OnStart       once, before its first fixed step or frame update
//   OnFixedUpdate every fixed step (0.02 s of game time), before the physics step
//   OnTrigger*    after the physics step, for trigger overlaps (enter, every step while it lasts, exit)
//   OnUpdate      every frame
//   OnLateUpdate  every frame, after the timed routines
//   OnDisable     when it stops being active and enabled, and before OnDestroy
//   OnDestroy     once, at the end of the frame in which its object was destroyed
//
// Inactive objects and disabled components get no steps. Components are owned by their object.

#include <cstdint>
#include <string>

#include "engine/core/Routine.h"

namespace eng {

class GameObject;
class Collider;

// One address per component type: GetComponent compares these before it falls back to a
// dynamic_cast, which on this platform compares type names as strings.
template <class T>
inline const void* ComponentTypeKey() {
    static const char key = 0;
    return &key;
}

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *m_Object; }

    bool Enabled() const { return m_Enabled; }
    void Enabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Starts a timed routine owned by this component; it ends with the component or when the
    // object is deactivated. Returns 0 (and logs) when the object is inactive.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

protected:
    // Components that only hold data for an engine system (sprites, colliders, layout) call this
    // with false in their constructor, so the frame loop can pass over them.
    void UsesFrameSteps(bool uses) {
        if (uses) m_UnusedSteps &= static_cast<std::uint8_t>(~kFrameSteps);
        else m_UnusedSteps |= kFrameSteps;
    }

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    // The base versions of these and of the trigger steps do nothing but tell the engine to pass
    // this component over for that step from then on.
    virtual void OnFixedUpdate() { m_UnusedSteps |= kFixedStep; }
    virtual void OnUpdate() { m_UnusedSteps |= kFrameStep; }
    virtual void OnLateUpdate() { m_UnusedSteps |= kLateStep; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) { m_UnusedSteps |= kTriggerEnter; }
    virtual void OnTriggerStay(Collider& /*other*/) { m_UnusedSteps |= kTriggerStay; }
    virtual void OnTriggerExit(Collider& /*other*/) { m_UnusedSteps |= kTriggerExit; }

private:
    friend class GameObject;
    friend class Engine;
    friend class TriggerDispatch;

    GameObject* m_Object = nullptr;
    const void* m_TypeKey = nullptr;  // ComponentTypeKey of its exact type
    bool m_Enabled = true;
    static constexpr std::uint8_t kFixedStep = 1, kFrameStep = 2, kLateStep = 4;
    static constexpr std::uint8_t kFrameSteps = kFixedStep | kFrameStep | kLateStep;
    static constexpr std::uint8_t kTriggerEnter = 8, kTriggerStay = 16, kTriggerExit = 32;
    // Steps passed over: those whose base version ran (not overridden), and every frame step of
    // a component that said it uses none.
    std::uint8_t m_UnusedSteps = 0;
    bool UsesSomeFrameStep() const { return (m_UnusedSteps & kFrameSteps) != kFrameSteps; }
    bool m_Created = false;
    bool m_Started = false;
    bool m_EnableNotified = false;  // OnEnable ran and OnDisable has not yet
    bool m_Destroyed = false;
};

}  // namespace eng
