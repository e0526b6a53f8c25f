/*
 * Loads clips and controllers by name on first request and keeps them as shared pointers to const
 * objects. Clip and Controller look in their map first, then resolve a path with FileOf, read the
 * JSON and store the result through AddClip or AddController. An entry is stored only after
 * parsing succeeds, so a failed load is tried again on the next request.
 */
#include "platform/anim/AnimationLibrary.h"

#include "platform/scene/ContentLibrary.h"
#include "platform/scene/Engine.h"

namespace platform {

AnimationLibrary::AnimationLibrary(Engine& engine) : root_(engine.contentDir() / "anim") {}

void AnimationLibrary::SetRoot(std::filesystem::path root) {
    root_ = std::move(root);
    // The maps are consulted before the disk, so entries from the old folder would otherwise hide
    // the files of the new one.
    Clear();
}

void AnimationLibrary::Clear() {
    clips_.clear();
    controllers_.clear();
}

std::filesystem::path AnimationLibrary::FileOf(const char* folder, std::string_view name,
                                               const char* what) const {
    std::filesystem::path file = root_ / folder / (std::string(name) + ".json");
    // Names with a slash or backslash are refused, which keeps a name from spelling out a
    // subfolder.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos) {
        throw ContentError(file.string() + ": \"" + std::string(name) + "\" is not a valid " + what +
                           " name");
    }
    if (!IsContentFile(file)) {
        throw ContentError(file.string() + ": no " + what + " \"" + std::string(name) +
                           "\" (the file is missing)");
    }
    return file;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::Clip(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) {
        return it->second;
    }
    std::filesystem::path file = FileOf("clips", name, "clip");
    return AddClip(std::string(name), ReadJsonFile(file), file.string());
}

std::shared_ptr<const AnimatorController> AnimationLibrary::Controller(std::string_view name) {
    if (auto it = controllers_.find(name); it != controllers_.end()) {
        return it->second;
    }
    std::filesystem::path file = FileOf("controllers", name, "animator controller");
    return AddController(std::string(name), ReadJsonFile(file), file.string());
}

std::shared_ptr<const AnimationClip>
AnimationLibrary::AddClip(const std::string& name, const nlohmann::json& data, const std::string& file) {
    auto clip = std::make_shared<const AnimationClip>(ParseClip(data, name, file));
    // Replaces the map entry, not the object: holders of the earlier pointer keep the old clip.
    clips_[name] = clip;
    return clip;
}

std::shared_ptr<const AnimatorController> AnimationLibrary::AddController(const std::string& name,
                                                                          const nlohmann::json& data,
                                                                          const std::string& file) {
    // Clips are fetched through Clip, so controllers that name the same clip share one object.
    // Clips loaded on the way stay cached even if the controller then fails.
    auto c = ParseController(data, name, file, [this](const std::string& clip) { return Clip(clip); });
    controllers_[name] = c;
    return c;
}

} // namespace platform
