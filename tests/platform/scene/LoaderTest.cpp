// The scene loader: fields set through the reflection, references by path,
// templates inside scenes, and the errors bad files give.

#include "tests/support/EngineFixture.h"
#include "tests/support/TestBehaviours.h"

#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;
using testing_support::Journal;

namespace {

// A plain struct, not a component, nested in Everything so that the loader has to go down one
// level. Its reflected names become part of the dotted place in an error, as in
// "settings.steps[1]" for a wrong second step.
struct Settings {
    float speed = 1.0f;
    std::vector<int> steps;
    static void Reflect(TypeBuilder<Settings>& t) {
        t.Field("speed", &Settings::speed);
        t.Field("steps", &Settings::steps);
    }
};
UNHOOKED_REGISTER(Settings);

enum class Mode { Walk, Run };

} // namespace

// The names stand in the order of the enumerators, so "Run" at index 1 reads as Mode::Run; a new
// enumerator needs its name at the same place. The unnamed namespace is closed around this because
// a specialization has to be declared in a namespace that encloses the primary template.
template <> struct platform::EnumNames<Mode> {
    static constexpr std::array<std::string_view, 2> names{"Walk", "Run"};
};

namespace {

// Holds one field for each kind of value these scenes set, with defaults that differ from what
// all.json gives, so a field the loader skipped shows up. A new kind needs the member, its line in
// Reflect, and a value and a check in SetsEveryKindOfField.
class Everything : public Behaviour {
public:
    bool flag = false;
    int count = 0;
    float ratio = 0.0f;
    std::string text;
    Vec3 offset{0.0f};
    Color tint{0.0f};
    Quat turn = Identity();
    LayerMask mask = LayerMask::None();
    Mode mode = Mode::Walk;
    Ref<SceneObject> target;
    Ref<Transform> point;
    Ref<testing_support::HookRecorder> recorder;
    std::vector<Ref<SceneObject>> list;
    std::array<float, 3> three{};
    Settings settings;
    static void Reflect(TypeBuilder<Everything>& t) {
        t.Field("flag", &Everything::flag)
            .Field("count", &Everything::count)
            .Field("ratio", &Everything::ratio)
            .Field("text", &Everything::text)
            .Field("offset", &Everything::offset)
            .Field("tint", &Everything::tint)
            .Field("turn", &Everything::turn)
            .Field("mask", &Everything::mask)
            .Field("mode", &Everything::mode)
            .Field("target", &Everything::target)
            .Field("point", &Everything::point)
            .Field("recorder", &Everything::recorder)
            .Field("list", &Everything::list)
            .Field("three", &Everything::three)
            .Field("settings", &Everything::settings);
    }
};
UNHOOKED_REGISTER(Everything);

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal is shared and outlives a single test, so entries left by an earlier one
        // would spoil the counts of ":created" below.
        Journal().clear();
        engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    }
    // Gives back the full path, which LoadSceneNow takes in place of a scene name. The unnamed
    // stream closes at the end of its statement, so the text is on disk before the path is
    // returned. Writing the same name again replaces the old text.
    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::path p = dir.path() / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // Declared before the engine and therefore destroyed after it: the folder outlives the engine
    // that loaded from it.
    testing_support::TempDir dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(LoaderTest, SetsEveryKindOfField) {
    // Holder refers to "Other" and "Other/Inner", which come later in the list, so paths can be
    // resolved only once the objects of the whole file exist. The list also names Holder itself.
    std::string file = Write("all.json", R"({
      "name": "All",
      "objects": [
        { "name": "Holder", "position": [1, 2, 3], "rotation": [0, 90, 0], "layer": "Spoon",
          "components": [ { "type": "Everything", "flag": true, "count": 3, "ratio": 0.5, "text": "hi",
            "offset": [1, 2, 3], "tint": [1, 0, 0], "turn": [0, 90, 0], "mask": ["Default", "Spoon"],
            "mode": "Run", "target": "Other/Inner", "point": "Other", "recorder": "Other/Inner",
            "list": ["Other", "Holder"], "three": [1, 2, 3],
            "settings": { "speed": 4, "steps": [1, 2] } } ] },
        { "name": "Other", "children": [
          { "name": "Inner", "active": false, "components": [ { "type": "HookRecorder", "label": "inner" } ] } ] },
        { "template": "Crate", "name": "Box", "position": [5, 0, 0],
          "overrides": [ { "type": "HookRecorder", "label": "box" } ] }
      ]})");
    engine->LoadSceneNow(file);
    EXPECT_EQ(engine->sceneName(), "All");
    // A scene loaded by file path has no place among the numbered scenes, which reads as -1.
    EXPECT_EQ(engine->sceneIndex(), -1);
    auto* e = engine->FindComponent<Everything>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->flag);
    EXPECT_EQ(e->count, 3);
    EXPECT_FLOAT_EQ(e->ratio, 0.5f);
    EXPECT_EQ(e->text, "hi");
    EXPECT_EQ(e->offset, Vec3(1, 2, 3));
    // Three numbers are enough for a color: alpha is filled in as 1, although the field's own
    // default has alpha 0.
    EXPECT_EQ(e->tint, Color(1, 0, 0, 1));
    // Rotations are written as angles in degrees. 90 about the second axis carries forward onto
    // +x, so x comes out as 1 up to rounding, hence the tolerance.
    EXPECT_NEAR((e->turn * axis::forward).x, 1.0f, 1e-5f);
    // Layer names turn into bits: "Default" is layer 0 and "Spoon" is layer 9, so the mask is 1 +
    // 512 = 513. The object's own layer, checked further down, is the plain index 9.
    EXPECT_EQ(e->mask.bits, (1u << 0) | (1u << 9));
    EXPECT_EQ(e->mode, Mode::Run);
    ASSERT_NE(e->target, nullptr);
    EXPECT_EQ(e->target->path(), "Other/Inner");
    // A path also finds an inactive object, and the component on it exists with its fields set, as
    // the label "inner" shows; just its created hook has not run.
    EXPECT_FALSE(e->target->activeSelf());
    EXPECT_EQ(e->point, &engine->Find("Other")->transform());
    ASSERT_NE(e->recorder, nullptr);
    EXPECT_EQ(e->recorder->label, "inner");
    ASSERT_EQ(e->list.size(), 2u);
    EXPECT_EQ(e->list[1], &e->object());
    EXPECT_EQ(e->three[2], 3.0f);
    EXPECT_EQ(e->settings.speed, 4.0f);
    EXPECT_EQ(e->settings.steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(e->object().layer(), 9);
    SceneObject* box = engine->Find("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetComponent<testing_support::HookRecorder>()->label, "box");
    // The lid comes from the template and follows the copy: the box is placed at x = 5, and the
    // lid's world x is 5 as well.
    EXPECT_EQ(box->transform().Find("Lid")->position().x, 5.0f);
    // The inactive object's behaviour was not created.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "inner:created"), 0);
    // The hook wrote the overridden label, so overrides are in place before created runs. A count
    // of 1 also rules out a second run under that label.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "box:created"), 1);
}

TEST_F(LoaderTest, TemplateUsesCanAddComponentsToTheCopy) {
    // Two ways to extend a copy: "components" adds to its root, while an override with "add" puts
    // a new component on the object it names inside the copy. Without "add" an override changes a
    // component that is already there, as in all.json. The buddy path uses the name given here,
    // "Box".
    std::string file = Write("add.json", R"({"objects": [
        { "name": "Target" },
        { "template": "Crate", "name": "Box",
          "components": [ { "type": "Everything", "count": 4, "target": "Target" } ],
          "overrides": [ { "object": "Lid", "add": true, "type": "HookRecorder", "label": "lid", "buddy": "Box" } ] }
      ]})");
    engine->LoadSceneNow(file);
    SceneObject* box = engine->Find("Box");
    ASSERT_NE(box, nullptr);
    auto* e = box->GetComponent<Everything>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->count, 4);
    EXPECT_EQ(e->target, engine->Find("Target")); // a scene path, read in the scene's scope
    auto* lid = box->transform().Find("Lid")->object().GetComponent<testing_support::HookRecorder>();
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->label, "lid");
    EXPECT_EQ(lid->buddy, box);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "lid:created"), 1);
    // The template's own component is still there, unchanged.
    EXPECT_EQ(box->GetComponent<testing_support::HookRecorder>()->label, "crate");
}

