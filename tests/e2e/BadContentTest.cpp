// Broken content files given to the unhooked executable: every one ends the
// run with exit code 2 and a message that names the file and the place in it,
// and none crashes (this table also runs under the sanitizers).

#include "tests/support/EngineFixture.h"
#include "tests/support/GameProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A content folder of the test's own: the fixtures' tags and layers, and the
// files a case writes.
class Content {
public:
    // The project file is copied before a case writes anything, so a case that needs a broken one
    // can write project.json again over this copy.
    Content() {
        fs::copy_file(testing_support::CoreFixtures() / "project.json", root() / "project.json");
    }
    const fs::path& root() const { return dir_.path(); }
    // Writes `text` to a path relative to the content root, replacing what is there, and returns
    // the full path so that a case can put it in its arguments. The stream is a temporary, closed
    // at the end of its statement, so the file is complete before the game process starts.
    fs::path Write(const std::string& relative, const std::string& text) const {
        fs::path file = root() / relative;
        fs::create_directories(file.parent_path());
        // Binary mode keeps each "\n" as one byte on every platform, so the file holds exactly the
        // text of the case.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    /// The scene the run starts in.
    void Scene(const std::string& objects) const { Write("scenes/Bad.json", "{ \"objects\": " + objects + " }\n"); }
    // The same file Scene() writes. Cases that need control over line breaks or a cut-off end
    // write scenes/Bad.json through Write() instead.
    std::string sceneFile() const { return (root() / "scenes" / "Bad.json").string(); }

private:
    // Owns the folder, so the Content must outlive the game run that reads from it.
    testing_support::TempDir dir_;
};

// `levels` objects, each the only child of the one before.
std::string NestedChildren(int levels) {
    // Gives one object without enclosing brackets: a template file takes it as it is, a scene
    // needs "[" and "]" around it. With levels = 2 the text is L holding L holding Leaf, three
    // objects deep.
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += "{\"name\": \"L\", \"children\": [";
    }
    text += "{\"name\": \"Leaf\"}";
    for (int i = 0; i < levels; ++i) {
        text += "]}";
    }
    return text;
}

// An animator controller whose one state blends blends `levels` deep.
std::string NestedBlends(int levels) {
    std::string blend = "{\"clip\": \"Idle\"}";
    for (int i = 0; i < levels; ++i) {
        blend = "{\"blend\": {\"parameter\": \"Speed\", \"children\": [" + blend + "]}}";
    }
    return "{\"parameters\": [{\"name\": \"Speed\", \"type\": \"float\"}], \"layers\": [{\"name\": \"Base\", "
           "\"defaultState\": \"S\", \"states\": [{\"name\": \"S\", \"blend\": " +
           blend + "}]}]}";
}

// `controller` is a bare name, matching anim/controllers/<name>.json in the cases. It goes into
// the JSON unescaped, so it must hold no quote or backslash.
std::string WithAnimator(const std::string& controller) {
    return "[{\"name\": \"Door\", \"components\": [{\"type\": \"Animator\", \"controller\": \"" + controller +
           "\"}]}]";
}

// One row of the table. `write` runs before the game starts and must leave a scene file behind,
// even when the fault lies elsewhere; `what` only labels a failure.
struct BrokenContent {
    const char* what;
    // Writes the content; returns extra arguments (an input script, options).
    std::function<std::string(const Content&)> write;
    // Every text the message must hold: the file and the place.
    std::vector<std::string> message;
};

