/*
 * Guards the instance slot: a duplicate destroys its object before claiming it, and later clears
 * nothing.
 */
#include "state/Persistent.h"

#include "engine/core/Engine.h"

void Persistent::OnCreate() {
    if (s_Instance && s_Instance != this) {
        eng::Destroy(&gameObject());
        return;
    }
    s_Instance = this;
    eng::DontDestroyOnLoad(&gameObject().Root());
}

void Persistent::OnDestroy() {
    if (s_Instance == this) s_Instance = nullptr;
}
