// Animation content: clip curves, and the errors that broken controller and
// clip files give (they must name the file and the place in it).

#include "tests/support/EngineFixture.h"

#include "platform/anim/AnimationLibrary.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;
using nlohmann::json;

namespace {

// Feeds small JSON texts to the clip and controller readers and checks both the values read and
// the wording of the errors. Clip names its source clip.json and the controller fixture uses
// x.json, which is why the expected messages start with those names. Error tables pair a broken
// text with the part of the message that must appear: file, place, then complaint. The library
// tests at the end load real files by name, first from a temporary folder and then from the
// library's own root.
AnimationClip Clip(const char* text) {
    return ParseClip(json::parse(text), "c", "clip.json");
}

TEST(AnimationClipTest, CurvesInterpolateAndHoldTheirEnds) {
    // Keys come in two forms, a [time, value] pair and an object with time and value, and both
    // must read alike. The position curve names no interpolation and is linear.
    AnimationClip clip = Clip(R"({
        "length": 2,
        "curves": [
            {"path": "A", "property": "position", "keys": [[0.5, [0, 0, 0]], [1.5, [2, 4, -2]]]},
            {"path": "A", "property": "scale", "interpolation": "step",
             "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [3, 3, 3]}]},
            {"path": "A", "property": "rotation", "interpolation": "smooth", "keys": [[0, [0, 0, 0]], [2, [0, 90, 0]]]},
            {"path": "B", "property": "active", "keys": [[0, true], [1, false]]}
        ]})");
    // Curves keep the order of the file, so the indices below follow the text above.
    const KeyTrack& pos = clip.curves[0].curve;
    const KeyTrack& scale = clip.curves[1].curve;
    const KeyTrack& rot = clip.curves[2].curve;
    const KeyTrack& active = clip.curves[3].curve;
    struct Case {
        float t;
        float posX, scaleX, yaw, on;
    };
    // Smooth keys ease in and out: a quarter of the way gives 15.6% of the turn.
    const Case cases[] = {{0.0f, 0.0f, 1.0f, 0.0f, 1.0f},     {0.5f, 0.0f, 1.0f, 14.0625f, 1.0f},
                          {1.0f, 1.0f, 3.0f, 45.0f, 0.0f},    {0.99f, 0.98f, 1.0f, 44.325f, 1.0f},
                          {1.5f, 2.0f, 3.0f, 75.9375f, 0.0f}, {2.0f, 2.0f, 3.0f, 90.0f, 0.0f}};
    for (const Case& c : cases) {
        // The position keys run from 0.5 to 1.5, so at 0.99 x is 0.49 * 2 = 0.98; before the first
        // key it holds 0 and after the last it holds 2.
        EXPECT_NEAR(pos.Sample(c.t).x, c.posX, 1e-4f) << "t=" << c.t;
        // A step curve keeps the old value right up to the next key: still 1 at 0.99, and 3 at
        // exactly 1.
        EXPECT_NEAR(scale.Sample(c.t).x, c.scaleX, 1e-4f) << "t=" << c.t;
        // With u as the fraction of the way, the eased share is u * u * (3 - 2 * u). At 1.5
        // seconds u is 0.75, the share 0.84375 and the yaw 75.9375 degrees.
        EXPECT_NEAR(rot.Sample(c.t).y, c.yaw, 1e-2f) << "t=" << c.t;
        // An on/off curve is sampled as 1 or 0 in x, with nothing in between, so an exact
        // comparison is right.
        EXPECT_EQ(active.Sample(c.t).x, c.on) << "t=" << c.t;
    }
    // The text gives this curve no interpolation; an active curve becomes a step curve by itself.
    EXPECT_EQ(clip.curves[3].curve.interpolation, KeyInterpolation::Step);
}

TEST(AnimationClipTest, EventsAreSortedAndCarryTheirArgument) {
    AnimationClip clip = Clip(R"({"length": 1, "events": [
        {"time": 0.8, "operation": "Late", "string": "x"},
        {"time": 0.2, "operation": "Early", "int": 3},
        {"time": 0.5, "operation": "Middle", "float": 1.5},
        {"time": 0.5, "operation": "Plain"}]})");
    // The indexing below relies on this size, so a mismatch ends the test.
    ASSERT_EQ(clip.events.size(), 4u);
    EXPECT_EQ(clip.events[0].operation, "Early");
    // std::get throws if the variant holds another type, so this line checks the type of the
    // argument along with its value.
    EXPECT_EQ(std::get<int>(clip.events[0].argument), 3);
    EXPECT_EQ(clip.events[1].operation, "Middle"); // equal times keep file order
    EXPECT_EQ(std::get<float>(clip.events[1].argument), 1.5f);
    // An event without an argument holds monostate, which sets it apart from one that carries 0 or
    // an empty string.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(clip.events[2].argument));
    EXPECT_EQ(std::get<std::string>(clip.events[3].argument), "x");
}

