#pragma once
// EventSystemChecker: makes sure the scene's controls get pointer and key events. The UI system
// is the engine's one dispatcher; a scene run on an engine that has none (a bare test engine) gets
// its own, kept by this component for as long as it lives.

#include <memory>

#include "engine/core/Component.h"

namespace eng {
class UiSystem;
}

class EventSystemChecker : public eng::Component {
public:
    EventSystemChecker();
    ~EventSystemChecker() override;
    bool MadeOwnDispatcher() const { return ownSystem != nullptr; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    std::unique_ptr<eng::UiSystem> ownSystem;
};
