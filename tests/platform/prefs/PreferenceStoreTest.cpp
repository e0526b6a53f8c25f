/*
 * Tests a key-value store kept in one JSON file, mostly by flushing one FilePreferenceStore,
 * letting it go out of scope and reading the values back through a second one on the same folder.
 * PrefsFolder gives each of its tests a temporary folder, so the saved file, its temporary sibling
 * and any copies set aside can be checked by name and by content. Damaged files are written by
 * hand before a store is opened on them, and the LogCapture is created before that store so it
 * sees warnings raised while opening. The final test needs no folder and changes the process
 * environment instead, which it must put back.
 */
#include "platform/prefs/PreferenceStore.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using platform::FilePreferenceStore;
using platform::LogCapture;
using platform::LogLevel;

namespace {

// Binary mode keeps the bytes as they are on disk, so contents can be compared exactly. A path
// that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream closes when the function returns, so a store opened
// next sees the full text; the parent folder must already exist.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A fresh data folder per test, removed afterwards.
class PrefsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "unhooked-prefs-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and tmpl
        // holds the real folder name only after this call. A failed ASSERT in SetUp keeps the test
        // body from running.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / "prefs.json";
    }
    void TearDown() override {
        // The error_code overload reports a failed cleanup through ec, so no filesystem error is
        // thrown out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            names.push_back(e.path().filename().string());
        }
        // directory_iterator gives entries in no defined order, so without the sort a comparison
        // against a fixed list could vary between runs.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    // Only the path is set up here; the file does not exist until a test writes it or a store
    // flushes.
    fs::path file;
};

