#pragma once
// Timed routines: C++20 coroutines that wait in seconds of game time or for a
// frame. A behaviour writes
//
//     platform::Routine Blink() {
//         light->SetEnabled(true);
//         co_await platform::WaitSeconds(0.2f);
//         light->SetEnabled(false);
//     }
//
// and starts it with StartRoutine(Blink()). The engine owns running routines;
// the handle it returns can be checked and stopped after the routine ended.

#include <cstdint>
#include <exception>
#include <utility>

// The browser build's C++ library (emscripten 3.1.6) still keeps coroutines
// in std::experimental; the desktop's has them in std.
#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::coro {
using std::coroutine_handle;
using std::suspend_always;
} // namespace platform::coro
#else
#include <experimental/coroutine>
namespace platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace platform::coro
#endif

namespace platform {

class RoutineScheduler;

/// What a routine waits for between two of its steps.
struct RoutineWait {
    enum class Kind { None, Seconds, Frames, Realtime, Routine };
    Kind kind = Kind::None;
    float seconds = 0.0f;
    int frames = 0;
    std::uint64_t routine = 0; // id of a routine to wait for
};

/// The coroutine type of timed routines.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    /// Gives up ownership of the coroutine (to the scheduler).
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};
} // namespace detail

/// Waits `seconds` of game time (scaled; stands still at time scale 0).
/// A wait of 0 or less resumes on the next frame.
inline detail::WaitAwaiter WaitSeconds(float seconds) {
    return {{RoutineWait::Kind::Seconds, seconds, 0, 0}};
}
/// Waits `seconds` of real time, unaffected by the time scale.
inline detail::WaitAwaiter WaitRealtime(float seconds) {
    return {{RoutineWait::Kind::Realtime, seconds, 0, 0}};
}
/// Waits until the next frame's routine step.
inline detail::WaitAwaiter NextFrame() {
    return {{RoutineWait::Kind::Frames, 0.0f, 1, 0}};
}
/// Waits `n` frames.
inline detail::WaitAwaiter WaitFrames(int n) {
    return {{RoutineWait::Kind::Frames, 0.0f, n, 0}};
}

/// A checkable reference to a started routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const RoutineHandle&) const = default;

private:
    std::uint64_t id_ = 0;
};

/// Waits until another started routine has ended (at once if it has).
inline detail::WaitAwaiter WaitFor(RoutineHandle other) {
    return {{RoutineWait::Kind::Routine, 0.0f, 0, other.id()}};
}

} // namespace platform
