// The player's item record: its thirteen counters by their scene names, and
// the bolt count a restart rebuilds into it.

#include "tests/support/EngineFixture.h"

#include "flow/Save.h"
#include "interaction/Inventory.h"

#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;
using nlohmann::json;

namespace {

// Pairs a name used in scene files with a pointer to the member it should set, so the tests can go
// through the counters in a loop.
struct Counter {
    const char* name;
    std::int32_t game::Inventory::*field;
};
// A counter missing from this table is not tested, so a new one has to be entered here with the
// exact spelling the scene files use.
const Counter kCounters[] = {
    {"DeadBody", &game::Inventory::DeadBody},
    {"Sack", &game::Inventory::Sack},
    {"HangadBody", &game::Inventory::HangadBody},
    {"Spoon", &game::Inventory::Spoon},
    {"WoodFile", &game::Inventory::WoodFile},
    {"Dirt", &game::Inventory::Dirt},
    {"Screwdriver", &game::Inventory::Screwdriver},
    {"Bolt", &game::Inventory::Bolt},
    {"DropedBolt", &game::Inventory::DropedBolt},
    {"Shovel", &game::Inventory::Shovel},
    {"Key", &game::Inventory::Key},
    {"Key1", &game::Inventory::Key1},
    {"PickAxe", &game::Inventory::PickAxe},
};

/// Loads a one-scene file written to a temporary folder.
void LoadScene(Engine& engine, const testing_support::TempDir& dir, const json& scene) {
    std::filesystem::path file = dir.path() / "GameScene.json";
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before the engine reads it on the next line.
    std::ofstream(file) << scene.dump();
    engine.LoadSceneNow(file.string());
}

json PlayerWith(const json& inventory) {
    json player = {{"name", "FPSController"}, {"tag", "Player"}, {"components", json::array({inventory})}};
    return player;
}

TEST(Inventory, EveryCounterStartsAtZeroAndIsSetByItsSceneName) {
    testing_support::TempDir dir;
    auto engine = testing_support::MakeEngine();
    LoadScene(*engine, dir,
              {{"name", "GameScene"}, {"objects", json::array({PlayerWith({{"type", "Inventory"}})})}});
    auto* fresh = engine->Find("FPSController")->GetComponent<game::Inventory>();
    for (const Counter& c : kCounters) {
        EXPECT_EQ(fresh->*c.field, 0) << c.name;
    }
    // Each name reaches its own counter and no other.
    for (const Counter& c : kCounters) {
        json inventory = {{"type", "Inventory"}, {c.name, 1}};
        // Loading the scene again gives a new record, so the 1 set for the previous name cannot
        // carry over. The pointer is fetched again for the same reason.
        LoadScene(*engine, dir, {{"name", "GameScene"}, {"objects", json::array({PlayerWith(inventory)})}});
        auto* inv = engine->Find("FPSController")->GetComponent<game::Inventory>();
        for (const Counter& other : kCounters) {
            // Compares each name with the whole table: two names swapped in the bindings would
            // give 0 in the expected counter and 1 in the other.
            EXPECT_EQ(inv->*other.field, other.field == c.field ? 1 : 0) << c.name << " -> " << other.name;
        }
    }
}

TEST(Inventory, ARestartPastTheShovelAndTheCageCarriesEightBolts) {
    struct Case {
        std::vector<const char*> flags;
        int bolts;
    };
    // The cases differ in one flag: with the shovel and the cage recorded the player gets 8 bolts,
    // and once boltDroped is recorded as well, none.
    const Case cases[] = {{{"getShovel", "screwCage"}, 8}, {{"getShovel", "screwCage", "boltDroped"}, 0}};
    for (const Case& c : cases) {
        testing_support::TempDir dir;
        auto engine = testing_support::MakeEngine();
        for (const char* flag : c.flags) {
            // The flags must be stored before the scene is loaded, because the restore reads them
            // then and no frame is run afterwards.
            engine->prefs().SetInt(flag, 1);
        }
        engine->prefs().SetInt("Intro", 1);
        // A restore that touches only the record: the box and the cage are
        // left out of this scene, which the rebuild reports and skips.
        json save = {{"type", "Save"}, {"FPSController", "FPSController"}};
        json manager = {{"name", "GameManager"}, {"tag", "GameManager"}, {"components", json::array({save})}};
        LoadScene(*engine, dir,
                  {{"name", "GameScene"},
                   {"objects", json::array({PlayerWith({{"type", "Inventory"}}), manager})}});
        EXPECT_EQ(engine->Find("FPSController")->GetComponent<game::Inventory>()->Bolt, c.bolts)
            << c.flags.size();
    }
}

} // namespace
