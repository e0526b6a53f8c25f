#pragma once
// The animation content of the game: animator controllers and clips by name,
// read from content/anim/controllers/<name>.json and
// content/anim/clips/<name>.json on first use and shared afterwards.
// Reached with engine.Require<AnimationLibrary>().

#include "platform/anim/AnimatorController.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Engine;

class AnimationLibrary {
public:
    explicit AnimationLibrary(Engine& engine);

    /// The folder the files are read from (content/anim).
    const std::filesystem::path& root() const { return root_; }
    void SetRoot(std::filesystem::path root);

    /// A controller by name. Throws ContentError naming the file and the
    /// place for a missing or broken controller (or a clip it uses).
    std::shared_ptr<const AnimatorController> Controller(std::string_view name);
    /// A clip by name; throws ContentError like Controller.
    std::shared_ptr<const AnimationClip> Clip(std::string_view name);

    /// Adds content given as data rather than a file (tools and tests). It
    /// replaces a loaded one of the same name; `file` names it in errors.
    std::shared_ptr<const AnimationClip> AddClip(const std::string& name, const nlohmann::json& data,
                                                 const std::string& file = "(clip data)");
    std::shared_ptr<const AnimatorController> AddController(const std::string& name,
                                                            const nlohmann::json& data,
                                                            const std::string& file = "(controller data)");

    /// Forgets what was loaded; animators keep the content they hold.
    void Clear();

private:
    std::filesystem::path FileOf(const char* folder, std::string_view name, const char* what) const;

    std::filesystem::path root_;
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips_;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers_;
};

} // namespace platform
