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

/// Content files nest values at most this deep (a scene's objects take two
/// levels each: the object and its "children" list).
constexpr int kMaxJsonDepth = 400;

/// Reads and parses a JSON file; ContentError with "file:line:column: ..."
/// for malformed JSON (numbers out of range and too deep nesting included)
/// and "file: cannot read" for a missing file or a folder.
nlohmann::json ReadJsonFile(const std::filesystem::path& file);
/// Parses the text of a content file named `fileName` in messages.
nlohmann::json ParseJsonText(const std::string& text, const std::string& fileName);
/// Whether a content file is there. A folder in its place, or a name the
/// file system cannot check (too long, a loop of links, no permission),
/// is a ContentError naming the file.
bool IsContentFile(const std::filesystem::path& file);

} // namespace platform
