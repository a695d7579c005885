/*
 * Adds a UI system to the engine when none is current at creation, and removes that one again on
 * destroy.
 */
#include "net/EventSystemChecker.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

EventSystemChecker::EventSystemChecker() = default;
EventSystemChecker::~EventSystemChecker() {
    // Covers destruction without OnDestroy; the engine may already be gone by then.
    if (ownSystem && eng::Engine::Exists()) eng::Engine::Current().RemoveSystem(ownSystem.get());
}

void EventSystemChecker::OnCreate() {
    if (eng::UiSystem::Current()) return;
    ownSystem = std::make_unique<eng::UiSystem>();
    eng::Engine::Current().AddSystem(ownSystem.get());
}

void EventSystemChecker::OnDestroy() {
    if (!ownSystem) return;
    eng::Engine::Current().RemoveSystem(ownSystem.get());
    ownSystem.reset();
}
