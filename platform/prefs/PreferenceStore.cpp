/*
 * Holds typed values in an in-memory map and, for the file-backed store, loads them from a JSON
 * file and saves them back. Construction runs Open, which reads the whole file, parses it into the
 * map and hands a file it cannot use to SetAside. Getters and setters touch only the map, so a
 * change reaches the disk when Flush runs. Flush depends on its order: write and sync a temporary
 * file, rename it over the old one, then sync the folder. Parsing reports problems by throwing and
 * the file helpers by returning a message or errno; Open and Flush turn both into logged warnings.
 */
#include "platform/prefs/PreferenceStore.h"

#include "platform/system/FloatText.h"
#include "platform/system/Log.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using Values = std::map<std::string, PreferenceStore::Value, std::less<>>;

std::string ErrnoText(int err) {
    return std::strerror(err);
}

std::string Quoted(const std::filesystem::path& p) {
    return "\"" + p.string() + "\"";
}

// --- The file's contents. ----------------------------------------------------

// Floats are written with the fewest digits that read back as the same float
// (0.1 rather than 0.10000000149011612); values JSON cannot hold as numbers
// are written as text.
nlohmann::json FloatJson(float f) {
    // JSON has no literal for NaN or infinity, and the library would dump them as null, which
    // ReadValue refuses for a float.
    if (std::isnan(f)) {
        return "nan";
    }
    if (std::isinf(f)) {
        return f > 0 ? "inf" : "-inf";
    }
    std::optional<double> shortest = ParseDouble(FloatToText(f));
    // The short form is used only if narrowing it gives back exactly `f`; otherwise the plain
    // widening below costs more digits but loses nothing.
    if (shortest && static_cast<float>(*shortest) == f) {
        return *shortest;
    }
    return static_cast<double>(f);
}

[[noreturn]] void BadValue(const std::string& key, const std::string& what) {
    throw std::runtime_error("the value of \"" + key + "\" " + what);
}

// An entry carries its type as its only member name, as in {"int": 5}. Without that tag, a float
// holding 1 and an int holding 1 could come back as the same type.
PreferenceStore::Value ReadValue(const std::string& key, const nlohmann::json& entry) {
    // Both checks must come first: key() below needs an object, and begin() needs at least one
    // member.
    if (!entry.is_object() || entry.size() != 1) {
        BadValue(key, "must be an object with one member: \"int\", \"float\" or \"string\"");
    }
    const std::string& type = entry.begin().key();
    const nlohmann::json& v = entry.begin().value();
    if (type == "int") {
        if (!v.is_number_integer()) {
            BadValue(key, "must be a whole number");
        }
        // The parser stores non-negative integers as unsigned, so those are compared before any
        // signed conversion. 18446744073709551615 read as a signed number would be -1 and pass the
        // range check.
        bool inRange = v.is_number_unsigned()
                           ? v.get<unsigned long long>() <= INT_MAX
                           : v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX;
        if (!inRange) {
            BadValue(key, "is outside the range of an integer");
        }
        return static_cast<int>(v.get<long long>());
    }
    if (type == "float") {
        // Any number will do, so {"float": 3} loads as 3.0.
        if (v.is_number()) {
            return static_cast<float>(v.get<double>());
        }
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            // These three texts are the ones FloatJson writes, so non-finite values survive a save
            // and a load.
            if (s == "nan") {
                return std::nanf("");
            }
            if (s == "inf" || s == "-inf") {
                return s == "inf" ? HUGE_VALF : -HUGE_VALF;
            }
        }
        BadValue(key, "must be a number (or \"nan\", \"inf\", \"-inf\")");
    }
    if (type == "string") {
        if (!v.is_string()) {
            BadValue(key, "must be a string");
        }
        return v.get<std::string>();
    }
    BadValue(key, "has the unknown type \"" + type + "\" (int, float or string)");
}

// --- Files. ---------------------------------------------------------------------

/// The whole file, or nullopt with `error` set.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(errno);
        return std::nullopt;
    }
    std::string text;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data arrived; trying again loses nothing.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // The text is taken before close, which may change errno.
            error = ErrnoText(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

/// Writes `text` to `path` and syncs it; returns "" or what went wrong.
std::string WriteAndSync(const std::filesystem::path& path, const std::string& text) {
    // O_TRUNC empties a temporary file left behind by an interrupted flush, so old bytes cannot
    // trail after shorter new text.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return "cannot create " + Quoted(path) + ": " + ErrnoText(errno);
    }
    size_t done = 0;
    // One write may accept fewer bytes than asked. With 10000 bytes to write and 4096 accepted,
    // the next call starts at offset 4096 with 5904 left.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            std::string why = "cannot write " + Quoted(path) + ": " + ErrnoText(errno);
            ::close(fd);
            return why;
        }
        done += static_cast<size_t>(n);
    }
    // The data must be on disk before Flush renames the file; otherwise a power loss could leave
    // the new name pointing at incomplete contents.
    if (::fsync(fd) != 0) {
        std::string why = "cannot sync " + Quoted(path) + ": " + ErrnoText(errno);
        ::close(fd);
        return why;
    }
    // Some filesystems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) {
        return "cannot close " + Quoted(path) + ": " + ErrnoText(errno);
    }
    return {};
}

