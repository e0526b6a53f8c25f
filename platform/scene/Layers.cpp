/*
 * Keeps the project's tag list and a table of 32 layer names, and turns names into indices and
 * masks. The constructor fills both with defaults through Set, which can replace them later, and
 * the lookups rely on the shape Set leaves behind.
 */
#include "platform/scene/Layers.h"

#include <algorithm>

namespace platform {

TagsAndLayers::TagsAndLayers() {
    Set({"Untagged", "MainCamera", "Player", "GameManager", "Respawn", "Finish", "EditorOnly"},
        {"Default", "TransparentFX", "IgnoreRaycast", "", "Water", "UI"});
}

void TagsAndLayers::Set(std::vector<std::string> tags, std::vector<std::string> layers) {
    tags_ = std::move(tags);
    if (std::find(tags_.begin(), tags_.end(), "Untagged") == tags_.end()) {
        tags_.insert(tags_.begin(), "Untagged");
    }
    layers_ = std::move(layers);
    // Pads with unnamed slots or drops entries past 32, since the lookups index 0 to 31 without
    // checking the size.
    layers_.resize(32);
}

bool TagsAndLayers::HasTag(std::string_view tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

std::optional<int> TagsAndLayers::Layer(std::string_view name) const {
    // An empty name would otherwise match the first unnamed slot, index 3 in the defaults.
    if (name.empty()) {
        return std::nullopt;
    }
    for (int i = 0; i < 32; ++i) {
        if (layers_[static_cast<std::size_t>(i)] == name) {
            return i;
        }
    }
    return std::nullopt;
}

const std::string& TagsAndLayers::LayerName(int index) const {
    static const std::string empty;
    if (index < 0 || index >= 32) {
        return empty;
    }
    return layers_[static_cast<std::size_t>(index)];
}

LayerMask TagsAndLayers::Mask(std::initializer_list<std::string_view> names) const {
    LayerMask m = LayerMask::None();
    for (std::string_view n : names) {
        if (auto i = Layer(n)) {
            m.bits |= 1u << *i;
        }
    }
    return m;
}

} // namespace platform
