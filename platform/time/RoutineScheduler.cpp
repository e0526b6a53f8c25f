#include "platform/time/RoutineScheduler.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

#include <algorithm>

namespace platform {
namespace {
constexpr double kTimeSlack = 1e-6; // accumulated frame times are not exact
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine.valid()) {
        return {};
    }
    Entry e;
    e.id = nextId_++;
    e.owner = &owner;
    e.handle = routine.Release();
    entries_.push_back(e);
    std::uint64_t id = e.id;
    Resume(entries_.size() - 1);
    return RoutineHandle(id);
}

void RoutineScheduler::Resume(std::size_t index) {
    ++depth_;
    {
        Entry& e = entries_[index];
        e.running = true;
        Routine::Handle h = e.handle;
        h.promise().wait = {};
        h.resume(); // may start or stop routines: entries_ may grow
    }
    Entry& e = entries_[index];
    e.running = false;
    Routine::Handle h = e.handle;
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& ex) {
            Log::Error(std::string("routine of ") + e.owner->name() + " failed: " + ex.what());
        } catch (...) {
            Log::Error("routine of " + e.owner->name() + " failed");
        }
        e.stopped = true;
    }
    if (h.done() || e.stopped) {
        e.stopped = true;
    } else {
        Suspended(e);
    }
    --depth_;
}

void RoutineScheduler::Suspended(Entry& e) {
    const RoutineWait& w = e.handle.promise().wait;
    e.kind = w.kind;
    e.suspendFrame = time_.frameCount;
    switch (w.kind) {
    case RoutineWait::Kind::Seconds: e.resumeAt = time_.time + w.seconds; break;
    case RoutineWait::Kind::Realtime: e.resumeAt = time_.unscaledTime + w.seconds; break;
    case RoutineWait::Kind::Frames: e.resumeFrame = time_.frameCount + static_cast<std::uint64_t>(std::max(1, w.frames)); break;
    case RoutineWait::Kind::Routine: e.waitFor = w.routine; break;
    case RoutineWait::Kind::None:
        // A bare co_await of something else: treat as one frame.
        e.kind = RoutineWait::Kind::Frames;
        e.resumeFrame = time_.frameCount + 1;
        break;
    }
}

bool RoutineScheduler::Due(const Entry& e) const {
    if (e.stopped || e.running || time_.frameCount <= e.suspendFrame) {
        return false;
    }
    switch (e.kind) {
    case RoutineWait::Kind::Seconds: return time_.time + kTimeSlack >= e.resumeAt;
    case RoutineWait::Kind::Realtime: return time_.unscaledTime + kTimeSlack >= e.resumeAt;
    case RoutineWait::Kind::Frames: return time_.frameCount >= e.resumeFrame;
    case RoutineWait::Kind::Routine: return !IsRunning(RoutineHandle(e.waitFor));
    case RoutineWait::Kind::None: return true;
    }
    return true;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle) {
        return;
    }
    for (Entry& e : entries_) {
        if (e.id == handle.id()) {
            e.stopped = true;
        }
    }
    Compact();
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (Entry& e : entries_) {
        if (e.owner == &owner) {
            e.stopped = true;
        }
    }
    Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    if (!handle) {
        return false;
    }
    for (const Entry& e : entries_) {
        if (e.id == handle.id()) {
            return !e.stopped;
        }
    }
    return false;
}

int RoutineScheduler::CountRunning(const Component& owner) const {
    int n = 0;
    for (const Entry& e : entries_) {
        n += (e.owner == &owner && !e.stopped) ? 1 : 0;
    }
    return n;
}

void RoutineScheduler::Invoke(Component& owner, std::string_view op, float delay, float rate, bool repeating) {
    Call c;
    c.owner = &owner;
    c.op = std::string(op);
    c.at = time_.time + std::max(0.0f, delay);
    c.rate = rate;
    c.repeating = repeating;
    c.madeFrame = time_.frameCount;
    calls_.push_back(std::move(c));
}

void RoutineScheduler::CancelInvoke(const Component& owner) {
    for (Call& c : calls_) {
        if (c.owner == &owner) {
            c.cancelled = true;
        }
    }
}

void RoutineScheduler::CancelInvoke(const Component& owner, std::string_view op) {
    for (Call& c : calls_) {
        if (c.owner == &owner && c.op == op) {
            c.cancelled = true;
        }
    }
}

bool RoutineScheduler::IsInvoking(const Component& owner, std::string_view op) const {
    for (const Call& c : calls_) {
        if (c.owner == &owner && !c.cancelled && (op.empty() || c.op == op)) {
            return true;
        }
    }
    return false;
}

void RoutineScheduler::Step() {
    ++depth_;
    // Routines first; a routine that a resumed one starts runs its first part
    // at once and is not resumed again in this step.
    std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        if (Due(entries_[i])) {
            Resume(i);
        }
    }
    // Delayed calls; calls made by these calls wait for a later frame.
    std::size_t callCount = calls_.size();
    for (std::size_t i = 0; i < callCount && i < calls_.size(); ++i) {
        Call& c = calls_[i];
        if (c.cancelled || time_.frameCount <= c.madeFrame || time_.time + kTimeSlack < c.at) {
            continue;
        }
        Component* owner = c.owner;
        std::string op = c.op;
        if (c.repeating) {
            c.at += std::max(c.rate, 1e-4f);
            if (c.at <= time_.time) {
                c.at = time_.time + std::max(c.rate, 1e-4f);
            }
        } else {
            c.cancelled = true;
        }
        CallOperation(*owner, op); // may push to calls_: don't hold c
    }
    --depth_;
    Compact();
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

void RoutineScheduler::OwnerGone(const Component& owner) {
    StopAll(owner);
    CancelInvoke(owner);
    if (depth_ == 0) {
        std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
    }
}

void RoutineScheduler::Compact() {
    if (depth_ > 0) {
        return; // entries are referenced by index further up the stack
    }
    for (Entry& e : entries_) {
        if (e.stopped && !e.running && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return e.stopped && !e.running; });
}

void RoutineScheduler::Clear() {
    for (Entry& e : entries_) {
        if (e.handle && !e.running) {
            e.handle.destroy();
            e.handle = {};
        }
        e.stopped = true;
    }
    if (depth_ == 0) {
        entries_.clear();
    }
    for (Call& c : calls_) {
        c.cancelled = true;
    }
    if (depth_ == 0) {
        calls_.clear();
    }
}

} // namespace platform