/// Syncs a folder so that a rename inside it lasts; returns "" or what went
/// wrong. Filesystems that cannot sync folders are taken at their word.
std::string SyncFolder(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return "cannot open the folder " + Quoted(dir) + ": " + ErrnoText(errno);
    }
    // EINVAL is the answer for a descriptor that does not support syncing; it counts as success,
    // while other errors are reported.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        std::string why = "cannot sync the folder " + Quoted(dir) + ": " + ErrnoText(errno);
        ::close(fd);
        return why;
    }
    ::close(fd);
    return {};
}

/// Renames `from` to `to` unless `to` exists. Returns 0, or the errno.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__)
    // The flag makes the check and the rename one atomic step, with EEXIST when the name is taken.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    int err = errno;
    // EINVAL means the filesystem does not support the flag and ENOSYS that the kernel lacks the
    // call. Both go on to the fallback; another errno is the real result.
    if (err != EINVAL && err != ENOSYS) {
        return err;
    }
#endif
    // The filesystem cannot refuse to replace: check first.
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling symlink also counts as an
    // occupied name.
    if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

// --- The store. -----------------------------------------------------------------

bool PreferenceStore::HasKey(std::string_view key) const {
    // The map's std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    return values_.find(key) != values_.end();
}

int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return fallback;
    }
    // get_if yields null for another type and nothing is converted: a key holding the float 2.0
    // gives the fallback here.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return fallback;
    }
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string PreferenceStore::GetString(std::string_view key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return fallback;
    }
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    // The whole variant is replaced, so setting an int over a string also changes the key's type,
    // and GetString then returns its fallback.
    values_.insert_or_assign(std::string(key), value);
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    values_.insert_or_assign(std::string(key), value);
}

void PreferenceStore::SetString(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

void PreferenceStore::Set(std::string_view key, Value value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

void PreferenceStore::DeleteKey(std::string_view key) {
    // Found first and erased by iterator, because std::map before C++23 cannot erase by a
    // string_view key. A missing key is no error.
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
    }
}

void PreferenceStore::DeleteAll() {
    // Clears memory only; the file keeps its old values until the next successful Flush.
    values_.clear();
}

nlohmann::json PreferenceStore::ToJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& entry : values_) {
        // Stores the bare value without its type tag, so ParsePreferenceFile cannot read this
        // output back.
        std::visit([&](const auto& v) { out[entry.first] = v; }, entry.second);
    }
    return out;
}

// All or nothing: a single bad entry throws and no values are returned, so Open never fills the
// store from part of a file.
Values ParsePreferenceFile(std::string_view text) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The messages are worded to follow "is unreadable" in the warning that SetAside logs.
        throw std::runtime_error(std::string("it is not valid JSON: ") + e.what());
    }
    if (!doc.is_object()) {
        throw std::runtime_error("it must hold a JSON object");
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // An unknown member is refused rather than skipped, since the next flush writes just these
        // two and would drop it.
        if (it.key() != "version" && it.key() != "values") {
            throw std::runtime_error("it has the unknown member \"" + it.key() + "\"");
        }
    }
    auto version = doc.find("version");
    // The type is tested before get, which would throw a library error on a string. A version of
    // 1.0 is refused because it is not an integer.
    if (version == doc.end() || !version->is_number_integer() ||
        version->get<long long>() != FilePreferenceStore::kFormatVersion) {
        throw std::runtime_error("\"version\" must be " +
                                 std::to_string(FilePreferenceStore::kFormatVersion));
    }
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) {
        throw std::runtime_error("\"values\" must be an object of keys");
    }
    Values out;
    for (auto it = values->begin(); it != values->end(); ++it) {
        out.insert_or_assign(it.key(), ReadValue(it.key(), it.value()));
    }
    return out;
}

