#pragma once
// What the fuzz targets share: the game's content folder and an engine on it.

#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzzing {

/// The bytes libFuzzer hands over, as the text of a file.
inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

/// One engine on the real content for the whole run (making one per input
/// would spend the run on start-up); the preference store is in memory.
inline platform::Engine& SharedEngine() {
    static std::unique_ptr<platform::Engine> engine = [] {
        platform::EngineOptions o;
        o.contentDir = UNHOOKED_CONTENT_DIR;
        o.seed = 1;
        return std::make_unique<platform::Engine>(std::move(o));
    }();
    return *engine;
}

} // namespace fuzzing
