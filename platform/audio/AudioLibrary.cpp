#include "platform/audio/AudioLibrary.h"

#include "platform/audio/SoundSet.h"
#include "platform/scene/ContentLibrary.h"
#include "platform/scene/Engine.h"

#include <mutex>

namespace platform {

std::unique_ptr<AudioClip> BuildClip(const synth::Recipe& recipe) {
    return std::make_unique<AudioClip>(recipe.name, recipe.rate, 1, synth::Render(recipe));
}

namespace {

/// Synthesised samples are shared by every engine of the process (tests
/// make hundreds of engines; a restart makes none), keyed by the file, its
/// modification time and the sound's name, so an edited file is rebuilt.
std::shared_ptr<const std::vector<float>> BuiltSamples(const std::string& key, const synth::Recipe& recipe) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const std::vector<float>>> built;
    {
        std::lock_guard lock(mutex);
        if (auto it = built.find(key); it != built.end()) {
            return it->second;
        }
    }
    auto samples = std::make_shared<const std::vector<float>>(synth::Render(recipe));
    std::lock_guard lock(mutex);
    return built.emplace(key, std::move(samples)).first->second;
}

} // namespace

AudioLibrary::AudioLibrary(Engine& engine) : file_(SoundSetPath(engine.contentDir())) {}

AudioLibrary::AudioLibrary(std::filesystem::path soundSetFile) : file_(std::move(soundSetFile)) {}

void AudioLibrary::LoadRecipes() {
    if (loaded_) {
        return;
    }
    // A content folder without sounds is allowed (test fixtures); only a
    // file that exists and is broken is an error.
    if (IsContentFile(file_)) {
        std::error_code ec;
        auto stamp = std::filesystem::last_write_time(file_, ec).time_since_epoch().count();
        cacheKey_ = std::filesystem::absolute(file_).string() + "@" +
                    std::to_string(static_cast<long long>(stamp)) + ":";
        for (synth::Recipe& r : LoadSoundSet(file_)) {
            std::string name = r.name;
            recipes_.emplace(std::move(name), std::move(r));
        }
    }
    loaded_ = true;
}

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
    slot = std::make_unique<AudioClip>(recipe.name, recipe.rate, 1,
                                       BuiltSamples(cacheKey_ + recipe.name, recipe));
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

const synth::Recipe* AudioLibrary::Recipe(std::string_view name) {
    LoadRecipes();
    auto it = recipes_.find(name);
    return it == recipes_.end() ? nullptr : &it->second;
}

AudioClip& AudioLibrary::Add(std::unique_ptr<AudioClip> clip) {
    auto& slot = clips_[clip->name()];
    slot = std::move(clip);
    return *slot;
}

} // namespace platform