std::string WritePreferenceFile(const Values& values) {
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value)) {
            // The nested braces build a one-member object, such as {"int": 5}, which is the shape
            // ReadValue expects.
            entries[key] = {{"int", *i}};
        } else if (const float* f = std::get_if<float>(&value)) {
            entries[key] = {{"float", FloatJson(*f)}};
        } else {
            entries[key] = {{"string", std::get<std::string>(value)}};
        }
    }
    nlohmann::json doc = {{"version", FilePreferenceStore::kFormatVersion}, {"values", std::move(entries)}};
    try {
        // The default dump is strict and throws type_error on bytes that are not UTF-8.
        return doc.dump(2) + "\n";
    } catch (const nlohmann::json::type_error&) {
        // A key or text that is not UTF-8: keep everything else.
        Log::Warning("Preferences: a key or text is not valid UTF-8; its bad bytes are saved as U+FFFD");
        // The first three arguments repeat what dump(2) uses, so the layout stays the same and
        // only the error handling differs.
        return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    }
}

// `dir` has been moved from by the time file_ is built, so file_ uses dir_, which must stay
// declared before it.
FilePreferenceStore::FilePreferenceStore(std::filesystem::path dir)
    : dir_(std::move(dir)), file_(dir_ / "prefs.json") {
    Open();
}

void FilePreferenceStore::Open() {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        // Not fatal: the store still works in memory, and Flush tries to create the folder again.
        Log::Warning("Preferences: cannot create the data folder " + Quoted(dir_) + ": " + ec.message());
    }
    // A dangling symlink is not taken for a first run; reading it fails and it is set aside.
    if (std::filesystem::symlink_status(file_, ec).type() == std::filesystem::file_type::not_found) {
        return; // a first run: nothing stored yet
    }
    std::string error;
    std::optional<std::string> text = ReadWholeFile(file_, error);
    if (!text) {
        SetAside("it cannot be read: " + error);
        return;
    }
    try {
        values_ = ParsePreferenceFile(*text);
    } catch (const std::exception& e) {
        values_.clear();
        SetAside(e.what());
    }
}

void FilePreferenceStore::SetAside(const std::string& problem) {
    int err = 0;
    // Takes the first free number, so earlier broken files are kept: with .broken-1 and .broken-2
    // present, this one becomes .broken-3.
    for (int n = 1; n <= 9999; ++n) {
        std::filesystem::path candidate = file_;
        candidate += ".broken-" + std::to_string(n);
        err = RenameNoReplace(file_, candidate);
        if (err == 0) {
            setAside_ = candidate;
            Log::Warning("Preferences: " + Quoted(file_) + " is unreadable (" + problem + "); moved it to " +
                         Quoted(candidate) + " and started with an empty store");
            return;
        }
        // Only a taken name is worth another number; a different error, such as a read-only
        // folder, ends the search.
        if (err != EEXIST) {
            break;
        }
    }
    // Also reached when all 9999 names are taken. Nothing clears this text, so flushes fail for
    // the rest of this object's life.
    flushBlocked_ = Quoted(file_) + " is unreadable and could not be moved aside";
    Log::Warning("Preferences: " + Quoted(file_) + " is unreadable (" + problem +
                 ") and could not be moved aside (" + ErrnoText(err) +
                 "); started with an empty store that will not be saved over it");
}

bool FilePreferenceStore::Flush() {
    auto fail = [this](const std::string& why) {
        Log::Warning("Preferences: could not save " + Quoted(file_) + ": " + why);
        return false;
    };
    if (!flushBlocked_.empty()) {
        return fail(flushBlocked_);
    }
    try {
        std::string text = WritePreferenceFile(values_);
        std::error_code ec;
        // The result is not checked here because a missing folder makes WriteAndSync fail with its
        // own message.
        std::filesystem::create_directories(dir_, ec);
        // The temporary file sits beside the real one because rename cannot cross filesystems.
        std::filesystem::path tmp = file_;
        tmp += ".tmp";
        if (std::string why = WriteAndSync(tmp, text); !why.empty()) {
            ::unlink(tmp.c_str());
            return fail(why);
        }
        // Leaves the temporary file in place and logs nothing; the next flush truncates and reuses
        // it.
        if (beforeRename_ && !beforeRename_()) {
            return false;
        }
        // Replaces the old file in one step, so a reader opening the path gets either the old
        // contents or the new.
        if (::rename(tmp.c_str(), file_.c_str()) != 0) {
            std::string why = "cannot rename " + Quoted(tmp) + ": " + ErrnoText(errno);
            ::unlink(tmp.c_str());
            return fail(why);
        }
        // The new file is already in place here; false means only that the rename might not
        // survive a power loss.
        if (std::string why = SyncFolder(dir_); !why.empty()) {
            return fail(why);
        }
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

std::filesystem::path DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, since it would make the data folder depend on the working
    // directory.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "unhooked";
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // The result points to storage owned by the C library, so it is copied into a path below
        // before another lookup can overwrite it.
        if (const passwd* pw = ::getpwuid(::getuid())) {
            home = pw->pw_dir;
        }
    }
    if (home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "unhooked";
    }
    // With no home known, the folder is relative to the working directory.
    return std::filesystem::path(".unhooked");
}

} // namespace platform