TEST(AnimationClipTest, BadClipsNameThePlace) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Places count from zero, so curves[0].keys[1] is the second key of the first curve. Unknown
    // keys are refused as well: a misspelt "lenght" gives an error instead of being silently
    // dropped.
    const Case cases[] = {
        {R"({"loop": true})", "clip.json: length: missing"},
        {R"({"length": 0})", "clip.json: length: must be above 0"},
        {R"({"length": 1, "lenght": 2})", "clip.json: lenght: unknown key"},
        {R"({"length": 1, "curves": [{"path": "A", "property": "colour", "keys": [[0, 1]]}]})",
         "clip.json: curves[0].property: expected"},
        {R"({"length": 1, "curves": [{"property": "position", "keys": [[0, [0, 0, 0]], [0.5, [1, 1]]]}]})",
         "clip.json: curves[0].keys[1].value: expected 3 numbers, found 2"},
        {R"({"length": 1, "curves": [{"property": "position", "keys": [[0.6, [0, 0, 0]], [0.5, [1, 1, 1]]]}]})",
         "clip.json: curves[0].keys[1].time: keys must be in ascending time"},
        {R"({"length": 1, "curves": [{"property": "scale", "keys": [[1.5, [1, 1, 1]]]}]})",
         "clip.json: curves[0].keys[0].time: outside the clip"},
        {R"({"length": 1, "curves": [{"property": "active", "keys": [[0, 1]]}]})",
         "clip.json: curves[0].keys[0].value: expected true or false"},
        {R"({"length": 1, "curves": [{"property": "field", "component": "Light", "keys": [[0, 1]]}]})",
         "clip.json: curves[0].field: missing"},
        {R"({"length": 1, "events": [{"time": 0.5}]})", "clip.json: events[0].operation: missing"},
        {R"({"length": 1, "events": [{"time": 0.5, "operation": "A", "int": 1, "float": 2}]})",
         "clip.json: events[0]: an event takes at most one"},
        {R"({"length": 1, "events": [{"time": 0.5, "operation": "A", "int": 1.5}]})",
         "clip.json: events[0].int: expected a whole number"},
        {R"({"length": 1, "rootMotion": {"position": [[0, [0, 0]]]}})",
         "clip.json: rootMotion.position[0].value: expected 3 numbers"},
    };
    for (const Case& c : cases) {
        try {
            Clip(c.text);
            // Reached only when nothing was thrown. It records the failure and lets the loop go
            // on, so one run shows every case that fails.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ContentError& e) {
            // Looks for a part of the message, so the reader may add detail after the wanted text.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << "got: " << e.what() << "\nwanted: " << c.message;
        }
    }
}

// Gives each test a new engine with one looping clip, Walk, held in memory, so controllers can
// name a clip that needs no file.
class ControllerContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = testing_support::MakeEngine();
        // Borrowed from the engine, and so valid only as long as the engine lives.
        lib = &engine->Require<AnimationLibrary>();
        lib->AddClip("Walk", json::parse(R"({"length": 1, "loop": true})"));
    }
    // Clip names are resolved during this call, as the case of the missing clip shows, so Walk has
    // to be added before it.
    std::shared_ptr<const AnimatorController> Controller(const std::string& text) {
        return lib->AddController("X", json::parse(text), "x.json");
    }
    std::unique_ptr<Engine> engine;
    AnimationLibrary* lib = nullptr;
};

