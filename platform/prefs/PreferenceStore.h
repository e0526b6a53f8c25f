#pragma once
// The preference store: integers, floats and strings by key (keys may hold
// spaces and colons). The game's progress and settings live here.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class PreferenceStore {
public:
    using Value = std::variant<int, float, std::string>;
    virtual ~PreferenceStore() = default;

    bool HasKey(std::string_view key) const;
    /// The stored value, or `fallback` when the key is missing or holds
    /// another type.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, const std::string& fallback = "") const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string value);
    /// A value of any of the three types, kept as its type (copies between stores).
    void Set(std::string_view key, Value value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    /// Writes the store to persistent storage. Returns false (and logs) when
    /// that failed; the values in memory are kept either way.
    virtual bool Flush() = 0;

    /// Every key and value, for reports.
    nlohmann::json ToJson() const;
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

protected:
    std::map<std::string, Value, std::less<>> values_;
};

/// Keeps everything in memory (tests). Counts its flushes.
class MemoryPreferenceStore : public PreferenceStore {
public:
    bool Flush() override {
        ++flushes_;
        return true;
    }
    int flushes() const { return flushes_; }

private:
    int flushes_ = 0;
};

/// One file in a data folder. A flush writes a new file, syncs it and renames
/// it over the old one, so an interrupted flush leaves the old store whole.
/// A file that cannot be read is moved aside under a new name, a warning is
/// logged and the store starts empty.
class FilePreferenceStore : public PreferenceStore {
public:
    /// Opens (creating the folder if needed) `dir`/prefs.json.
    explicit FilePreferenceStore(std::filesystem::path dir);
    bool Flush() override;
    const std::filesystem::path& file() const { return file_; }
    /// Where an unreadable file was moved at open, if it was.
    const std::filesystem::path& setAside() const { return setAside_; }

    /// Called during a flush after the new file is written and synced, just
    /// before it is renamed over the old one. Returning false stops the flush
    /// there, as a crash at that moment would (tests).
    void SetBeforeRenameHook(std::function<bool()> hook) { beforeRename_ = std::move(hook); }

    /// The file's format version, written as "version".
    static constexpr int kFormatVersion = 1;

private:
    void Open();
    void SetAside(const std::string& problem);

    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::filesystem::path setAside_;
    /// Set when an unreadable file could not be moved aside: flushing would
    /// overwrite it, so flushes fail instead.
    std::string flushBlocked_;
    std::function<bool()> beforeRename_;
};

/// Reads the contents of a preference file. Throws std::runtime_error with
/// what is wrong (bad JSON, a value of the wrong shape).
std::map<std::string, PreferenceStore::Value, std::less<>> ParsePreferenceFile(std::string_view text);
/// The text of a preference file holding `values`.
std::string WritePreferenceFile(const std::map<std::string, PreferenceStore::Value, std::less<>>& values);

/// `$XDG_DATA_HOME/unhooked`, else `~/.local/share/unhooked`.
std::filesystem::path DefaultDataDir();

} // namespace platform