TEST_F(PrefsFolder, ReopenReadsWhatWasFlushedWithOddKeys) {
    {
        FilePreferenceStore s(dir);
        s.SetInt("diggedWall", 1);
        // The smallest int, written as a subtraction because 2147483648 does not fit an int and
        // its negation would have a wider type.
        s.SetInt("negative", -2147483647 - 1);
        s.SetFloat("looksens", 0.1f);
        s.SetFloat("tiny", 1e-30f);
        // JSON has no number for NaN or infinity, so these two values check that the store's own
        // way of writing them survives a reopen.
        s.SetFloat("nan", std::nanf(""));
        s.SetFloat("inf", -HUGE_VALF);
        s.SetString("Level: 2 key", "a \"quoted\" text: with colons\nand a line");
        s.SetString("", "empty key");
        s.SetInt("with spaces and : colons", 7);
        ASSERT_TRUE(s.Flush());
    }
    FilePreferenceStore s(dir);
    EXPECT_EQ(s.GetInt("diggedWall"), 1);
    EXPECT_EQ(s.GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(s.GetFloat("looksens"), 0.1f);
    EXPECT_EQ(s.GetFloat("tiny"), 1e-30f);
    // NaN never equals itself, hence isnan. The default of 3 makes a lost key fail here, since 3
    // is not NaN.
    EXPECT_TRUE(std::isnan(s.GetFloat("nan", 3.0f)));
    EXPECT_EQ(s.GetFloat("inf"), -HUGE_VALF);
    EXPECT_EQ(s.GetString("Level: 2 key"), "a \"quoted\" text: with colons\nand a line");
    EXPECT_EQ(s.GetString(""), "empty key");
    EXPECT_EQ(s.GetInt("with spaces and : colons"), 7);
    EXPECT_EQ(s.values().size(), 9u);
    // The file holds short floats, not float noise widened to double.
    EXPECT_NE(ReadText(file).find("0.1\n"), std::string::npos) << ReadText(file);
    // A successful flush leaves no temporary file behind.
    EXPECT_EQ(Entries(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsFolder, MissingAndWrongTypedKeysGiveTheDefault) {
    platform::MemoryPreferenceStore s;
    s.SetInt("i", 3);
    s.SetFloat("f", 2.5f);
    s.SetString("s", "text");
    EXPECT_EQ(s.GetInt("missing", 9), 9);
    EXPECT_EQ(s.GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(s.GetString("missing", "dflt"), "dflt");
    // A value of another type is not converted.
    EXPECT_EQ(s.GetInt("f", 9), 9);
    EXPECT_EQ(s.GetInt("s", 9), 9);
    EXPECT_EQ(s.GetFloat("i", 1.5f), 1.5f);
    EXPECT_EQ(s.GetString("i", "dflt"), "dflt");
    EXPECT_TRUE(s.HasKey("f"));
    // Setting a key of another type replaces it.
    s.SetString("i", "now text");
    // The key holds one value of one type: after the string is set, the old 3 is gone and the int
    // lookup falls back to -1.
    EXPECT_EQ(s.GetInt("i", -1), -1);
    EXPECT_EQ(s.GetString("i"), "now text");
}

TEST_F(PrefsFolder, DeleteKeyAndDeleteAllAreSaved) {
    {
        FilePreferenceStore s(dir);
        s.SetInt("a", 1);
        s.SetInt("b", 2);
        s.SetInt("c", 3);
        s.DeleteKey("b");
        // Deleting a key that was never set is harmless: the reopened store below still counts two
        // values, a and c.
        s.DeleteKey("never there");
        EXPECT_FALSE(s.HasKey("b"));
        EXPECT_TRUE(s.HasKey("a"));
        ASSERT_TRUE(s.Flush());
    }
    {
        FilePreferenceStore s(dir);
        EXPECT_EQ(s.values().size(), 2u);
        EXPECT_FALSE(s.HasKey("b"));
        s.DeleteAll();
        EXPECT_FALSE(s.HasKey("a"));
        ASSERT_TRUE(s.Flush());
    }
    FilePreferenceStore s(dir);
    EXPECT_TRUE(s.values().empty());
    // A store flushed with no values must still leave a file that reads as valid; otherwise this
    // reopen would have moved it aside.
    EXPECT_TRUE(s.setAside().empty());
}

TEST_F(PrefsFolder, FlushStoppedBeforeRenameLeavesTheOldStoreWhole) {
    {
        FilePreferenceStore s(dir);
        s.SetInt("diggedWall", 1);
        s.SetString("name", "old");
        ASSERT_TRUE(s.Flush());
    }
    const std::string before = ReadText(file);
    {
        FilePreferenceStore s(dir);
        s.SetInt("diggedWall", 0);
        s.SetString("name", "new");
        s.SetInt("extra", 5);
        bool hookRan = false;
        // The hook is called once the temporary file is written and before it is renamed over the
        // real one. Returning false makes Flush stop there, which stands in for a process that
        // dies between the two steps.
        s.SetBeforeRenameHook([&] {
            hookRan = true;
            return false;
        });
        EXPECT_FALSE(s.Flush());
        EXPECT_TRUE(hookRan);
        // The new contents were written in full beside the old file...
        EXPECT_TRUE(fs::exists(dir / "prefs.json.tmp"));
        EXPECT_NE(ReadText(dir / "prefs.json.tmp").find("extra"), std::string::npos);
        // ...and the old file was not touched.
        EXPECT_EQ(ReadText(file), before);
    }
    // Opening again must read the old file and pay no attention to the temporary one, although
    // that one is complete and newer.
    FilePreferenceStore s(dir);
    EXPECT_EQ(s.GetInt("diggedWall", -1), 1);
    EXPECT_EQ(s.GetString("name"), "old");
    EXPECT_FALSE(s.HasKey("extra"));
    EXPECT_TRUE(s.setAside().empty());
    // The next flush replaces the leftover.
    s.SetInt("after", 1);
    ASSERT_TRUE(s.Flush());
    EXPECT_EQ(Entries(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsFolder, HalfWrittenLeftoverIsIgnored) {
    {
        FilePreferenceStore s(dir);
        s.SetInt("Sound", 1);
        ASSERT_TRUE(s.Flush());
    }
    // The leftover breaks off in the middle of the JSON and holds 0 where the saved file holds 1,
    // so reading it by mistake would show in the value or in the log.
    WriteText(dir / "prefs.json.tmp", "{\"version\": 1, \"values\": {\"Sound\": {\"int\": 0");
    LogCapture log;
    FilePreferenceStore s(dir);
    EXPECT_EQ(s.GetInt("Sound", -1), 1);
    EXPECT_TRUE(log.Lines().empty());
}

// Each unreadable file is moved aside whole, reported with its problem, and
// the store starts empty; a flush afterwards does not touch the moved file.
TEST_F(PrefsFolder, UnreadableFileIsSetAsideAndReported) {
    struct Case {
        const char* name;
        std::string text;
        const char* problem; // part of the warning
    };
    // The cases go from the outside in: syntax, top-level shape, version, members, then single
    // values. 4294967296 is 2 to the power 32, which would become 0 if cut down to 32 bits, so the
    // range has to be checked on the wider number.
    const Case cases[] = {
        {"bad JSON", "{\"version\": 1, \"values\": {", "not valid JSON"},
        {"empty file", "", "not valid JSON"},
        {"not an object", "[1, 2]", "must hold a JSON object"},
        {"no version", "{\"values\": {}}", "\"version\" must be 1"},
        {"newer version", "{\"version\": 2, \"values\": {}}", "\"version\" must be 1"},
        {"unknown member", "{\"version\": 1, \"values\": {}, \"x\": 0}", "unknown member \"x\""},
        {"values not an object", "{\"version\": 1, \"values\": []}", "\"values\" must be an object"},
        {"bare value", "{\"version\": 1, \"values\": {\"a\": 3}}", "value of \"a\" must be an object"},
        {"unknown type", "{\"version\": 1, \"values\": {\"a\": {\"bool\": true}}}", "unknown type \"bool\""},
        {"two types", "{\"version\": 1, \"values\": {\"a\": {\"int\": 1, \"float\": 2}}}", "one member"},
        {"int as float", "{\"version\": 1, \"values\": {\"a\": {\"int\": 1.5}}}", "must be a whole number"},
        {"int too large", "{\"version\": 1, \"values\": {\"a\": {\"int\": 4294967296}}}",
         "outside the range"},
        {"float as text", "{\"version\": 1, \"values\": {\"a\": {\"float\": \"2\"}}}", "must be a number"},
        {"string as number", "{\"version\": 1, \"values\": {\"a\": {\"string\": 2}}}", "must be a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder. With the files of the previous case still there,
        // broken-2 would be taken and the expected name would no longer hold.
        fs::remove_all(dir);
        fs::create_directories(dir);
        WriteText(file, c.text);
        // With broken-1 already taken, the store has to pick the next free number and must not
        // overwrite the earlier file.
        WriteText(dir / "prefs.json.broken-1", "an earlier broken file");

        LogCapture log;
        FilePreferenceStore s(dir);
        EXPECT_TRUE(s.values().empty());
        EXPECT_EQ(s.setAside(), dir / "prefs.json.broken-2");
        EXPECT_EQ(ReadText(dir / "prefs.json.broken-2"), c.text);
        EXPECT_EQ(ReadText(dir / "prefs.json.broken-1"), "an earlier broken file");
        ASSERT_EQ(log.Lines().size(), 1u);
        const platform::LogLine& line = log.Lines()[0];
        EXPECT_EQ(line.level, LogLevel::Warning);
        // The single warning has to name the file, the problem and the place it was moved to, so
        // that a user can find and mend the old data.
        EXPECT_NE(line.text.find(file.string()), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.problem), std::string::npos) << line.text;
        EXPECT_NE(line.text.find("prefs.json.broken-2"), std::string::npos) << line.text;

        s.SetInt("fresh", 1);
        ASSERT_TRUE(s.Flush());
        EXPECT_EQ(ReadText(dir / "prefs.json.broken-2"), c.text);
        EXPECT_EQ(FilePreferenceStore(dir).GetInt("fresh"), 1);
    }
}

TEST_F(PrefsFolder, FileThatCannotBeReadAtAllIsSetAside) {
    // A folder where the file should be: opening works, reading does not.
    fs::create_directories(file / "inside");
    LogCapture log;
    FilePreferenceStore s(dir);
    EXPECT_EQ(s.setAside(), dir / "prefs.json.broken-1");
    // The folder is moved with its contents, which frees the name prefs.json for the flush below.
    EXPECT_TRUE(fs::exists(dir / "prefs.json.broken-1" / "inside"));
    EXPECT_TRUE(log.Contains("cannot be read"));
    s.SetInt("a", 1);
    EXPECT_TRUE(s.Flush());
}

TEST_F(PrefsFolder, FailedFlushReturnsFalseLogsAndKeepsValues) {
    fs::path blocked = dir / "not-a-folder";
    WriteText(blocked, "a file where the data folder should be");
    LogCapture log;
    // The data folder's path is a regular file, so nothing can be created under it. Opening the
    // store must still work; only the flush fails.
    FilePreferenceStore s(blocked);
    s.SetInt("kept", 4);
    // Starts as true so that the check below passes only if Flush really returned false; had it
    // thrown, ok would have kept this value.
    bool ok = true;
    EXPECT_NO_THROW(ok = s.Flush());
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.GetInt("kept"), 4);
    EXPECT_TRUE(log.Contains("could not save"));
    EXPECT_EQ(ReadText(blocked), "a file where the data folder should be");
}

TEST(DefaultDataDir, FollowsXdgDataHomeElseHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied before the first setenv, because changing the environment can invalidate what getenv
    // returned. Afterwards the old pointers are only tested for null.
    std::string savedXdg = oldXdg ? oldXdg : "";
    std::string savedHome = oldHome ? oldHome : "";

    ::setenv("HOME", "/home/prisoner", 1);
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(platform::DefaultDataDir(), fs::path("/data/xdg/unhooked"));
    ::setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(platform::DefaultDataDir(), fs::path("/home/prisoner/.local/share/unhooked"));
    ::setenv("XDG_DATA_HOME", "relative/dir", 1); // not absolute: ignored
    EXPECT_EQ(platform::DefaultDataDir(), fs::path("/home/prisoner/.local/share/unhooked"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::DefaultDataDir(), fs::path("/home/prisoner/.local/share/unhooked"));

    // An unset variable and an empty one are different states, so a null pointer leads to unsetenv
    // and not to setting an empty string. The checks above are EXPECTs, which do not return early,
    // so this restore is reached even when one fails.
    oldXdg ? ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    oldHome ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
