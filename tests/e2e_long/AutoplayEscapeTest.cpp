// The escape bot (unhooked --autoplay) plays the real GameScene through the
// player's inputs: from a fresh data folder and from a restart at each
// checkpoint. Each run is one process of minutes of game time (seconds of
// real time in a release build); the test label "long" keeps them out of
// the sanitizer build's run.
//
// From a fresh data folder the bot escapes on its test seed, every
// checkpoint in order, never caught. The table below holds what each
// restart reaches today; a change that takes a checkpoint or the win screen
// away from the bot fails here. A run that does not escape must say where
// it stopped (stuck at step K, with the reason).

#include "tests/support/AutoplayRuns.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using nlohmann::json;
using testing_support::Autoplay;
using testing_support::GameRun;
using testing_support::kCheckpoints;
using testing_support::Recorded;
using testing_support::RouteOrder;
using testing_support::WriteProgress;

// The game time an escape may take at most.
constexpr double kEscapeLimit = 15 * 60.0;

// Checks one escape run: its checkpoints follow the route's order after the
// start, at least `reach` of them are recorded, and a run that does not
// escape says where and why it stopped.
void CheckEscape(const GameRun& r, int startAfter, std::size_t reach, bool mustEscape) {
    ASSERT_TRUE(r.report.is_object()) << r.out;
    const json& bot = r.report["autoplay"];
    std::vector<std::string> order = RouteOrder();
    std::vector<std::string> recorded = Recorded(bot);
    std::size_t from = static_cast<std::size_t>(startAfter + 1);
    ASSERT_LE(from + recorded.size(), order.size() + 0) << bot.dump(2);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i], order[from + i]) << "checkpoint " << i << " out of order: " << bot.dump(2);
    }
    EXPECT_GE(recorded.size(), reach) << bot.dump(2);
    std::string state = bot["state"];
    if (mustEscape) {
        EXPECT_EQ(state, "escaped") << bot.dump(2);
    }
    if (state == "escaped") {
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(from + recorded.size(), order.size())
            << "escaped without every checkpoint: " << bot.dump(2);
        EXPECT_LE(bot["gameTime"].get<double>(), kEscapeLimit);
        EXPECT_EQ(r.report["scene"], "GameScene");
    } else {
        EXPECT_EQ(r.code, 1);
        if (state == "stuck") {
            EXPECT_GE(bot["stuck"]["step"].get<int>(), 1);
            EXPECT_FALSE(bot["stuck"]["reason"].get<std::string>().empty()) << bot.dump(2);
        } else {
            EXPECT_EQ(state, "caught") << bot.dump(2);
            EXPECT_FALSE(bot["catches"].empty());
        }
    }
}

TEST(AutoplayEscape, FromAFreshDataFolder) {
    testing_support::TempDir data;
    GameRun r = Autoplay(data.path(), "", 7);
    const json& bot = r.report["autoplay"];
    // The bot gets off the hook, disguises the body, digs into the
    // storeroom, takes the wood file and the screwdriver, saws into the hall,
    // takes the shovel from its box, opens the wall cage and digs the floor
    // behind it, waiting between the jobs in the corner behind the storeroom;
    // it takes the mug from the storeroom's shelf, throws it out of the door,
    // takes the key the enemy drops there, and runs across the hall in the
    // gaps of the round for the rest, to the win screen, never caught.
    CheckEscape(r, -1, kCheckpoints.size(), true);
    EXPECT_TRUE(bot["catches"].empty()) << bot.dump(2);
    ASSERT_FALSE(Recorded(bot).empty());
    EXPECT_EQ(Recorded(bot)[0], "hookFree");
    EXPECT_EQ(r.report["prefs"]["hookFree"], 1) << "the checkpoint reached the store on disk";
}

struct Restart {
    const char* at; // the last checkpoint the data folder holds
    int catches;    // how many times it may be caught on the way (it restarts and goes on)
};

class AutoplayRestart : public testing::TestWithParam<Restart> {};

TEST_P(AutoplayRestart, GoesOnFromTheCheckpoint) {
    const Restart& c = GetParam();
    int at = -1;
    for (std::size_t i = 0; i < kCheckpoints.size(); ++i) {
        if (std::string(kCheckpoints[i]) == c.at) {
            at = static_cast<int>(i);
        }
    }
    ASSERT_GE(at, 0);
    std::vector<std::string> order = RouteOrder();
    int inRoute = static_cast<int>(std::find(order.begin(), order.end(), c.at) - order.begin());
    std::vector<std::string> stored(order.begin(), order.begin() + inRoute + 1);
    testing_support::TempDir data;
    WriteProgress(data.path(), stored);
    GameRun r = Autoplay(data.path());
    CheckEscape(r, inRoute, kCheckpoints.size() - static_cast<std::size_t>(inRoute) - 1, true);
    EXPECT_LE(r.report["autoplay"]["catches"].size(), static_cast<std::size_t>(c.catches))
        << r.report["autoplay"].dump(2);
}

// What each restart reaches in today's level: the bot keeps out of the
// enemy's sight up to the first key, and from there on runs across the open
// hall in the gaps of the round: the metal door, the pickaxe, the wall in
// front of the safe, the code, the second key, back to the cell with the
// bolts and out into the yard, to the win screen; in the Exit room it waits
// in the corners beside the metal door, out of the hall's view. Every
// restart reaches the win screen; from the hook and the shovel it is caught
// once on the way, before the first key, and escapes after the restart.
INSTANTIATE_TEST_SUITE_P(
    EachCheckpoint, AutoplayRestart,
    testing::Values(Restart{"hookFree", 1}, Restart{"coverBody", 0}, Restart{"diggedWall", 0},
                    Restart{"getWoodFile", 0}, Restart{"screwDriver", 0}, Restart{"sawedDoor", 0},
                    Restart{"getShovel", 1}, Restart{"screwCage", 0}, Restart{"digedFloor", 0},
                    Restart{"getKey1", 0}, Restart{"doorOpened", 0}, Restart{"pickAxe", 0},
                    Restart{"digedSafe", 0}, Restart{"getKey2", 0}, Restart{"boltDroped", 0}),
    [](const testing::TestParamInfo<Restart>& i) { return std::string(i.param.at); });

} // namespace