// One controller with many optional parts in use, so that each value read can be traced to its
// place in the text.
TEST_F(ControllerContentTest, ReadsParametersLayersStatesAndTransitions) {
    auto c = Controller(R"({
        "parameters": [{"name": "Speed", "type": "float", "default": 0.5}, {"name": "Open", "type": "bool", "default": true},
                       {"name": "Count", "type": "int", "default": 2}, {"name": "Do", "type": "trigger"}],
        "layers": [
            {"name": "Base", "defaultState": "Move", "states": [
                {"name": "Idle"},
                {"name": "Move", "blend": {"parameter": "Speed", "children": [{"threshold": 0, "clip": "Walk"}, {"threshold": 1, "clip": "Walk"}]},
                 "speed": 2, "speedParameter": "Speed"}],
             "transitions": [
                {"from": "*", "to": "Idle", "conditions": [{"parameter": "Do", "mode": "If"}], "duration": 0.25},
                {"from": "Idle", "to": "Move", "exitTime": 0.75, "offset": 0.5,
                 "conditions": [{"parameter": "Count", "mode": "Greater", "threshold": 1}]}]},
            {"name": "Upper", "weight": 0.25, "states": [{"name": "Empty"}]}]})");
    ASSERT_EQ(c->parameters.size(), 4u);
    // Each default lands in the field that belongs to the parameter's type.
    EXPECT_EQ(c->parameters[0].defaultFloat, 0.5f);
    EXPECT_TRUE(c->parameters[1].defaultBool);
    EXPECT_EQ(c->parameters[2].defaultInt, 2);
    EXPECT_EQ(c->parameters[3].type, ParameterType::Trigger);
    ASSERT_EQ(c->layers.size(), 2u);
    const AnimatorLayer& base = c->layers[0];
    // States are referred to by index: Move is the second in the list, so 1.
    EXPECT_EQ(base.defaultState, 1);
    // Idle names neither a clip nor a blend, which is allowed and gives a state without motion.
    EXPECT_EQ(base.states[0].motion.kind, Motion::Kind::None);
    EXPECT_EQ(base.states[1].motion.kind, Motion::Kind::Blend1D);
    EXPECT_TRUE(base.states[1].loop); // from its clips
    EXPECT_EQ(base.states[1].speed, 2.0f);
    // An index into the parameters, where 0 is Speed; it does not mean that none was given.
    EXPECT_EQ(base.states[1].speedParameter, 0);
    ASSERT_EQ(base.transitions.size(), 2u);
    // The "*" in the text, a transition from any state, is stored as -1, a value no real state
    // index can have.
    EXPECT_EQ(base.transitions[0].from, -1);
    EXPECT_EQ(base.transitions[0].duration, 0.25f);
    // Giving an exitTime is what sets this flag; the text has no separate key for it.
    EXPECT_TRUE(base.transitions[1].hasExitTime);
    EXPECT_EQ(base.transitions[1].exitTime, 0.75f);
    EXPECT_EQ(base.transitions[1].offset, 0.5f);
    EXPECT_EQ(base.transitions[1].conditions[0].mode, ConditionMode::Greater);
    EXPECT_EQ(c->layers[1].weight, 0.25f);
    EXPECT_EQ(c->FindLayer("Upper"), 1);
}

