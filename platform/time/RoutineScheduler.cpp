/*
 * Runs coroutines and delayed calls on behalf of components. Start runs a routine to its first
 * wait; Suspended turns that wait into a time, a frame or a routine id, which Due tests in later
 * steps. entries_ and calls_ own the records, while running_ and owned_ only point into them and
 * must change together with the stopped and cancelled flags. Ending a routine marks and unlists it
 * at once, but its record is freed only while depth_ is 0, since a coroutine may stop others or
 * itself from inside a resume.
 */
#include "platform/time/RoutineScheduler.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

#include <algorithm>

namespace platform {
namespace {
// With it, a clock at 0.9999995 already meets a resumeAt of 1.0 instead of costing one more frame.
constexpr double kTimeSlack = 1e-6; // accumulated frame times are not exact

/// Takes an item off an owner's list in constant time: the last one takes its place.
template <class T> void Unlist(std::vector<T*>& list, T& item) {
    // With A, B, C in slots 0, 1, 2, taking off A moves C to slot 0, so an owner's list does not
    // keep start order. The last item just overwrites itself before the pop.
    std::size_t i = item.ownerSlot;
    list[i] = list.back();
    list[i]->ownerSlot = i;
    list.pop_back();
}
} // namespace

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine.valid()) {
        return {};
    }
    auto entry = std::make_unique<Entry>();
    Entry& e = *entry;
    // Ids count up from 1, so 0 can stand for no routine and an old handle does not match a newer
    // one.
    e.id = nextId_++;
    e.owner = &owner;
    // The entry owns the coroutine from here on; the emptied `routine` destroys nothing when it
    // goes out of scope.
    e.handle = routine.Release();
    std::vector<Entry*>& mine = owned_[&owner].routines;
    e.ownerSlot = mine.size();
    mine.push_back(&e);
    running_[e.id] = &e;
    entries_.push_back(std::move(entry));
    std::uint64_t id = e.id;
    // The entry is registered first, so the routine's first part can already be counted or
    // stopped. It may have ended before its handle is returned.
    Resume(e);
    return RoutineHandle(id);
}

void RoutineScheduler::Resume(Entry& e) {
    // Entries are kept by pointer and only compacted at depth 0, so `e`
    // outlives whatever the routine starts or stops while it runs.
    ++depth_;
    e.running = true;
    Routine::Handle h = e.handle;
    // Clears the previous wait, so a suspension that sets none is seen as None and not as the old
    // wait again.
    h.promise().wait = {};
    h.resume();
    e.running = false;
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& ex) {
            Log::Error(std::string("routine of ") + e.owner->name() + " failed: " + ex.what());
        } catch (...) {
            Log::Error("routine of " + e.owner->name() + " failed");
        }
        // depth_ is still raised, so this does not free the coroutine and h.done() below can read
        // it. The second Ended call then returns at its first test.
        Ended(e);
    }
    if (h.done() || e.stopped) {
        Ended(e);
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
    case RoutineWait::Kind::Seconds:
        e.resumeAt = time_.time + w.seconds;
        break;
    case RoutineWait::Kind::Realtime:
        e.resumeAt = time_.unscaledTime + w.seconds;
        break;
    case RoutineWait::Kind::Frames:
        // WaitFrames(0) at frame 10 resumes at frame 11, just as WaitFrames(1) does.
        e.resumeFrame = time_.frameCount + static_cast<std::uint64_t>(std::max(1, w.frames));
        break;
    case RoutineWait::Kind::Routine:
        e.waitFor = w.routine;
        break;
    case RoutineWait::Kind::None:
        // A bare co_await of something else: treat as one frame.
        e.kind = RoutineWait::Kind::Frames;
        e.resumeFrame = time_.frameCount + 1;
        break;
    }
}

bool RoutineScheduler::Due(const Entry& e) const {
    // The frame test is what holds back a wait of 0 seconds, whose resumeAt is reached the moment
    // it suspends.
    if (e.stopped || e.running || time_.frameCount <= e.suspendFrame) {
        return false;
    }
    switch (e.kind) {
    case RoutineWait::Kind::Seconds:
        return time_.time + kTimeSlack >= e.resumeAt;
    case RoutineWait::Kind::Realtime:
        return time_.unscaledTime + kTimeSlack >= e.resumeAt;
    case RoutineWait::Kind::Frames:
        return time_.frameCount >= e.resumeFrame;
    case RoutineWait::Kind::Routine:
        // Ended takes the id out of running_ at once, so a waiter placed later in entries_ can
        // resume in the same step; an earlier one has been passed and resumes in the next.
        return !IsRunning(RoutineHandle(e.waitFor));
    case RoutineWait::Kind::None:
        return true;
    }
    return true;
}

