#pragma once
// The game's sound set as data: content/audio/sounds.json declares every
// sound by name with its length and its synthesiser recipe (format in
// docs/sounds.md). Reading it checks every value and reports a bad one as a
// ContentError that names the file and the place
// ("sounds.json: sounds.Chain.layers[1].filters[0].type: ...").

#include "platform/audio/Synth.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/// The recipes of a sound set file, in name order.
std::vector<synth::Recipe> ReadSoundSet(const nlohmann::json& doc, const std::string& fileName);
/// Reads and checks a sound set file.
std::vector<synth::Recipe> LoadSoundSet(const std::filesystem::path& file);
/// content/audio/sounds.json under a content folder.
std::filesystem::path SoundSetPath(const std::filesystem::path& contentDir);

} // namespace platform
