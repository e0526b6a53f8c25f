#pragma once
// Tags and layers: the project's fixed lists (content/project.json), and the
// 32-bit layer masks that queries take.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A set of layers, one bit per layer index.
struct LayerMask {
    std::uint32_t bits = 0xFFFFFFFFu;

    static LayerMask All() { return {0xFFFFFFFFu}; }
    static LayerMask None() { return {0u}; }
    static LayerMask Of(int layer) { return {1u << layer}; }
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
    LayerMask operator|(LayerMask o) const { return {bits | o.bits}; }
    LayerMask operator~() const { return {~bits}; }
    bool operator==(const LayerMask&) const = default;
};

/// The project's tags and its 32 named layers.
class TagsAndLayers {
public:
    TagsAndLayers();

    /// Replaces the lists (from content/project.json). Layer slots may be empty.
    void Set(std::vector<std::string> tags, std::vector<std::string> layers);

    bool HasTag(std::string_view tag) const;
    const std::vector<std::string>& Tags() const { return tags_; }

    /// Index 0..31 of a named layer, if it exists.
    std::optional<int> Layer(std::string_view name) const;
    /// Name of a layer index ("" for an unnamed slot).
    const std::string& LayerName(int index) const;
    /// Mask of the named layers; unknown names are ignored.
    LayerMask Mask(std::initializer_list<std::string_view> names) const;

private:
    std::vector<std::string> tags_;
    std::vector<std::string> layers_; // 32 entries
};

} // namespace platform
