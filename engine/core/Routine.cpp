#include "engine/core/Routine.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

void Routine::promise_type::unhandled_exception() noexcept {
    // No exception may cross the frame loop; a throwing routine is a programmer mistake.
    Log::Error("unhandled exception in a timed routine");
    std::abort();
}

void WaitForSeconds::await_suspend(Routine::Handle handle) const noexcept {
    handle.promise().wakeAtTime = Time::Now() + static_cast<double>(seconds);
    handle.promise().suspendedFrame = Time::FrameCount();
}

void NextFrame::await_suspend(Routine::Handle handle) const noexcept {
    handle.promise().wakeAtTime = 0.0;
    handle.promise().suspendedFrame = Time::FrameCount();
}

}  // namespace eng