// Built once, on the first call. The lambdas capture nothing and get their folder as an argument,
// so no row depends on another.
const std::vector<BrokenContent>& Cases() {
    static const std::vector<BrokenContent> cases = {
        // The faults found by broken files and fuzzing.
        {"an enum number outside the enum",
         [](const Content& c) {
             c.Scene(R"([{"name": "Hinge", "components": [{"type": "Rigidbody"}, {"type": "Joint", "kind": 7}]}])");
             return "";
         },
         {"Bad.json", "object \"Hinge\"", "component \"Joint\"", "field \"kind\"", "outside 0 to 2"}},
        {"children nested tens of thousands deep",
         [](const Content& c) {
             // At this depth the message is expected to give a line of the file, while the
             // 140-level case below expects the path of an object: two different limits are being
             // met.
             c.Scene("[" + NestedChildren(30000) + "]");
             return "";
         },
         {"Bad.json:1:", "nested deeper than"}},
        {"children nested deeper than the loader allows",
         [](const Content& c) {
             // 140 is just past the limit of 128, so the expected place is an object path, L/L/L
             // and so on.
             c.Scene("[" + NestedChildren(140) + "]");
             return "";
         },
         {"Bad.json", "object \"L/L/L", "nested more than 128"}},
        {"a template nested deeper than the loader allows",
         [](const Content& c) {
             c.Write("templates/Deep.json", NestedChildren(140));
             c.Scene(R"([{"template": "Deep"}])");
             return "";
         },
         {"Deep.json", "object \"L/L/L", "nested more than 128"}},
        {"a controller's blends nested a thousand deep",
         [](const Content& c) {
             c.Write("anim/controllers/Deep.json", NestedBlends(1000));
             c.Scene(WithAnimator("Deep"));
             return "";
         },
         {"Deep.json:1:", "nested deeper than", "object \"Door\"", "field \"controller\""}},
        {"a wait near the integer limit",
         [](const Content& c) {
             c.Scene("[]");
             return "--input " + c.Write("input/long.txt", "tap W\nwait 9223372036854775000\n").string();
         },
         {"long.txt:2:", "longest wait"}},
        {"a hold near the integer limit",
         [](const Content& c) {
             c.Scene("[]");
             return "--input " + c.Write("input/long.txt", "\nhold W for 9223372036854775807 frames\n").string();
         },
         {"long.txt:2:", "longest wait"}},
        {"a number too big for a double in a scene",
         [](const Content& c) {
             c.Write("scenes/Bad.json", "{ \"objects\": [\n  { \"name\": \"A\", \"position\": [0, 1e999, 0] } ] }\n");
             return "";
         },
         {"Bad.json:2:", "1e999"}},
        {"a number too big for a double in a template",
         [](const Content& c) {
             c.Write("templates/Huge.json", "{ \"name\": \"Huge\",\n \"scale\": [1e999, 1, 1] }");
             c.Scene(R"([{"template": "Huge"}])");
             return "";
         },
         {"Huge.json:2:", "1e999"}},
        {"a number too big for a double in a clip",
         [](const Content& c) {
             // The clip is reached through a chain: the Door's Animator names controller One,
             // whose state S names clip Idle. Each link must be valid for the clip to be the
             // fault.
             c.Write("anim/clips/Idle.json", "{ \"length\": 1e999, \"curves\": [] }");
             c.Write("anim/controllers/One.json", R"({"layers": [{"name": "Base", "defaultState": "S",
                 "states": [{"name": "S", "clip": "Idle"}]}]})");
             c.Scene(WithAnimator("One"));
             return "";
         },
         {"Idle.json:1:", "1e999"}},
        {"a number too big for a double in the sound set",
         [](const Content& c) {
             // The expected text "1e999" is also found within "-1e999", so the message may show
             // the number with or without its sign.
             c.Write("audio/sounds.json", "{ \"sounds\": { \"Beep\": {\n \"length\": -1e999 } } }");
             c.Scene(R"([{"name": "Radio", "components": [{"type": "AudioSource", "clip": "Beep"}]}])");
             return "";
         },
         {"sounds.json:2:", "1e999"}},
        {"a number too big for a double in the project file",
         [](const Content& c) {
             // Replaces the project file copied by the constructor.
             c.Write("project.json", "{ \"tags\": [\"Untagged\"], \"x\": 1e999 }");
             c.Scene("[]");
             return "";
         },
         {"project.json:1:", "1e999"}},
        {"a controller name too long for the file system",
         [](const Content& c) {
             // The folder exists, so the failure comes from the name: 300 characters plus ".json"
             // make 305, past the 255 that common file systems allow.
             fs::create_directories(c.root() / "anim" / "controllers");
             c.Scene(WithAnimator(std::string(300, 'x')));
             return "";
         },
         {std::string(300, 'x') + ".json", "File name too long", "object \"Door\"", "field \"controller\""}},
        {"a template file that is a loop of links",
         [](const Content& c) {
             fs::create_directories(c.root() / "templates");
             // A relative link target is resolved from the link's own folder, so this link points
             // to itself and can never be opened.
             fs::create_symlink("Loop.json", c.root() / "templates" / "Loop.json");
             c.Scene(R"([{"name": "Box", "children": [{"template": "Loop"}]}])");
             return "";
         },
         {"Loop.json", "object \"Box\"", "template \"Loop\""}},
        {"a clip file that is a loop of links",
         [](const Content& c) {
             fs::create_directories(c.root() / "anim" / "clips");
             fs::create_symlink("Idle.json", c.root() / "anim" / "clips" / "Idle.json");
             c.Write("anim/controllers/One.json", R"({"layers": [{"name": "Base", "defaultState": "S",
                 "states": [{"name": "S", "clip": "Idle"}]}]})");
             c.Scene(WithAnimator("One"));
             return "";
         },
         {"Idle.json", "symbolic links", "field \"controller\""}},
        {"a finite number too big for a float",
         [](const Content& c) {
             // 1e39 is a valid double but lies past the largest float, about 3.4e38, so parsing
             // succeeds and only the conversion to the field can refuse it.
             c.Scene(R"([{"name": "Enemy", "position": [0, 1e39, 0]}])");
             return "";
         },
         {"Bad.json", "object \"Enemy\"", "field \"position\"", "fits a float"}},
        {"a finite number too big for a float in a component",
         [](const Content& c) {
             // Just past the float range on the negative side, so the check has to look at the
             // magnitude and not only at an upper bound.
             c.Scene(R"([{"name": "Crate", "components": [{"type": "Rigidbody", "mass": -3.5e38}]}])");
             return "";
         },
         {"Bad.json", "object \"Crate\"", "field \"mass\"", "fits a float"}},
        {"an input script that is a folder",
         [](const Content& c) {
             c.Scene("[]");
             fs::create_directories(c.root() / "input" / "walk.txt");
             return "--input " + (c.root() / "input" / "walk.txt").string();
         },
         {"walk.txt", "input script"}},
        {"more seconds than any run",
         [](const Content& c) {
             c.Scene("[]");
             // 1e300 is a finite double, so reading it as a number does not fail by itself; the
             // limit has to come from a range check.
             return "--seconds 1e300";
         },
         {"--seconds"}},
        {"more frames than any run",
         [](const Content& c) {
             c.Scene("[]");
             // Larger than a 32-bit integer can hold (2,147,483,647). It follows the "--frames 3"
             // that the test gives to every run.
             return "--frames 99999999999";
         },
         {"--frames"}},
        {"a floor too large for the navigation mesh",
         [](const Content& c) {
             // 3,000 units at the default tiles of 40: 75 x 75 tiles, past the mesh's 4,096.
             c.Scene(R"([{"name": "Floor", "scale": [3000, 0.2, 3000], "components": [{"type": "BoxCollider"}]},
                 {"name": "Navigation", "components": [{"type": "NavMeshSettings"}]}])");
             return "";
         },
         {"Bad.json", "object \"Navigation\"", "component \"NavMeshSettings\"", "4096 tiles", "raise tileSize"}},
        {"a navigation setting out of its range",
         [](const Content& c) {
             // The settings sit one level down so that the message has to give the whole path,
             // Level/Navigation. A tileSize of 100 is above the upper bound of 51.2.
             c.Scene(R"([{"name": "Floor", "scale": [20, 0.2, 20], "components": [{"type": "BoxCollider"}]},
                 {"name": "Level", "children": [{"name": "Navigation",
                     "components": [{"type": "NavMeshSettings", "tileSize": 100}]}]}])");
             return "";
         },
         {"Bad.json", "object \"Level/Navigation\"", "component \"NavMeshSettings\"", "set tileSize from 1.6 to 51.2"}},
        // Broken files that were already reported well.
        {"a truncated file",
         [](const Content& c) {
             // Scene() would add the closing brackets, so the cut-off text is written directly.
             c.Write("scenes/Bad.json", "{ \"objects\": [ { \"name\": \"A\"");
             return "";
         },
         {"Bad.json:1:", "malformed JSON"}},
        {"a value of the wrong type",
         [](const Content& c) {
             c.Scene(R"([{"name": "A", "components": [{"type": "Rigidbody", "mass": "heavy"}]}])");
             return "";
         },
         {"Bad.json", "object \"A\"", "field \"mass\"", "expected a number"}},
        {"an unknown field",
         [](const Content& c) {
             c.Scene(R"([{"name": "A", "components": [{"type": "Rigidbody", "massive": 1}]}])");
             return "";
         },
         {"Bad.json", "object \"A\"", "field \"massive\"", "unknown field"}},
        {"a reference to no object",
         [](const Content& c) {
             // The Hinge has the Rigidbody beside its Joint, which leaves the path to a missing
             // object as the only fault.
             c.Scene(R"([{"name": "Hinge", "components": [{"type": "Rigidbody"},
                 {"type": "Joint", "connectedBody": "Nowhere/Door"}]}])");
             return "";
         },
         {"Bad.json", "object \"Hinge\"", "field \"connectedBody\"", "no object at path \"Nowhere/Door\""}},
        {"a template that uses itself",
         [](const Content& c) {
             // Expanding Again meets Again among its own children, so without a check the
             // expansion would never end.
             c.Write("templates/Again.json", R"({"name": "Again", "children": [{"template": "Again"}]})");
             c.Scene(R"([{"template": "Again"}])");
             return "";
         },
         {"Again.json", "use itself"}},
    };
    return cases;
}

