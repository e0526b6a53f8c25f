#pragma once
// Code listeners of an interface event (a button's click, a slider's new
// value). Adding returns an id for removing; a listener may remove itself
// or others while it is called.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

template <class... Args> class Listeners {
public:
    using Fn = std::function<void(Args...)>;

    int Add(Fn fn) {
        entries_.push_back({nextId_, std::make_shared<Fn>(std::move(fn))});
        return nextId_++;
    }
    void Remove(int id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    void Clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

    /// Calls every listener present when the call begins, in the order added.
    void Invoke(Args... args) const {
        std::vector<std::shared_ptr<Fn>> now;
        now.reserve(entries_.size());
        for (const Entry& e : entries_) {
            now.push_back(e.fn);
        }
        for (auto& fn : now) {
            (*fn)(args...);
        }
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Fn> fn;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

} // namespace platform
