#pragma once
// Runs the timed routines and delayed calls of every component.
//
// A routine never resumes in the frame in which it suspended, so a wait of 0
// resumes on the next frame, and a routine started during the routine step
// does not run twice in that step. Game-time waits compare against the
// scaled clock, which stands still at time scale 0.

#include "platform/time/Routine.h"
#include "platform/time/Time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class Component;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    bool IsRunning(RoutineHandle handle) const;
    /// Routines still running for an owner (tests, debugging).
    int CountRunning(const Component& owner) const;
    bool IsInvoking(const Component& owner, std::string_view op) const;

private:
    // Behaviours start, stop and invoke through their own functions
    // (StartRoutine, Invoke...); the engine steps, and stops what a
    // deactivated or destroyed behaviour had running.
    friend class Component;
    friend class Engine;
    /// Runs the routine up to its first wait and keeps it if it waits.
    RoutineHandle Start(Component& owner, Routine routine);
    /// Harmless for an ended or empty handle.
    void Stop(RoutineHandle handle);
    void StopAll(const Component& owner);
    void Invoke(Component& owner, std::string_view op, float delay, float rate, bool repeating);
    void CancelInvoke(const Component& owner);
    void CancelInvoke(const Component& owner, std::string_view op);
    /// The frame's routine step: resumes due routines, then makes due calls.
    void Step();
    /// The owner is being destroyed: forget its routines and calls.
    void OwnerGone(const Component& owner);
    /// Drops everything (scene teardown).
    void Clear();

    struct Entry {
        std::uint64_t id = 0;
        Component* owner = nullptr;
        Routine::Handle handle;
        double resumeAt = 0.0;
        std::uint64_t suspendFrame = 0;
        std::uint64_t resumeFrame = 0;
        std::uint64_t waitFor = 0;
        RoutineWait::Kind kind = RoutineWait::Kind::None;
        bool running = false; // inside a resume
        bool stopped = false;
        std::size_t ownerSlot = 0; // in its owner's list, while it runs
    };
    struct Call {
        Component* owner = nullptr;
        std::string op;
        double at = 0.0;
        float rate = 0.0f;
        bool repeating = false;
        std::uint64_t madeFrame = 0;
        bool cancelled = false;
        std::size_t ownerSlot = 0; // in its owner's list, while pending
    };
    /// What one component has running, so that stopping a behaviour (its
    /// deactivation, its destruction) costs what it had, not a look through
    /// every routine and call of the scene.
    struct Owned {
        std::vector<Entry*> routines;
        std::vector<Call*> calls;
    };

    void Resume(Entry& e);
    void Suspended(Entry& e);
    bool Due(const Entry& e) const;
    /// A routine stopped or done: off its owner's list, its coroutine freed
    /// as soon as no resume is under way.
    void Ended(Entry& e);
    /// A call cancelled or made (once): off its owner's list.
    void Cancelled(Call& c);
    void Compact(bool always = false);

    const Time& time_;
    // In start order; stopped ones stay until the next compaction.
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Call>> calls_;
    std::unordered_map<std::uint64_t, Entry*> running_; // by id, until stopped
    std::unordered_map<const Component*, Owned> owned_;
    std::size_t ended_ = 0; // stopped entries not yet compacted away
    std::uint64_t nextId_ = 1;
    int depth_ = 0; // nesting of Step / Start, to free and compact only when safe
};

} // namespace platform
