// The progress store and the rebuild at scene start: scenes written to a
// temporary folder and loaded through the engine, with the preference store
// in memory (or in a temporary folder where persistence is the point).

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "flow/Save.h"
#include "interaction/ActionObject.h"
#include "interaction/Inventory.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace platform;
using nlohmann::json;

namespace {

/// What another behaviour sees of the rebuilt world in its own creation hook.
class FlowCreationProbe : public Behaviour {
public:
    // Filled from the scene file by object name, through the field that Reflect exposes.
    Ref<SceneObject> watched;
    bool sawWatchedActive = false;
    // -1 stands for "no inventory found", which keeps that apart from an inventory holding 0
    // bolts.
    int sawBolt = -1;
    // The hook only records what it sees, because it runs while the scene is loading; the test
    // compares the values once the load is over.
    void onCreated() override {
        sawWatchedActive = watched && watched->activeSelf();
        if (auto* inv = engine().FindComponent<game::Inventory>()) {
            sawBolt = inv->Bolt;
        }
    }
    static void Reflect(TypeBuilder<FlowCreationProbe>& t) {
        t.Field("watched", &FlowCreationProbe::watched);
    }
};
// Registration lets a scene file name this class as a component type.
UNHOOKED_REGISTER(FlowCreationProbe);

std::filesystem::path FlowContent() {
    return testing_support::Fixtures() / "flow";
}

/// The lists of the rebuild and how many elements each has.
const std::map<std::string, int> kLists = {
    {"Spoon", 2},           {"WallHole", 3}, {"WoodFile", 2}, {"FileHole", 3},  {"ScrewDriverTool", 2},
    {"ScrewDriverHole", 3}, {"SawDoor", 3},  {"Shovel", 2},   {"FloorHole", 3}, {"PickAxeTool", 2},
    {"AxeHole", 2},         {"AxeBox", 2},   {"SafeHole", 3}, {"Key2", 2}};

/// Single objects and whether the scene starts them active.
const std::map<std::string, bool> kSingles = {
    {"HangedPlayer", true}, {"BedBody", true},      {"HookedBody", false}, {"SackFloor", false},
    {"SackBody", false},    {"WallCage", true},     {"Mug", true},         {"Key1", false},
    {"BoltsOnBed", false},  {"ContinueBtn", false}, {"IntroObj", false}};

// Not zero, so that a count left alone (3), one added to (3 + 4 = 7) and one cleared (0) can all
// be told apart.
constexpr int kSceneBolts = 3;
const Vec3 kEnemyNewPosition{5.0f, 0.0f, 7.0f};

/// A game scene in which every reference of Save is set. Before its
/// checkpoint, element 0 of a list is on, element 1 off, element 2 on (both
/// axe boxes are on).
json GameSceneFile(const json& saveValues, const std::string& sceneName = "GameScene") {
    // The array's order becomes the order of the objects in the file. The ordering test relies on
    // that, so keep the probe first and the game manager last.
    json objects = json::array();
    // This component is filled in step by step as the objects are made, and joins the scene only
    // at the end.
    json save = {{"type", "Save"}};
    objects.push_back(
        {{"name", "Probe"},
         {"components", json::array({json{{"type", "FlowCreationProbe"}, {"watched", "Player"}}})}});
    for (const auto& [name, active] : kSingles) {
        // One name serves both as the object's name and as the Save field that refers to it, so a
        // new entry in kSingles needs no other change here.
        objects.push_back({{"name", name}, {"active", active}});
        save[name] = name;
    }
    for (const auto& [list, count] : kLists) {
        json refs = json::array();
        for (int i = 0; i < count; ++i) {
            std::string name = list + std::to_string(i);
            // The starting flags are the opposite of what each list's checkpoint leaves behind:
            // for WallHole, on/off/on becomes off/on/off. An element that a step forgets therefore
            // shows up as a difference.
            bool active = i != 1 || list == "AxeBox";
            objects.push_back({{"name", name}, {"active", active}});
            refs.push_back(name);
        }
        save[list] = refs;
    }
    // The player starts inactive with the inventory on its child object, so the rebuild has to
    // reach an inventory below a switched-off parent.
    objects.push_back(
        {{"name", "Player"},
         {"active", false},
         {"children",
          json::array(
              {json{{"name", "FPSController"},
                    {"components", json::array({json{{"type", "Inventory"}, {"Bolt", kSceneBolts}}})}}})}});
    objects.push_back({{"name", "Enemy"},
                       {"tag", "Enemy"},
                       {"components", json::array({json{{"type", "AICharacterControl"}}})}});
    objects.push_back({{"name", "EnemyNewPosition"},
                       {"position", {kEnemyNewPosition.x, kEnemyNewPosition.y, kEnemyNewPosition.z}}});
    // The 4 bolts in this box are the source of the "+ 4" in the bolt count tests.
    objects.push_back(
        {{"name", "BoxShovel"}, {"components", json::array({json{{"type", "ActionObject"}, {"bolt", 4}}})}});
    // These stay out of kLists because all three start on and getShovel hides them all; the list
    // pattern would start the second one off.
    json boxBolts = json::array();
    for (int i = 0; i < 3; ++i) {
        std::string name = "BoxBolt" + std::to_string(i);
        objects.push_back({{"name", name}});
        boxBolts.push_back(name);
    }
    // Each door part carries only what its check looks at: an animator and collider on the first,
    // nothing on the second, which is merely switched off, and an audio source on the third.
    objects.push_back({{"name", "MetalDoor0"},
                       {"components", json::array({json{{"type", "Animator"}, {"controller", "FlowDoor"}},
                                                   json{{"type", "BoxCollider"}}})}});
    objects.push_back({{"name", "MetalDoor1"}});
    objects.push_back({{"name", "MetalDoor2"}, {"components", json::array({json{{"type", "AudioSource"}}})}});
    objects.push_back(
        {{"name", "Safe0"},
         {"components", json::array({json{{"type", "Animator"}, {"controller", "FlowSafe"}}})}});
    objects.push_back({{"name", "Safe1"}, {"components", json::array({json{{"type", "AudioSource"}}})}});
    save["Player"] = "Player";
    save["FPSController"] = "Player/FPSController";
    save["Enemy"] = "Enemy";
    save["EnemyNewPosition"] = "EnemyNewPosition";
    save["BoxShovel"] = "BoxShovel";
    save["BoxBolts"] = boxBolts;
    save["MetalDoor"] = {"MetalDoor0", "MetalDoor1", "MetalDoor2"};
    save["Safe"] = {"Safe0", "Safe1"};
    // The test's values go in last, so they win over the references set above. A null clears a
    // reference, a shorter array replaces a list, and an empty set changes nothing.
    for (const auto& [k, v] : saveValues.items()) {
        save[k] = v;
    }
    // The game manager comes last in the file: its priority, not its place,
    // must put the rebuild first.
    objects.push_back({{"name", "GameManager"}, {"tag", "GameManager"}, {"components", json::array({save})}});
    return {{"name", sceneName}, {"objects", objects}};
}

/// An engine on the flow fixtures, a store filled before the scene loads.
std::unique_ptr<Engine> FlowEngine(std::unique_ptr<PreferenceStore> store) {
    // The store travels inside the options because the engine needs it before the first scene
    // loads: Save reads its keys during the load.
    EngineOptions o = testing_support::TestOptions(FlowContent());
    o.prefs = std::move(store);
    return std::make_unique<Engine>(std::move(o));
}

// One engine with its own folder for scene files. The engine outlives each Load, so preferences
// carry over from scene to scene, as they do between the menu and the game.
struct Game : testing_support::TestWorld {
    testing_support::TempDir dir;