// Each case gets a content folder and a data folder of its own, so neither broken files nor saved
// data pass from one run to the next.
TEST(BadContent, EveryBrokenFileExitsWithCodeTwoAndNamesThePlace) {
    for (const BrokenContent& c : Cases()) {
        SCOPED_TRACE(c.what);
        Content content;
        // Must come before the run, since it creates the files; the arguments it returns go last
        // on the command line.
        std::string extra = c.write(content);
        testing_support::TempDir data;
        // The frame limit ends a run whose content was wrongly accepted, so that it fails on the
        // exit code instead of playing on.
        testing_support::GameResult r =
            testing_support::RunGame("--headless --frames 3 --content " + content.root().string() + " --scene " +
                                     content.sceneFile() + " --data-dir " + data.path().string() + " " + extra);
        // Only the first 2,000 characters are printed, because a message about deep nesting or a
        // long name can be huge. The search below still covers the whole output.
        EXPECT_EQ(r.code, 2) << r.out.substr(0, 2000);
        // EXPECT rather than ASSERT, so one run reports every missing text and the remaining cases
        // still run.
        for (const std::string& text : c.message) {
            EXPECT_NE(r.out.find(text), std::string::npos) << "missing \"" << text << "\" in\n" << r.out.substr(0, 2000);
        }
    }
}

} // namespace
