#pragma once
// The game's sound clips by name. The sound set (content/audio/sounds.json)
// is read on first use; each clip is synthesised the first time it is asked
// for and kept for the engine's life, so clip pointers never dangle and a
// scene restart builds nothing twice (the samples are kept in the engine's
// sample cache, which engines may share). Tests and tools may add clips made
// in code.

#include "platform/audio/AudioClip.h"
#include "platform/audio/SampleCache.h"
#include "platform/audio/Synth.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Engine;

/// Builds a clip from a recipe (mono, at the recipe's rate).
std::unique_ptr<AudioClip> BuildClip(const synth::Recipe& recipe);

class AudioLibrary {
public:
    /// Reads from the engine's content folder, through the engine's sample cache.
    explicit AudioLibrary(Engine& engine);
    /// Reads from a sound set file directly (tools), through `samples` (null:
    /// a cache of its own).
    explicit AudioLibrary(std::filesystem::path soundSetFile, std::shared_ptr<SampleCache> samples = nullptr);

    /// The clip of that name, built on first use; null when there is none.
    /// Throws ContentError when the sound set file is broken.
    AudioClip* Find(std::string_view name);
    /// Like Find, but a missing name is a ContentError naming the sound set.
    AudioClip& Get(std::string_view name);
    /// Every sound the set declares, in name order (clips added in code too).
    std::vector<std::string> Names();
    /// The recipe of a declared sound, or null.
    const synth::Recipe* Recipe(std::string_view name);
    /// Adds (or replaces) a clip made in code; the library owns it.
    AudioClip& Add(std::unique_ptr<AudioClip> clip);
    const std::filesystem::path& file() const { return file_; }

private:
    void LoadRecipes();

    std::filesystem::path file_;
    bool loaded_ = false;
    std::shared_ptr<SampleCache> samples_;
    std::string cacheKey_;
    std::map<std::string, synth::Recipe, std::less<>> recipes_;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
};

} // namespace platform