TEST_F(ControllerContentTest, BadControllersNameThePlace) {
    // One parameter each of type float, bool and trigger, enough to pair a condition with the
    // wrong type. The names G and B in the blend cases differ: G does not exist, B exists but is a
    // bool. The comma at the end lets the layers follow directly.
    const std::string params =
        R"("parameters": [{"name": "F", "type": "float"}, {"name": "B", "type": "bool"},
                                                  {"name": "T", "type": "trigger"}], )";
    // Wraps the given text into a controller with the single layer L, so the places in these cases
    // start with layers[0].
    auto layer = [&](const std::string& inside) {
        return "{" + params + R"("layers": [{"name": "L", )" + inside + "}]}";
    };
    struct Case {
        std::string text;
        const char* message;
    };
    // The last two rows have an empty layer list, which the first row shows to be an error, yet
    // they expect the complaint about the parameter. Parameters must therefore be read before
    // layers.
    const Case cases[] = {
        {R"({"layers": []})", "x.json: layers: a controller needs at least one layer"},
        {"{" + params + R"("layers": [{"name": "L", "states": [{"name": "A"}, {"name": "A"}]}]})",
         "x.json: layers[0].states[1].name: a state \"A\" exists already"},
        {layer(R"("states": [{"name": "A"}], "defaultState": "B")"),
         "x.json: layers[0].defaultState: no state \"B\""},
        {layer(R"("states": [{"name": "A", "clip": "Missing"}])"),
         "x.json: layers[0].states[0].clip: clip \"Missing\""},
        {layer(
             R"("states": [{"name": "A", "blend": {"parameter": "G", "children": [{"threshold": 0, "clip": "Walk"}]}}])"),
         "x.json: layers[0].states[0].blend.parameter: no parameter \"G\""},
        {layer(
             R"("states": [{"name": "A", "blend": {"parameter": "B", "children": [{"threshold": 0, "clip": "Walk"}]}}])"),
         "x.json: layers[0].states[0].blend.parameter: parameter \"B\" is not a float or int"},
        {layer(
             R"("states": [{"name": "A", "blend": {"parameter": "F", "children": [{"threshold": 1, "clip": "Walk"}, {"threshold": 0, "clip": "Walk"}]}}])"),
         "x.json: layers[0].states[0].blend.children[1].threshold: thresholds must be in ascending order"},
        {layer(R"("states": [{"name": "A"}], "transitions": [{"from": "A", "to": "C", "exitTime": 1}])"),
         "x.json: layers[0].transitions[0].to: no state \"C\""},
        {layer(R"("states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}])"),
         "x.json: layers[0].transitions[0]: a transition needs conditions or an exit time"},
        {layer(
             R"("states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "F", "mode": "If"}]}])"),
         "x.json: layers[0].transitions[0].conditions[0].mode: If and IfNot test bool and trigger "
         "parameters"},
        {layer(
             R"("states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "B", "mode": "Greater", "threshold": 1}]}])"),
         "x.json: layers[0].transitions[0].conditions[0].mode: Greater, Less, Equals and NotEqual test "
         "float"},
        {layer(
             R"("states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "F", "mode": "Greater"}]}])"),
         "x.json: layers[0].transitions[0].conditions[0].threshold: missing"},
        {layer(
             R"("states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "T", "mode": "IfNot"}]}])"),
         "x.json: layers[0].transitions[0].conditions[0].mode: a trigger is tested with If only"},
        {R"({"parameters": [{"name": "P", "type": "vector"}], "layers": []})",
         "x.json: parameters[0].type: expected"},
        {R"({"parameters": [{"name": "P", "type": "int", "default": 0.5}], "layers": []})",
         "x.json: parameters[0].default: expected a whole number"},
    };
    for (const Case& c : cases) {
        try {
            Controller(c.text);
            // Does not stop the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ContentError& e) {
            // The wanted text begins with the file name and the place, so an error of the right
            // kind reported at the wrong spot does not pass.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << "got: " << e.what() << "\nwanted: " << c.message;
        }
    }
}

