/*
 * Gates race controls and stamps them with a phase, all through one shared State. Pass drops,
 * records or admits a press by the flags that Replaying and PressFromReplay set. Frame counts from
 * the base BeginFrames stores.
 */
#include "state/RaceInputs.h"

#include "engine/core/Time.h"

namespace RaceInputs {
namespace {

struct State {
    Listener recorder;
    bool replaying = false;
    bool firing = false;
    bool startHeld = false;
    std::int64_t frameBase = 0;
    std::int64_t inputDoneFrame = -1;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

bool Pass(RaceControl control) {
    State& s = S();
    if (s.replaying) return s.firing;
    if (s.recorder) s.recorder(control, Phase());
    return true;
}

void Record(Listener listener) { S().recorder = std::move(listener); }

void Replaying(bool on) { S().replaying = on; }
bool IsReplaying() { return S().replaying; }

void PressFromReplay(RaceControl, const std::function<void()>& press) {
    State& s = S();
    // Restoring the old value, not false, keeps an outer press passing after a nested one.
    const bool was = s.firing;
    s.firing = true;
    press();
    s.firing = was;
}

void HoldStart(bool held) { S().startHeld = held; }
bool IsStartHeld() { return S().startHeld; }

void BeginFrames() {
    S().frameBase = eng::Time::FrameCount();
    S().inputDoneFrame = -1;
}

std::int64_t Frame() { return eng::Time::FrameCount() - S().frameBase; }

void MarkInputDone() { S().inputDoneFrame = eng::Time::FrameCount(); }

// A mark made in frame 120 gives Update until the count reaches 121, so nothing needs resetting.
RacePhase Phase() { return S().inputDoneFrame == eng::Time::FrameCount() ? RacePhase::Update : RacePhase::Input; }

}  // namespace RaceInputs
