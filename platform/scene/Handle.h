#pragma once
// Checked references to scene objects and components.
//
// Every scene object and every component attached to one has a slot in its
// engine's handle table: an index and a generation. When the engine frees
// the object (at the end of the frame in which it was destroyed, or when its
// scene unloads) the slot's generation moves on, so every reference taken
// earlier resolves to null from then on, even if the memory or the slot is
// reused by a new object. A behaviour keeps what it found across frames as a
// Ref and checks it where it uses it:
//
//     platform::Ref<platform::SceneObject> Tool;   // the tool in hand
//     ...
//     if (Tool) { Tool->SetActive(false); }
//
// A Ref converts to a plain pointer for use within the frame; only the Ref
// is kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace platform {

class SceneObject;
class Transform;
class Component;

/// The identity of an object or component: stable while it lives, never
/// given to anything else afterwards (a key for maps of what was touched).
struct HandleId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(HandleId a, HandleId b) = default;
};

/// The engine's table of live objects and components.
class HandleTable {
public:
    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    HandleId Allocate();
    /// The target is gone: references to it resolve to null from now on.
    /// Harmless for an id released already.
    void Release(HandleId id);
    bool Alive(HandleId id) const {
        return id.index < generations_.size() && generations_[id.index] == id.generation;
    }
    /// Live entries (tests and the unload benchmark).
    std::size_t liveCount() const { return generations_.size() - free_.size(); }

private:
    /// Per slot: odd while taken (the id handed out), even while free.
    std::vector<std::uint32_t> generations_;
    std::vector<std::uint32_t> free_;
};

/// What an object or component carries: its table and its id there. An
/// empty slot (no table) belongs to a component not yet on an object.
struct HandleSlot {
    HandleTable* table = nullptr;
    HandleId id;
};

HandleSlot SlotOf(const SceneObject& o);
HandleSlot SlotOf(const Transform& t);
HandleSlot SlotOf(const Component& c);

/// A checked reference: null, or a scene object, transform or component
/// that resolves to null once its target is freed. Cheap to copy.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    /// From a live target (or null).
    Ref(T* target) {
        if (target) {
            HandleSlot s = SlotOf(*target);
            if (s.table) {
                ptr_ = target;
                slot_ = s;
            }
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.ptr_), slot_(other.slot_) {}

    /// The target, or null when there is none or it is gone.
    T* get() const { return ptr_ && slot_.table->Alive(slot_.id) ? ptr_ : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    /// Forgets the target.
    void reset() { *this = Ref(); }

    /// The target's identity (also after it is gone); empty for a null Ref.
    HandleId id() const { return slot_.id; }
    /// Whether both refer to the same target (a gone target is still itself).
    bool Same(const Ref& other) const {
        return slot_.table == other.slot_.table && slot_.id == other.slot_.id;
    }

private:
    template <class U> friend class Ref;
    T* ptr_ = nullptr;
    HandleSlot slot_;
};

/// Checked references to each target of a list.
template <class T> std::vector<Ref<T>> RefsTo(const std::vector<T*>& targets) {
    return std::vector<Ref<T>>(targets.begin(), targets.end());
}

/// Hashes identities, for maps keyed by what a behaviour touched.
struct HandleIdHash {
    std::size_t operator()(HandleId id) const {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(id.generation) << 32) | id.index);
    }
};

} // namespace platform
