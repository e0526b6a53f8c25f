#pragma once
// The game's content folder: the project settings (tags, layers, build
// list), scenes and templates. Parsed files are cached, so spawning a
// template or restarting a scene reads nothing from disk twice.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct ProjectSettings {
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    std::vector<std::string> buildList;
};

class ContentLibrary {
public:
    explicit ContentLibrary(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }

    /// content/project.json; throws ContentError for a broken file, returns
    /// null when there is none.
    std::unique_ptr<ProjectSettings> LoadProject() const;

    /// A parsed JSON file, cached by path. Throws ContentError naming the file
    /// (and line and column for malformed JSON).
    const nlohmann::json& Json(const std::filesystem::path& file);

    /// content/templates/<name>.json.
    std::filesystem::path TemplatePath(std::string_view name) const;
    /// content/scenes/<name>.json.
    std::filesystem::path ScenePath(std::string_view name) const;

    /// Forgets cached files (a content developer edited them).
    void ClearCache() { cache_.clear(); }

private:
    std::filesystem::path root_;
    std::map<std::string, std::unique_ptr<nlohmann::json>> cache_;
};

/// Reads and parses a JSON file; ContentError with "file:line:column: ..."
/// for malformed JSON and "file: cannot read" for a missing file.
nlohmann::json ReadJsonFile(const std::filesystem::path& file);

} // namespace platform
