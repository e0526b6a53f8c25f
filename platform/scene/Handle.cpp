#include "platform/scene/Handle.h"

#include "platform/scene/SceneObject.h"

namespace platform {

HandleId HandleTable::Allocate() {
    if (free_.empty()) {
        generations_.push_back(1);
        return HandleId{static_cast<std::uint32_t>(generations_.size() - 1), 1};
    }
    std::uint32_t index = free_.back();
    free_.pop_back();
    // Odd again: a new id, never one handed out before (short of wrapping round).
    return HandleId{index, ++generations_[index]};
}

void HandleTable::Release(HandleId id) {
    if (!Alive(id)) {
        return;
    }
    ++generations_[id.index];
    free_.push_back(id.index);
}

HandleSlot SlotOf(const SceneObject& o) {
    return o.handleSlot();
}
HandleSlot SlotOf(const Transform& t) {
    return t.object().handleSlot();
}
HandleSlot SlotOf(const Component& c) {
    return c.handleSlot();
}

} // namespace platform
