#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the engine once per frame,
// after the frame updates.
//
//   eng::Routine Blink() {
//       panel->SetActive(true);
//       co_await eng::WaitForSeconds{1.0f};   // game time: stands still while paused
//       panel->SetActive(false);
//   }
//   StartRoutine(Blink());
//
// A routine runs synchronously up to its first co_await when started. It ends with its component,
// or when its object is deactivated, and must not outlive the data it captures.

#include <coroutine>
#include <cstdint>
#include <utility>

namespace eng {

class Routine {
public:
    struct promise_type {
        double wakeAtTime = 0.0;          // game time at which the wait is over
        std::int64_t suspendedFrame = 0;  // a wait always lasts into a later frame

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : m_Handle(handle) {}
    Routine(Routine&& other) noexcept : m_Handle(std::exchange(other.m_Handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_Handle = std::exchange(other.m_Handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(m_Handle, {}); }

private:
    void Reset() {
        if (m_Handle) m_Handle.destroy();
        m_Handle = {};
    }
    Handle m_Handle;
};

// Waits this many seconds of scaled game time (at least until the next frame).
struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the next frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

using RoutineId = std::uint64_t;

}  // namespace eng