void RoutineScheduler::Ended(Entry& e) {
    // A routine stopped during its own resume comes here again when Resume finishes, and its owner
    // may have left owned_ by then.
    if (e.stopped) {
        return;
    }
    e.stopped = true;
    ++ended_;
    running_.erase(e.id);
    auto it = owned_.find(e.owner);
    Unlist(it->second.routines, e);
    if (it->second.routines.empty() && it->second.calls.empty()) {
        owned_.erase(it);
    }
    // Frees at once only outside a step or start; otherwise the handle is left for Compact.
    if (depth_ == 0 && !e.running && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
}

void RoutineScheduler::Cancelled(Call& c) {
    if (c.cancelled) {
        return;
    }
    c.cancelled = true;
    auto it = owned_.find(c.owner);
    Unlist(it->second.calls, c);
    if (it->second.routines.empty() && it->second.calls.empty()) {
        owned_.erase(it);
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle) {
        return;
    }
    if (auto it = running_.find(handle.id()); it != running_.end()) {
        Ended(*it->second);
    }
    Compact();
}

void RoutineScheduler::StopAll(const Component& owner) {
    // Ended takes each off the list (and the list off the map with the last).
    for (auto it = owned_.find(&owner); it != owned_.end() && !it->second.routines.empty();
         it = owned_.find(&owner)) {
        Ended(*it->second.routines.back());
    }
    Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return handle && running_.contains(handle.id());
}

int RoutineScheduler::CountRunning(const Component& owner) const {
    auto it = owned_.find(&owner);
    return it == owned_.end() ? 0 : static_cast<int>(it->second.routines.size());
}

void RoutineScheduler::Invoke(Component& owner, std::string_view op, float delay, float rate,
                              bool repeating) {
    auto call = std::make_unique<Call>();
    call->owner = &owner;
    call->op = std::string(op);
    call->at = time_.time + std::max(0.0f, delay);
    call->rate = rate;
    call->repeating = repeating;
    call->madeFrame = time_.frameCount;
    std::vector<Call*>& mine = owned_[&owner].calls;
    call->ownerSlot = mine.size();
    mine.push_back(call.get());
    calls_.push_back(std::move(call));
}

void RoutineScheduler::CancelInvoke(const Component& owner) {
    for (auto it = owned_.find(&owner); it != owned_.end() && !it->second.calls.empty();
         it = owned_.find(&owner)) {
        Cancelled(*it->second.calls.back());
    }
}

void RoutineScheduler::CancelInvoke(const Component& owner, std::string_view op) {
    auto it = owned_.find(&owner);
    if (it == owned_.end()) {
        return;
    }
    // Collected first, because Cancelled reorders the list being walked and, with the last item,
    // erases the map entry holding it.
    std::vector<Call*> matching;
    for (Call* c : it->second.calls) {
        if (c->op == op) {
            matching.push_back(c);
        }
    }
    for (Call* c : matching) {
        Cancelled(*c);
    }
}

bool RoutineScheduler::IsInvoking(const Component& owner, std::string_view op) const {
    auto it = owned_.find(&owner);
    if (it == owned_.end()) {
        return false;
    }
    // An empty `op` matches any pending call of the owner.
    return std::any_of(it->second.calls.begin(), it->second.calls.end(),
                       [op](const Call* c) { return op.empty() || c->op == op; });
}

void RoutineScheduler::Step() {
    ++depth_;
    // Routines first; a routine that a resumed one starts runs its first part
    // at once and is not resumed again in this step.
    std::size_t count = entries_.size();
    // Walks by index because a resumed routine may start others and so reallocate entries_; the
    // entries themselves do not move.
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        if (Due(*entries_[i])) {
            Resume(*entries_[i]);
        }
    }
    // Delayed calls; calls made by these calls wait for a later frame.
    std::size_t callCount = calls_.size();
    for (std::size_t i = 0; i < callCount && i < calls_.size(); ++i) {
        Call& c = *calls_[i];
        if (c.cancelled || time_.frameCount <= c.madeFrame || time_.time + kTimeSlack < c.at) {
            continue;
        }
        Component* owner = c.owner;
        std::string op = c.op;
        if (c.repeating) {
            // Adding to the due time, not the clock, avoids drift: due at 2.0 with rate 0.5, a
            // call made at 2.1 is next due at 2.5. If the clock is already at 3.0, the missed
            // calls are dropped and the next is due at 3.5.
            c.at += std::max(c.rate, 1e-4f);
            if (c.at <= time_.time) {
                c.at = time_.time + std::max(c.rate, 1e-4f);
            }
        } else {
            // Unlisted before the call is made, so IsInvoking no longer counts it and the
            // operation can schedule itself anew.
            Cancelled(c);
        }
        CallOperation(*owner, op);
    }
    --depth_;
    Compact(true);
    if (depth_ == 0) {
        std::erase_if(calls_, [](const auto& c) { return c->cancelled; });
    }
}

// Must run while the component still exists: entries and calls hold a bare pointer to it, which
// Resume and Step use.
void RoutineScheduler::OwnerGone(const Component& owner) {
    StopAll(owner);
    CancelInvoke(owner);
}

void RoutineScheduler::Compact(bool always) {
    // Entries are referenced further up the stack while a step or a start
    // runs. Outside the frame's step (which looks at every entry anyway) a
    // sweep is paid for only once as many have stopped as are left, so that
    // stopping one behaviour's routines costs what it had.
    if (depth_ > 0 || ended_ == 0 || (!always && ended_ * 2 < entries_.size())) {
        return;
    }
    for (auto& e : entries_) {
        if (e->stopped && !e->running && e->handle) {
            e->handle.destroy();
            e->handle = {};
        }
    }
    std::erase_if(entries_, [](const auto& e) { return e->stopped && !e->running; });
    ended_ = 0;
}

void RoutineScheduler::Clear() {
    for (auto& e : entries_) {
        if (e->handle && !e->running) {
            e->handle.destroy();
            e->handle = {};
        }
        // These flags make a later Ended or Cancelled return early, before it looks for an owner
        // in the emptied owned_.
        e->stopped = true;
    }
    for (auto& c : calls_) {
        c->cancelled = true;
    }
    running_.clear();
    owned_.clear();
    // Inside a step or start the records must stay, so all count as ended and a later Compact
    // sweeps them.
    ended_ = entries_.size();
    if (depth_ == 0) {
        entries_.clear();
        calls_.clear();
        ended_ = 0;
    }
}

} // namespace platform