    // Without a store the preferences are held in memory, which the tests that count flushes rely
    // on when they cast to MemoryPreferenceStore.
    explicit Game(std::unique_ptr<PreferenceStore> store = nullptr)
        : TestWorld(FlowEngine(std::move(store))) {}
    void Load(const json& scene) {
        std::filesystem::path file = dir.path() / (scene["name"].get<std::string>() + ".json");
        // The stream is a temporary, so it is closed and the file complete at the end of this
        // statement, before the engine opens it.
        std::ofstream(file) << scene.dump(1);
        engine->LoadSceneNow(file.string());
    }
    // Looked up anew on each call, since a Load brings in a new game manager. A reference kept
    // from before a Load must not be used after it.
    game::Save& save() const { return *engine->FindWithTag("GameManager")->GetComponent<game::Save>(); }
    game::Inventory& inventory() const {
        return *Obj("Player/FPSController").GetComponent<game::Inventory>();
    }
    /// Active flags of every object, by path.
    std::map<std::string, bool> Snapshot() const {
        std::map<std::string, bool> out;
        for (SceneObject* o : engine->AllObjects()) {
            // This is the object's own flag, not whether its parents are on, so a child of the
            // inactive player can still be recorded as on.
            out[o->path()] = o->activeSelf();
        }
        return out;
    }
};

/// The active flags a scene loaded with no checkpoint shows.
std::map<std::string, bool> Baseline(const json& values) {
    // A new Game has an empty store, so nothing but the given scene values can affect the result.
    Game g;
    g.Load(GameSceneFile(values));
    return g.Snapshot();
}

TEST(Save, FirstLaunchKeepsTheSceneValuesAndPlaysTheIntro) {
    Game g;
    g.Load(GameSceneFile({{"RestartCounter", 0}}));
    const game::Save& s = g.save();
    for (std::string_view key : game::Save::Keys()) {
        // Field has no const form, hence the cast; the value is only read.
        EXPECT_EQ(*const_cast<game::Save&>(s).Field(key), 0) << key;
    }
    EXPECT_FALSE(g.On("Player"));
    EXPECT_TRUE(g.On("IntroObj"));
    EXPECT_TRUE(g.On("HangedPlayer"));
    EXPECT_FALSE(g.On("ContinueBtn"));
    EXPECT_EQ(g.inventory().Bolt, kSceneBolts);
    EXPECT_TRUE(g.engine->prefs().values().empty()) << "a scene start writes nothing";

    // A value the scene gives a field stands while its key is missing.
    Game h;
    h.Load(GameSceneFile({{"RestartCounter", 2}, {"Intro", 1}}));
    EXPECT_EQ(h.save().RestartCounter, 2);
    EXPECT_FALSE(h.On("IntroObj"));
}

TEST(Save, StoredValuesReplaceTheScenesOnesKeyByKey) {
    Game g;
    PreferenceStore& store = g.engine->prefs();
    store.SetInt("coverBody", 1);
    store.SetInt("getKey2", 7); // any value is read; only 1 counts as reached
    store.SetInt("RestartCounter", -3);
    store.SetInt("Intro", 1);
    // hookFree has only the scene's value, so its 1 stands. RestartCounter has both, and the
    // stored -3 wins over the scene's 5.
    g.Load(GameSceneFile({{"hookFree", 1}, {"RestartCounter", 5}}));
    game::Save& s = g.save();
    EXPECT_EQ(s.hookFree, 1) << "missing key keeps the scene's value";
    EXPECT_EQ(s.coverBody, 1);
    EXPECT_EQ(s.getKey2, 7);
    EXPECT_EQ(s.RestartCounter, -3);
    EXPECT_EQ(s.Intro, 1);
    EXPECT_EQ(s.diggedWall, 0);
    // getKey2 at 7 is not reached: the key stays in the safe.
    EXPECT_TRUE(g.On("Key20"));
    EXPECT_FALSE(g.On("Key21"));
}

// The operations are called by name and each is tried in a new game, so a flag written by one case
// cannot hide a stray write in the next.
TEST(Save, EachCheckpointSetterRecordsOnlyItsOwnFlag) {
    struct Case {
        const char* op;
        const char* key;
        // Only hookFree and diggedWall bring up the continue button at once.
        bool showsContinue;
    };
    const Case cases[] = {
        {"HookFree", "hookFree", true},        {"CoverBody", "coverBody", false},
        {"DiggedWall", "diggedWall", true},    {"GetWoodFile", "getWoodFile", false},
        {"ScrewDriver", "screwDriver", false}, {"SawedDoor", "sawedDoor", false},
        {"GetShovel", "getShovel", false},     {"ScrewCage", "screwCage", false},
        {"DigedFloor", "digedFloor", false},   {"GetKey1", "getKey1", false},
        {"DoorOpened", "doorOpened", false},   {"PickAxe", "pickAxe", false},
        {"DigedSafe", "digedSafe", false},     {"GetKey2", "getKey2", false},
        {"BoltDroped", "boltDroped", false},   {"IntroSave", "Intro", false},
    };
    for (const Case& c : cases) {
        Game g;
        g.Load(GameSceneFile({{"RestartCounter", 0}}));
        // The cast to a reference throws if the engine was given another kind of store, so a wrong
        // setup cannot pass unnoticed.
        auto& store = dynamic_cast<MemoryPreferenceStore&>(g.engine->prefs());
        game::Save& s = g.save();
        ASSERT_FALSE(g.On("ContinueBtn"));
        // Counted after the load, so that only the flush of the setter itself is measured.
        int flushes = store.flushes();
        ASSERT_TRUE(s.CallOperation(c.op)) << c.op;
        EXPECT_EQ(*s.Field(c.key), 1) << c.op;
        EXPECT_EQ(store.GetInt(c.key, 0), 1) << c.op;
        EXPECT_EQ(store.flushes(), flushes + 1) << c.op << ": written through at once";
        EXPECT_EQ(g.On("ContinueBtn"), c.showsContinue) << c.op;
        for (std::string_view other : game::Save::Keys()) {
            if (other != c.key) {
                EXPECT_EQ(*s.Field(other), 0) << c.op << " touched " << other;
                EXPECT_FALSE(store.HasKey(other)) << c.op << " wrote " << other;
            }
        }
        // A second call writes 1 again and nothing else.
        s.CallOperation(c.op);
        EXPECT_EQ(store.GetInt(c.key, 0), 1) << c.op;
        // The scene's RestartCounter of 0 was never stored, so the checkpoint's key is the only
        // one in the store.
        EXPECT_EQ(store.values().size(), 1u) << c.op;
        EXPECT_EQ(store.flushes(), flushes + 2) << c.op;
    }
}

// Nothing stops the counter at zero: two calls take it from 0 to -1 and then -2, each written
// through at once. The fallback of 99 shows a missing key as such.
TEST(Save, RestartedCountsDownBelowZero) {
    Game g;
    g.Load(GameSceneFile({{"RestartCounter", 0}}));
    auto& store = dynamic_cast<MemoryPreferenceStore&>(g.engine->prefs());
    int flushes = store.flushes();
    g.save().Restarted();
    EXPECT_EQ(g.save().RestartCounter, -1);
    EXPECT_EQ(store.GetInt("RestartCounter", 99), -1);
    g.save().Restarted();
    EXPECT_EQ(store.GetInt("RestartCounter", 99), -2);
    EXPECT_EQ(store.flushes(), flushes + 2);
}

TEST(Save, TheMenuWipesTheProgressButNotTheSettings) {
    Game g;
    PreferenceStore& store = g.engine->prefs();
    for (std::string_view key : game::Save::Keys()) {
        store.SetInt(key, 1);
    }
    // These two keys are not among Save::Keys(), so the wipe has to leave them alone.
    store.SetFloat("looksens", 4.5f);
    store.SetInt("Sound", 0);
    auto& memory = dynamic_cast<MemoryPreferenceStore&>(store);
    int flushes = memory.flushes();
    // The menu's Save has no object references, only values. Its counter of 3 differs from the
    // stored 1 to show which one the load ends up with.
    json saveComponent = {{"type", "Save"}, {"hookFree", 0}, {"RestartCounter", 3}};
    json manager = {
        {"name", "GameManager"}, {"tag", "GameManager"}, {"components", json::array({saveComponent})}};
    json menu = {{"name", "Menu"}, {"objects", json::array({manager})}};
    g.Load(menu);
    for (std::string_view key : game::Save::Keys()) {
        EXPECT_FALSE(store.HasKey(key)) << key;
    }
    EXPECT_FLOAT_EQ(store.GetFloat("looksens"), 4.5f);
    EXPECT_TRUE(store.HasKey("Sound"));
    EXPECT_EQ(memory.flushes(), flushes) << "the wipe itself does not flush";
    // The wipe runs before the read, so the menu's fields are the scene's.
    EXPECT_EQ(g.save().hookFree, 0);
    // Had the read come before the wipe, the stored 1 would stand here instead of 3.
    EXPECT_EQ(g.save().RestartCounter, 3);

    // A new game from there starts on the hook with the intro.
    g.Load(GameSceneFile({{"RestartCounter", 0}}));
    EXPECT_EQ(g.save().hookFree, 0);
    EXPECT_EQ(g.save().Intro, 0);
    EXPECT_TRUE(g.On("IntroObj"));
    EXPECT_TRUE(g.On("HangedPlayer"));
}

// The folder is declared outside the block, so it outlives both games and is all they share.
TEST(Save, CheckpointsSurviveClosingTheGame) {
    testing_support::TempDir data;
    {
        // The block ends the first game before the second opens the same folder, so the second can
        // know only what reached the disk.
        Game g(std::make_unique<FilePreferenceStore>(data.path()));
        g.Load(GameSceneFile({{"RestartCounter", 0}}));
        g.save().HookFree();
        g.save().DiggedWall();
        g.save().Restarted();
    }
    Game again(std::make_unique<FilePreferenceStore>(data.path()));
    again.Load(GameSceneFile({{"RestartCounter", 0}}));
    EXPECT_EQ(again.save().hookFree, 1);
    EXPECT_EQ(again.save().diggedWall, 1);
    EXPECT_EQ(again.save().RestartCounter, -1);
    EXPECT_FALSE(again.On("HangedPlayer"));
    EXPECT_TRUE(again.On("WallHole1"));
}

TEST(Save, EachCheckpointSwitchesOnlyItsOwnObjects) {
    // Intro played and a counter above 0, so that only the flag's own step runs.
    const json quiet = {{"Intro", 1}, {"RestartCounter", 1}};
    // The same scene with no flag set is the yardstick: each case below is compared with it object
    // by object.
    const std::map<std::string, bool> before = Baseline(quiet);
    using Changes = std::map<std::string, bool>;
    // Each entry lists just the objects whose flag differs from the baseline. Anything left out is
    // expected to stay as it was, so a new effect of a step must be added here.
    const std::vector<std::pair<std::string, Changes>> cases = {
        {"hookFree", {{"ContinueBtn", true}, {"HangedPlayer", false}, {"Player", true}, {"SackFloor", true}}},
        {"coverBody", {{"BedBody", false}, {"HookedBody", true}, {"SackBody", true}}},
        {"diggedWall",
         {{"ContinueBtn", true},
          {"Spoon0", false},
          {"Spoon1", true},
          {"WallHole0", false},
          {"WallHole1", true},
          {"WallHole2", false}}},
        {"getWoodFile",
         {{"WoodFile0", false},
          {"WoodFile1", true},
          {"FileHole0", false},
          {"FileHole1", true},
          {"FileHole2", false}}},
        {"screwDriver",
         {{"ScrewDriverTool0", false},
          {"ScrewDriverTool1", true},
          {"ScrewDriverHole0", false},
          {"ScrewDriverHole1", true},
          {"ScrewDriverHole2", false}}},
        {"sawedDoor", {{"SawDoor0", false}, {"SawDoor1", true}, {"SawDoor2", false}}},
        {"getShovel",
         {{"Shovel0", false},
          {"Shovel1", true},
          {"BoxBolt0", false},
          {"BoxBolt1", false},
          {"BoxBolt2", false}}},
        {"screwCage", {{"WallCage", false}}},
        {"digedFloor", {{"FloorHole0", false}, {"FloorHole1", true}, {"FloorHole2", false}}},
        {"getKey1", {{"Mug", false}, {"Key1", true}}},
        {"doorOpened", {{"MetalDoor1", false}}},
        {"pickAxe",
         {{"PickAxeTool0", false},
          {"PickAxeTool1", true},
          {"AxeHole0", false},
          {"AxeHole1", true},
          {"AxeBox0", false},
          {"AxeBox1", false}}},
        {"digedSafe", {{"SafeHole0", false}, {"SafeHole1", true}, {"SafeHole2", false}}},
        {"getKey2", {{"Key20", false}, {"Key21", true}}},
        {"boltDroped", {{"BoltsOnBed", true}}},
    };
    // The sixteen checkpoint setters less the intro, which the quiet scene already counts as
    // played.
    ASSERT_EQ(cases.size(), 15u);
    for (const auto& [flag, changes] : cases) {
        Game g;
        g.engine->prefs().SetInt(flag, 1);
        g.Load(GameSceneFile(quiet));
        for (const auto& [path, wasOn] : before) {
            auto it = changes.find(path);
            // Under diggedWall, WallHole2 takes the listed false; under coverBody it is not
            // listed, so the baseline's true is expected.
            bool expected = it == changes.end() ? wasOn : it->second;
            EXPECT_EQ(g.On(path), expected) << flag << ": " << path;
        }
    }
}

TEST(Save, RestoreMovesTheEnemyAndSetsUpTheDoorsSafeAndBox) {
    Game g;
    // hookFree alone puts the sack on the floor. With coverBody set as well it must end up off, so
    // these two are tested together and not just one by one.
    for (const char* key : {"Intro", "hookFree", "coverBody", "doorOpened", "getKey2", "getShovel"}) {
        g.engine->prefs().SetInt(key, 1);
    }
    // No frame runs between this load and the checks, so they see the state exactly as the rebuild
    // left it, including a trigger not yet used up.
    g.Load(GameSceneFile({{"RestartCounter", 0}}));
    SceneObject& enemy = g.Obj("Enemy");
    EXPECT_NEAR(glm::distance(enemy.transform().position(), kEnemyNewPosition), 0.0f, 1e-5f);
    EXPECT_EQ(enemy.GetComponent<game::AICharacterControl>()->WayIndex, 1);
    EXPECT_EQ(g.Obj("HookedBody").tag(), "Untagged");
    EXPECT_FALSE(g.On("SackFloor")) << "the sack lies over the body, not on the floor";

    SceneObject& door = g.Obj("MetalDoor0");
    EXPECT_TRUE(door.GetComponent<Animator>()->GetBool("Open"));
    EXPECT_FALSE(door.GetComponent<Collider>()->enabled());
    EXPECT_FALSE(g.Obj("MetalDoor2").GetComponent<AudioSource>()->enabled());
    EXPECT_TRUE(g.Obj("Safe0").GetComponent<Animator>()->GetBool("Do"))
        << "the trigger waits for the animator";
    EXPECT_FALSE(g.Obj("Safe1").GetComponent<AudioSource>()->enabled());
    // The box is emptied because its bolts went to the inventory; left at 4, they would exist
    // twice.
    EXPECT_EQ(g.Obj("BoxShovel").GetComponent<game::ActionObject>()->bolt, 0);

    // A spent counter hides the continue button that hookFree showed.
    EXPECT_FALSE(g.On("ContinueBtn"));
}

// The scene's 3 bolts grow by 4 for the box and by 4 for the cage, giving 11 with both. Hiding the
// bolts then sets the count to 0, so that step has to follow the additions or some would remain.
TEST(Save, BoltCountFollowsTheBoxTheCageAndTheHiding) {
    struct Case {
        std::vector<const char*> flags;
        int bolts;
        bool onBed;
    };
    const Case cases[] = {
        {{}, kSceneBolts, false},
        {{"getShovel"}, kSceneBolts + 4, false},
        {{"screwCage"}, kSceneBolts + 4, false},
        {{"getShovel", "screwCage"}, kSceneBolts + 8, false},
        {{"getShovel", "screwCage", "boltDroped"}, 0, true},
        {{"boltDroped"}, 0, true},
    };
    for (const Case& c : cases) {
        Game g;
        g.engine->prefs().SetInt("Intro", 1);
        g.engine->prefs().SetInt("hookFree", 1); // the player is free, as after any restart that has bolts
        for (const char* f : c.flags) {
            g.engine->prefs().SetInt(f, 1);
        }
        g.Load(GameSceneFile({{"RestartCounter", 1}}));
        // The number of flags is printed only to tell which row failed.
        EXPECT_EQ(g.inventory().Bolt, c.bolts) << c.flags.size();
        EXPECT_EQ(g.On("BoltsOnBed"), c.onBed) << c.flags.size();
        // Only the rebuild changes the bolts: other counters start at 0.
        EXPECT_EQ(g.inventory().DropedBolt, 0);
    }
}

// A counter of 0 or less hides the button even when a checkpoint showed it. A counter above 0
// leaves it as the checkpoints made it: shown with diggedWall alone at 1, hidden with neither flag
// at 5.
TEST(Save, ContinueButtonAtStart) {
    struct Case {
        int counter;
        bool hookFree;
        bool diggedWall;
        bool shown;
    };
    const Case cases[] = {
        {0, true, true, false}, {-1, true, false, false}, {1, true, false, true},
        {1, false, true, true}, {5, false, false, false}, // nothing showed it; the counter does not
    };
    for (const Case& c : cases) {
        Game g;
        g.engine->prefs().SetInt("Intro", 1);
        // The counter comes from the store this time, and the scene gives none, so the stored
        // number alone decides.
        g.engine->prefs().SetInt("RestartCounter", c.counter);
        if (c.hookFree) {
            g.engine->prefs().SetInt("hookFree", 1);
        }
        if (c.diggedWall) {
            g.engine->prefs().SetInt("diggedWall", 1);
        }
        g.Load(GameSceneFile({}));
        EXPECT_EQ(g.On("ContinueBtn"), c.shown) << c.counter << " " << c.hookFree << c.diggedWall;
    }
}

TEST(Save, OtherBehavioursAreCreatedIntoTheRebuiltWorld) {
    Game g;
    g.engine->prefs().SetInt("Intro", 1);
    g.engine->prefs().SetInt("hookFree", 1);
    g.engine->prefs().SetInt("getShovel", 1);
    g.Load(GameSceneFile({}));
    // The probe stands first in the file; the rebuild still ran before it.
    auto* probe = g.Obj("Probe").GetComponent<FlowCreationProbe>();
    EXPECT_TRUE(probe->sawWatchedActive);
    // The scene's 3 plus the box's 4. Created in file order, the probe would have seen an inactive
    // player and 3 bolts.
    EXPECT_EQ(probe->sawBolt, kSceneBolts + 4);
}

TEST(Save, AMissingReferenceIsReportedAndTheRestStillRebuilds) {
    Game g;
    g.engine->prefs().SetInt("Intro", 1);
    g.engine->prefs().SetInt("getKey1", 1);
    g.engine->prefs().SetInt("digedFloor", 1);
    // Started before the load, because the missing references are reported while the scene is
    // being rebuilt.
    LogCapture log;
    // Two kinds of gap: Mug is a reference set to null, while FloorHole is a list that ends after
    // its first element, so index 1 does not exist.
    json scene = GameSceneFile({{"RestartCounter", 1}, {"Mug", nullptr}, {"FloorHole", {"FloorHole0"}}});
    ASSERT_NO_THROW(g.Load(scene));
    EXPECT_TRUE(log.Contains("\"Mug\""));
    // A gap in a list is reported with its index, which tells the scene's author which element to
    // fill.
    EXPECT_TRUE(log.Contains("\"FloorHole[1]\""));
    EXPECT_TRUE(g.On("Key1")) << "the rest of the step still runs";
    // The element that does exist is still switched off, although the one after it is missing.
    EXPECT_FALSE(g.On("FloorHole0"));
}

} // namespace
