/*
 * Finds clips by name, reading the sound set and synthesising samples only when first needed.
 * Recipes and finished clips sit in two maps: Find looks among the clips, then loads the recipes
 * and builds a clip from the matching one. Clips added in code go straight into the clip map, so
 * they take precedence over a recipe of the same name. Rendered samples go through a cache that
 * several libraries may share.
 */
#include "platform/audio/AudioLibrary.h"

#include "platform/audio/SoundSet.h"
#include "platform/scene/ContentLibrary.h"
#include "platform/scene/Engine.h"

namespace platform {

// Renders on each call and touches neither the library's maps nor the sample cache, unlike Find.
std::unique_ptr<AudioClip> BuildClip(const synth::Recipe& recipe) {
    return std::make_unique<AudioClip>(recipe.name, recipe.rate, 1, synth::Render(recipe));
}

AudioLibrary::AudioLibrary(Engine& engine)
    : file_(SoundSetPath(engine.contentDir())), samples_(engine.sampleCache()) {}

AudioLibrary::AudioLibrary(std::filesystem::path soundSetFile, std::shared_ptr<SampleCache> samples)
    : file_(std::move(soundSetFile)),
      samples_(samples ? std::move(samples) : std::make_shared<SampleCache>()) {}

void AudioLibrary::LoadRecipes() {
    if (loaded_) {
        return;
    }
    // A content folder without sounds is allowed (test fixtures); only a
    // file that exists and is broken is an error.
    if (IsContentFile(file_)) {
        // Samples are kept by the file, its modification time and the
        // sound's name, so an edited file is built again.
        std::error_code ec;
        // The error code overload keeps a failed time query from throwing; the stamp then takes
        // the library's fixed error value.
        auto stamp = std::filesystem::last_write_time(file_, ec).time_since_epoch().count();
        cacheKey_ = std::filesystem::absolute(file_).string() + "@" +
                    std::to_string(static_cast<long long>(stamp)) + ":";
        for (synth::Recipe& r : LoadSoundSet(file_)) {
            // The name is copied first because the recipe is moved in the same call. With emplace,
            // the first of two recipes with one name stays.
            std::string name = r.name;
            recipes_.emplace(std::move(name), std::move(r));
        }
    }
    // Set last, so that when a broken file throws, the next call tries the file again. A folder
    // without sounds also counts as loaded and is not looked at again.
    loaded_ = true;
}

// A clip found in the first lookup returns without touching the sound set file, so clips added in
// code work without one.
AudioClip* AudioLibrary::Find(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) {
        return it->second.get();
    }
    LoadRecipes();
    auto r = recipes_.find(name);
    if (r == recipes_.end()) {
        return nullptr;
    }
    auto& slot = clips_[std::string(name)];
    const synth::Recipe& recipe = r->second;
    slot = std::make_unique<AudioClip>(
        recipe.name, recipe.rate, 1,
        samples_->Get(cacheKey_ + recipe.name, [&] { return synth::Render(recipe); }));
    return slot.get();
}

AudioClip& AudioLibrary::Get(std::string_view name) {
    if (AudioClip* c = Find(name)) {
        return *c;
    }
    throw ContentError(file_.string() + ": no sound named \"" + std::string(name) + "\"");
}

std::vector<std::string> AudioLibrary::Names() {
    LoadRecipes();
    // The map merges both sources: a sound that has a recipe and a built clip appears once, and
    // the keys come out sorted.
    std::map<std::string, int> all;
    for (const auto& [n, r] : recipes_) {
        all[n] = 0;
    }
    for (const auto& [n, c] : clips_) {
        all[n] = 0;
    }
    std::vector<std::string> out;
    for (const auto& [n, unused] : all) {
        out.push_back(n);
    }
    return out;
}

// Looks at declared sounds only, so a clip known just through Add gives null. The pointer stays
// good because recipes are loaded once and map entries don't move.
const synth::Recipe* AudioLibrary::Recipe(std::string_view name) {
    LoadRecipes();
    auto it = recipes_.find(name);
    return it == recipes_.end() ? nullptr : &it->second;
}

// The clip must not be null, since its name is read for the key before ownership passes to the
// map.
AudioClip& AudioLibrary::Add(std::unique_ptr<AudioClip> clip) {
    auto& slot = clips_[clip->name()];
    slot = std::move(clip);
    return *slot;
}

} // namespace platform
