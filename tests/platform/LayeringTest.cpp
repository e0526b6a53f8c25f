// The layering of the sources: the engine layer (platform/) never includes
// the game's headers, and the game's folders never reach Bullet, Recast and
// Detour, SDL, OpenGL or OpenAL, neither directly nor through an engine
// header they include. A failure names the file, the include and the way
// it was reached.

#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Scans the source tree as text, collects the include lines and reports those that cross between
// the engine layer and the game. Engine files are checked on their direct includes alone, while
// for game files the quoted headers are followed, with the way remembered, until a library is met.
// The scan takes the root as a parameter, so one test runs it on the real tree and the other on a
// small tree with known breaches.
const std::vector<std::string> kGameFolders = {"flow", "player", "interaction", "enemy", "ambience", "ads"};
// Libraries only the engine layer talks to, by the start of their include paths.
const std::vector<std::string> kEngineLibraries = {"bt", "Bullet", "LinearMath/", "Recast", "Detour", "SDL",
                                                   "GL/",  "epoxy/", "AL/"};

// The path is kept as written, without its delimiters; angled is true for the <...> form.
struct Include {
    std::string path;
    bool angled;
};

// Works line by line on the text, with no preprocessor, so an include inside an inactive #if
// counts as well. A file that cannot be opened gives an empty list.
std::vector<Include> IncludesOf(const fs::path& file) {
    // Group 1 is the opening delimiter, group 2 the path. Blanks are allowed around the #, which
    // covers lines such as "  #  include <SDL2/SDL.h>".
    static const std::regex line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (std::regex_search(text, m, line)) {
            out.push_back({m[2].str(), m[1].str() == "<"});
        }
    }
    return out;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool IsEngineLibrary(const std::string& include) {
    for (const std::string& lib : kEngineLibraries) {
        if (StartsWith(include, lib)) {
            return true;
        }
    }
    return false;
}

// The slash is part of the comparison: flow/GameFlow.h matches, a path in a folder named flower
// would not.
bool IsGameHeader(const std::string& include) {
    for (const std::string& folder : kGameFolders) {
        if (StartsWith(include, folder + "/")) {
            return true;
        }
    }
    return StartsWith(include, "app/");
}

std::vector<fs::path> SourcesUnder(const fs::path& root, const std::string& folder) {
    std::vector<fs::path> out;
    // A folder that does not exist counts as empty. The iterator below would throw on it, and the
    // small test tree has only some of the folders.
    if (!fs::is_directory(root / folder)) {
        return out;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) {
            out.push_back(entry.path());
        }
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

/// Every breach of the layering under `root`, one line each.
std::vector<std::string> LayeringBreaches(const fs::path& root) {
    std::vector<std::string> breaches;
    for (const fs::path& file : SourcesUnder(root, "platform")) {
        for (const Include& inc : IncludesOf(file)) {
            // Direct includes are enough here, because a platform header that reaches into the
            // game is itself one of the files scanned.
            if (!inc.angled && IsGameHeader(inc.path)) {
                breaches.push_back(fs::relative(file, root).string() + " (engine layer) includes the game's \"" +
                                   inc.path + "\"");
            }
        }
    }
    // The game's files, following our own headers to what they include.
    for (const std::string& folder : kGameFolders) {
        for (const fs::path& file : SourcesUnder(root, folder)) {
            // Kept per starting file. It ends include cycles, and a library reached by several
            // ways is reported once for that file, with one of them.
            std::set<std::string> seen;
            std::vector<std::pair<std::string, std::string>> todo; // header, the way to it
            const std::string name = fs::relative(file, root).string();
            for (const Include& inc : IncludesOf(file)) {
                // A leading < marks the angled form, so a single string carries both the kind and
                // the path.
                todo.emplace_back(inc.angled ? "<" + inc.path : inc.path, "");
            }
            while (!todo.empty()) {
                // Copies the entry before it is popped; a reference to it would dangle.
                auto [inc, way] = todo.back();
                todo.pop_back();
                if (!seen.insert(inc).second) {
                    continue;
                }
                // The pattern demands at least one character in a path, so the first one exists.
                if (inc[0] == '<') {
                    if (IsEngineLibrary(inc.substr(1))) {
                        breaches.push_back(name + " includes <" + inc.substr(1) + ">" +
                                           (way.empty() ? "" : " through " + way));
                    }
                    continue;
                }
                // Quoted paths are looked up from the root, not from the including file's folder;
                // one not found there is passed over.
                if (!fs::is_regular_file(root / inc)) {
                    continue;
                }
                // For enemy/Enemy.cpp the way grows from platform/physics/Body.h to
                // "platform/physics/Body.h > platform/physics/World.h".
                std::string next = way.empty() ? inc : way + " > " + inc;
                for (const Include& sub : IncludesOf(root / inc)) {
                    todo.emplace_back(sub.angled ? "<" + sub.path : sub.path, next);
                }
            }
        }
    }
    return breaches;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += l + "\n";
    }
    return out;
}

TEST(Layering, TheEngineLayerAndTheGameKeepToTheirSides) {
    fs::path root = testing_support::Fixtures().parent_path().parent_path();
    // With a wrong root the scan would find no files and so no breaches, and the test would pass
    // without checking anything.
    ASSERT_TRUE(fs::is_directory(root / "platform")) << root;
    std::vector<std::string> breaches = LayeringBreaches(root);
    EXPECT_TRUE(breaches.empty()) << Lines(breaches);
}

TEST(Layering, EveryKindOfBreachIsNamedWithItsFileAndInclude) {
    testing_support::TempDir dir;
    auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((dir.path() / path).parent_path());
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the scan reads it.
        std::ofstream(dir.path() / path) << text;
    };
    write("platform/physics/World.h", "#pragma once\n#include <btBulletDynamicsCommon.h>\n");
    write("platform/physics/Body.h", "#pragma once\n#include \"platform/physics/World.h\"\n");
    write("platform/scene/Clean.h", "#pragma once\n#include <vector>\n");
    write("platform/ui/Menu.cpp", "#include \"flow/GameFlow.h\"\n");
    write("enemy/Enemy.cpp", "#include \"platform/scene/Clean.h\"\n#include \"platform/physics/Body.h\"\n");
    write("player/Pad.cpp", "  #  include <SDL2/SDL.h>\n");
    write("flow/GameFlow.h", "#pragma once\n#include \"platform/scene/Clean.h\"\n#include <epoxy/gl.h>\n");
    write("ads/Banner.cpp", "#include <vector>\n#include \"platform/scene/Clean.h\"\n");
    std::vector<std::string> breaches = LayeringBreaches(dir.path());
    // Breaches come in scan order, platform first and then the game folders as listed, so they are
    // sorted to match the alphabetical list below.
    std::sort(breaches.begin(), breaches.end());
    EXPECT_EQ(breaches, (std::vector<std::string>{
                            "enemy/Enemy.cpp includes <btBulletDynamicsCommon.h> through platform/physics/Body.h > "
                            "platform/physics/World.h",
                            "flow/GameFlow.h includes <epoxy/gl.h>",
                            "platform/ui/Menu.cpp (engine layer) includes the game's \"flow/GameFlow.h\"",
                            "player/Pad.cpp includes <SDL2/SDL.h>",
                        }));
}

} // namespace