TEST_F(LoaderTest, TemplatesInAFolderAreUsedByTheirPathAndMayUseOthers) {
    // The use gives no "name", so the copy is called "Closet" after the last part of the
    // template's path. The crate inside it is a template used by another template.
    std::string file =
        Write("rooms.json", R"({"objects": [ { "template": "rooms/Closet", "position": [10, 0, 0] } ]})");
    engine->LoadSceneNow(file);
    SceneObject* crate = engine->Find("Closet/Crate");
    ASSERT_NE(crate, nullptr) << "the copy keeps the template's own name, not its folder";
    // The room stands at x = 10 and the crate at x = 1 within it, which makes 11 in the world.
    // Without the parent's offset this would read 1.
    EXPECT_FLOAT_EQ(crate->transform().position().x, 11.0f)
        << "the room's objects are placed in room coordinates";
}

TEST_F(LoaderTest, BadFilesNameTheFileThePlaceAndLeaveNothingRunning) {
    struct Case {
        const char* what;
        const char* text;
        // The parts are searched for one by one, so the wording between them and their order may
        // change without breaking a case.
        std::vector<std::string> message; // each part must appear
    };
    // In the malformed text the stray comma is on the third line, which is where "bad.json:3:"
    // comes from. Root objects that have a name are called "A", because the loop looks for that
    // name afterwards; a new case should keep to it.
    const Case cases[] = {
        {"malformed JSON",
         "{\n  \"objects\": [\n    { \"name\": \"A\", }\n  ]\n}",
         {"bad.json:3:", "malformed JSON"}},
        {"unknown type",
         R"({"objects":[{"name":"A","components":[{"type":"Nope"}]}]})",
         {"bad.json", "object \"A\"", "component \"Nope\"", "unknown component type"}},
        {"unknown field",
         R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"HookRecorder","lable":"x"}]}]}]})",
         {"object \"A/B\"", "component \"HookRecorder\"", "field \"lable\"", "unknown field"}},
        {"wrong value type",
         R"({"objects":[{"name":"A","components":[{"type":"HookRecorder","label":5}]}]})",
         {"field \"label\"", "expected a string, found number"}},
        {"wrong nested value",
         R"({"objects":[{"name":"A","components":[{"type":"Everything","settings":{"steps":[1,"x"]}}]}]})",
         {"field \"settings.steps[1]\"", "expected an integer"}},
        {"unknown enum value",
         R"({"objects":[{"name":"A","components":[{"type":"Everything","mode":"Fly"}]}]})",
         {"field \"mode\"", "unknown value \"Fly\""}},
        {"unknown tag",
         R"({"objects":[{"name":"A","tag":"Nope"}]})",
         {"object \"A\"", "unknown tag \"Nope\""}},
        {"unknown layer",
         R"({"objects":[{"name":"A","layer":"Nope"}]})",
         {"object \"A\"", "unknown layer \"Nope\""}},
        {"unknown layer in a mask",
         R"({"objects":[{"name":"A","components":[{"type":"Everything","mask":["Nope"]}]}]})",
         {"field \"mask\"", "unknown layer \"Nope\""}},
        {"unknown reference",
         R"({"objects":[{"name":"A","components":[{"type":"HookRecorder","buddy":"Missing/Thing"}]}]})",
         {"object \"A\"", "field \"buddy\"", "no object at path \"Missing/Thing\""}},
        {"reference without the component",
         R"({"objects":[{"name":"A","components":[{"type":"Everything","recorder":"A"}]}]})",
         {"field \"recorder\"", "no component of the field's type"}},
        {"missing template",
         R"({"objects":[{"template":"NoSuchTemplate"}]})",
         {"template \"NoSuchTemplate\"", "cannot read"}},
        {"template using itself", R"({"objects":[{"template":"Loop"}]})", {"nested too deeply"}},
        {"template outside the folder",
         R"({"objects":[{"template":"../scenes/Menu"}]})",
         {"bad template name"}},
        {"template from the root", R"({"objects":[{"template":"/etc/passwd"}]})", {"bad template name"}},
        {"empty folder in a template name",
         R"({"objects":[{"template":"rooms//Closet"}]})",
         {"bad template name"}},
        {"unknown object key",
         R"({"objects":[{"name":"A","colour":[1,0,0]}]})",
         {"object \"A\"", "unknown key \"colour\""}},
        {"objects not a list", R"({"objects":{}})", {"bad.json", "\"objects\" must be a list"}},
        {"vector too short",
         R"({"objects":[{"name":"A","position":[1,2]}]})",
         {"field \"position\"", "array of 3"}},
    };
    for (const Case& c : cases) {
        // Cleared before Menu is loaded, not after, so the count of zero below covers both loads.
        // A HookRecorder whose created hook runs in Menu would therefore fail these cases.
        Journal().clear();
        // Starts each case from a scene that loads, so that what the case before left behind has
        // no part in the result.
        engine->LoadSceneNow("Menu");
        std::string file = Write("bad.json", c.text);
        try {
            engine->LoadSceneNow(file);
            // Notes the failure and goes on, so one file that loads by mistake does not hide the
            // remaining cases. An exception of another type than ContentError is not caught here
            // and ends the test as failed.
            ADD_FAILURE() << c.what << ": loaded without an error";
        } catch (const ContentError& e) {
            std::string msg = e.what();
            for (const std::string& part : c.message) {
                EXPECT_NE(msg.find(part), std::string::npos)
                    << c.what << ": \"" << msg << "\" lacks \"" << part << "\"";
            }
        }
        // Nothing of the bad scene runs, and no hook of it ran.
        for (SceneObject* o : engine->AllObjects()) {
            EXPECT_NE(o->name(), "A") << c.what;
        }
        EXPECT_EQ(std::count_if(Journal().begin(), Journal().end(),
                                [](const std::string& l) { return l.ends_with(":created"); }),
                  0)
            << c.what;
        // The engine has to stay usable after a failed load: two frames must run without trouble.
        testing_support::RunFrames(*engine, 2);
    }
}

TEST_F(LoaderTest, FieldOverridesApplyAfterTheScenesValues) {
    // Component type, field and value as text. It is registered before the load, since it takes
    // part in filling the fields, and it names no object, so it reaches the recorders wherever
    // they sit in the scene.
    engine->AddFieldOverride({"HookRecorder", "label", "forced"});
    engine->LoadSceneNow("GameScene");
    for (auto* r : engine->FindComponents<testing_support::HookRecorder>()) {
        EXPECT_EQ(r->label, "forced");
    }
}

} // namespace