TEST(AnimationLibraryTest, LoadsFilesByNameAndNamesTheBrokenFile) {
    testing_support::TempDir dir;
    // The library looks for a name in one of two folders under its root, depending on whether a
    // clip or a controller is asked for.
    std::filesystem::create_directories(dir.path() / "clips");
    std::filesystem::create_directories(dir.path() / "controllers");
    auto write = [&](const std::string& rel, const std::string& text) {
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the library opens it.
        std::ofstream(dir.path() / rel) << text;
    };
    write("clips/Swing.json", R"({"length": 2, "loop": true})");
    write("clips/Bad.json", R"({"length": 1, "curves": [{"property": "position", "keys": [[0, [1, 2]]]}]})");
    // The syntax error sits on the second line, which is the line number the last check looks for.
    write("clips/Torn.json", "{\"length\": 1,\n \"loop\": }");
    write("controllers/Door.json",
          R"({"layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}]})");
    // This controller is well formed; it fails only through the clip Bad that its second state
    // names.
    write(
        "controllers/Broken.json",
        R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": "Swing"}, {"name": "B", "clip": "Bad"}]}]})");

    auto engine = testing_support::MakeEngine();
    AnimationLibrary& lib = engine->Require<AnimationLibrary>();
    // Has to come before the first load, since names are looked up under this root.
    lib.SetRoot(dir.path());
    auto door = lib.Controller("Door");
    EXPECT_EQ(door->layers[0].states[0].motion.clip->length, 2.0f);
    // Compares pointers: asking again must give the same object, not an equal copy.
    EXPECT_EQ(lib.Controller("Door"), door); // loaded once, shared
    // A clip loaded on behalf of a controller is the same object that a request by name returns.
    EXPECT_EQ(lib.Clip("Swing"), door->layers[0].states[0].motion.clip);

    // Runs a load and returns its error text. If nothing is thrown it returns "no error", which
    // contains none of the wanted parts and so fails the checks with a readable output.
    auto message = [&](auto load) -> std::string {
        try {
            load();
        } catch (const ContentError& e) {
            return e.what();
        }
        return "no error";
    };
    std::string broken = message([&] { lib.Controller("Broken"); });
    // An error in a clip that a controller pulls in must name both places: the state that refers
    // to the clip here, and the broken key in the clip's own file below.
    EXPECT_NE(broken.find("controllers/Broken.json: layers[0].states[1].clip"), std::string::npos) << broken;
    EXPECT_NE(broken.find("clips/Bad.json: curves[0].keys[0].value"), std::string::npos) << broken;
    std::string missing = message([&] { lib.Controller("Nowhere"); });
    EXPECT_NE(missing.find("controllers/Nowhere.json"), std::string::npos) << missing;
    std::string torn = message([&] { lib.Clip("Torn"); });
    EXPECT_NE(torn.find("clips/Torn.json:2:"), std::string::npos) << torn; // line of the JSON error
}

} // namespace

namespace {

// Every controller and clip the game ships loads without error.
TEST(AnimationLibraryTest, ShippedAnimationContentLoads) {
    auto engine = testing_support::MakeEngine();
    AnimationLibrary& lib = engine->Require<AnimationLibrary>();
    int files = 0;
    for (const char* folder : {"clips", "controllers"}) {
        // No root is set in this test, so the library's own one decides which content is checked.
        std::filesystem::path dir = lib.root() / folder;
        // The directory iterator would throw on a folder that does not exist.
        if (!std::filesystem::is_directory(dir)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".json") {
                continue;
            }
            // The library takes names without folder or extension, so Door.json is asked for as
            // Door.
            std::string name = entry.path().stem().string();
            ++files;
            // folder is a plain character pointer; turning it into a string makes this compare the
            // text, not the addresses.
            if (std::string(folder) == "clips") {
                // Notes a throw and goes on, so one run lists every broken file.
                EXPECT_NO_THROW(lib.Clip(name)) << entry.path();
            } else {
                EXPECT_NO_THROW(lib.Controller(name)) << entry.path();
            }
        }
    }
    // Having nothing to load is reported as a skip, because a pass would suggest that content had
    // been checked.
    if (files == 0) {
        GTEST_SKIP() << "no animation content in " << lib.root();
    }
}

} // namespace
