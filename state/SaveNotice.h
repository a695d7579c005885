#pragma once
// The strip at the top of the screen that tells the player when progress is not reaching the
// disk ("Your progress can't be saved: the storage is full"), shown once for a while each time the
// problem starts or changes, and the messages of a purchase or reward that had to be undone. It
// lives on an object kept across scenes, above every other canvas.

#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace eng {
class GameObject;
class Label;
class Scene;
}  // namespace eng

class SaveNotice : public eng::Component {
public:
    static constexpr double kShowSec = 6.0;

    // Builds the kept-alive notice in scene unless one exists.
    static void CreateOnce(eng::Scene& scene);

    // Shows text for kShowSec (a purchase that was undone). No-op without a notice (tests).
    static void Say(std::string text);
    // The message of a purchase or reward whose write failed: "The purchase couldn't be saved, so
    // it was undone (the storage is full)".
    static void SayUndone(std::string_view what);
    // What the strip shows now; empty while hidden.
    static std::string Shown();

    eng::GameObject* strip = nullptr;
    eng::Label* label = nullptr;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void Show(std::string text);

    std::string m_LastProblem;
    std::string m_Text;
    double m_Until = 0.0;
};
