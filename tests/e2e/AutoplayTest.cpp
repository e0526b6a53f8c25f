// The escape bot (unhooked --autoplay) plays the real GameScene through the
// player's inputs: from a fresh data folder, from a restart at each
// checkpoint, and the failure runs that get caught for a lose hint. Each run
// is one process; every test checks all it needs of its one run.
//
// The level does not yet carry the whole escape: where the bot is blocked,
// it must say so (stuck at step K, with the reason). The table below holds
// what each start reaches today; a change that takes a checkpoint away from
// the bot fails here, and one that lets it further passes (raise the table).

#include "tests/support/EngineFixture.h"
#include "tests/support/GameProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <functional>
#include <set>

namespace {

using nlohmann::json;

constexpr std::array<const char*, 15> kCheckpoints = {
    "hookFree", "coverBody", "diggedWall", "getWoodFile", "screwDriver", "sawedDoor", "getShovel", "screwCage",
    "digedFloor", "getKey1", "doorOpened", "pickAxe", "digedSafe", "getKey2", "boltDroped"};

// The game time an escape may take at most.
constexpr double kEscapeLimit = 15 * 60.0;

struct GameRun {
    int code = -1;
    std::string out;
    json report;
};

GameRun RunGame(const std::string& args) {
    testing_support::GameResult g = testing_support::RunGame(args);
    GameRun r;
    r.code = g.code;
    r.out = g.out;
    std::size_t brace = r.out.starts_with("{") ? 0 : r.out.find("\n{");
    if (brace != std::string::npos) {
        r.report = json::parse(r.out.substr(brace), nullptr, false);
    }
    return r;
}

// A data folder holding the given checkpoints (and the intro seen), as the
// game stores them.
void WriteProgress(const std::filesystem::path& dir, const std::vector<std::string>& keys) {
    json values = {{"Intro", {{"int", 1}}}};
    for (const std::string& k : keys) {
        values[k] = {{"int", 1}};
    }
    std::ofstream(dir / "prefs.json") << json{{"version", 1}, {"values", values}}.dump();
}

json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// The checkpoints in the order the route records them.
std::vector<std::string> RouteOrder() {
    json route = ReadJson(std::filesystem::path(UNHOOKED_CONTENT_DIR) / "routes" / "escape.json");
    std::vector<std::string> order;
    for (const json& step : route["steps"]) {
        if (step.contains("checkpoint")) {
            order.push_back(step["checkpoint"]);
        }
    }
    return order;
}

GameRun Autoplay(const std::filesystem::path& data, const std::string& mode = "", int seed = 7) {
    return RunGame("--headless --autoplay " + mode + " --seed " + std::to_string(seed) + " --report --data-dir " +
                   data.string());
}

// What a run recorded itself (checkpoints stored before it have time 0).
std::vector<std::string> Recorded(const json& bot) {
    std::vector<std::string> out;
    for (const json& c : bot["checkpoints"]) {
        if (c["gameTime"].get<double>() > 0.0) {
            out.push_back(c["key"]);
        }
    }
    return out;
}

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
        EXPECT_EQ(from + recorded.size(), order.size()) << "escaped without every checkpoint: " << bot.dump(2);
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

TEST(AutoplayRoute, TheRouteRecordsEveryCheckpointOfTheEscapeInTheGamesOrder) {
    std::vector<std::string> order = RouteOrder();
    EXPECT_EQ(order, std::vector<std::string>(kCheckpoints.begin(), kCheckpoints.end()));
}

TEST(AutoplayRoute, ABadRouteIsAnErrorNamingTheFileAndTheStep) {
    struct Case {
        const char* steps;
        const char* message;
    };
    const Case cases[] = {
        {R"([{"do": "take", "targets": ["Escape/Cell/Spoon"]}, {"name": "dig", "do": "dgi"}])",
         "step 2 (dig): unknown kind \"dgi\""},
        {R"([{"do": "use"}])", "step 1: \"use\" needs 1 target"},
        {R"([{"do": "use", "targets": ["X"], "checkpoint": "digedWall"}])", "unknown checkpoint \"digedWall\""},
        {R"([{"do": "take", "targets": ["X"], "stand": [1]}])", "\"stand\" must be a point"},
        {R"([{"do": "gather"}])", "needs \"pieces\""},
        {R"([{"do": "walk", "targets": ["X"], "speed": 3}])", "unknown field \"speed\""},
        {R"([])", "no \"steps\""},
        // A failure run's start and its own steps.
        {R"([{"name": "take it", "do": "take", "targets": ["X"]}], "lose": [{"hint": 4, "after": "dig it"}])",
         "lose 1: \"after\" names no step of the route: \"dig it\""},
        {R"([{"do": "take", "targets": ["X"]}], "lose": [{"hint": 6, "steps": [{"do": "wait"}]}])",
         "lose 1: step 1: \"wait\" needs \"until.enemyPassed\""},
        {R"([{"do": "take", "targets": ["X"]}], "lose": [{"hint": 6, "steps": [{"do": "drop", "hide": 1}]}])",
         "lose 1: step 1: \"hide\" must be true or false"},
        {R"([{"do": "take", "targets": ["X"], "hide": false}])", "step 1: unknown field \"hide\""},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::filesystem::path file = dir.path() / "route.json";
        std::ofstream(file) << R"({"player": "FPSController", "steps": )" << c.steps << "}";
        GameRun r = RunGame("--headless --autoplay --frames 1 --route " + file.string() + " --data-dir " +
                        dir.path().string());
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find(file.string()), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    GameRun bad = RunGame("--headless --autoplay lose:9 --frames 1");
    EXPECT_EQ(bad.code, 2) << bad.out;
}

TEST(AutoplayEscape, FromAFreshDataFolder) {
    testing_support::TempDir data;
    GameRun r = Autoplay(data.path());
    const json& bot = r.report["autoplay"];
    // Today the bot gets off the hook, disguises the body, digs into the
    // storeroom, takes the wood file and the screwdriver, saws into the hall
    // and takes the shovel from its box; at the wall cage, on the enemy's way,
    // it finds no gap in the round to work in.
    CheckEscape(r, -1, 7, false);
    ASSERT_FALSE(Recorded(bot).empty());
    EXPECT_EQ(Recorded(bot)[0], "hookFree");
    EXPECT_EQ(r.report["prefs"]["hookFree"], 1) << "the checkpoint reached the store on disk";
}

struct Restart {
    const char* at;     // the last checkpoint the data folder holds
    std::size_t reach;  // how many of the later checkpoints the bot records today
    bool escapes;       // whether it reaches the win screen today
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
    CheckEscape(r, inRoute, c.reach, c.escapes);
}

// What each restart reaches in today's level: the bot keeps out of the
// enemy's sight, and gives up hidden where the round leaves it no gap (the
// wall cage and the soft floor behind it lie on the enemy's way).
INSTANTIATE_TEST_SUITE_P(EachCheckpoint, AutoplayRestart,
                         testing::Values(Restart{"hookFree", 6, false}, Restart{"coverBody", 6, false},
                                         Restart{"diggedWall", 4, false}, Restart{"getWoodFile", 3, false},
                                         Restart{"screwDriver", 2, false}, Restart{"sawedDoor", 1, false},
                                         Restart{"getShovel", 1, false}, Restart{"screwCage", 1, false},
                                         Restart{"digedFloor", 0, false}, Restart{"getKey1", 0, false},
                                         Restart{"doorOpened", 0, false}, Restart{"pickAxe", 0, false},
                                         Restart{"digedSafe", 0, false}, Restart{"getKey2", 0, false},
                                         Restart{"boltDroped", 0, false}),
                         [](const testing::TestParamInfo<Restart>& i) { return std::string(i.param.at); });

// The text a hint object of the lose screen shows, from the level file.
std::string HintText(int hint) {
    json scene = ReadJson(std::filesystem::path(UNHOOKED_CONTENT_DIR) / "scenes" / "GameScene.json");
    std::string name = "Hint" + std::to_string(hint);
    std::function<std::string(const json&, bool)> find = [&](const json& o, bool inLose) -> std::string {
        bool here = inLose || o.value("name", "") == "LoseScreen";
        if (here && o.value("name", "") == name) {
            for (const json& c : o.value("components", json::array())) {
                if (c.value("type", "") == "Text") {
                    return c.value("text", "");
                }
            }
        }
        for (const json& child : o.value("children", json::array())) {
            std::string t = find(child, here);
            if (!t.empty()) {
                return t;
            }
        }
        return "";
    };
    for (const json& o : scene["objects"]) {
        std::string t = find(o, false);
        if (!t.empty()) {
            return t;
        }
    }
    return "";
}

// How an object the route names looks after the restart.
struct Shown {
    const char* path;
    bool shown;
};

struct Lose {
    int hint;
    const char* from; // the last checkpoint of the data folder in the route's order (null: none, on the hook)
    const char* also; // one more checkpoint reached out of the route's order, or null
    int seed;         // where the dug dirt falls is random: a seed where the enemy's way shows it
    std::vector<Shown> world; // the world of the last checkpoint after the restart
};

void PrintTo(const Lose& c, std::ostream* os) {
    *os << "lose:" << c.hint << " from " << (c.from ? c.from : "the hook") << (c.also ? " and " : "")
        << (c.also ? c.also : "") << ", seed " << c.seed;
}

class AutoplayLose : public testing::TestWithParam<Lose> {};

TEST_P(AutoplayLose, IsCaughtForTheCauseAndRestartsAtTheLastCheckpoint) {
    const Lose& c = GetParam();
    std::vector<std::string> order = RouteOrder();
    std::vector<std::string> stored;
    if (c.from) {
        int inRoute = static_cast<int>(std::find(order.begin(), order.end(), c.from) - order.begin());
        stored.assign(order.begin(), order.begin() + inRoute + 1);
    }
    if (c.also) {
        stored.push_back(c.also);
    }
    testing_support::TempDir data;
    if (c.from) {
        WriteProgress(data.path(), stored);
    }
    GameRun r = Autoplay(data.path(), "lose:" + std::to_string(c.hint), c.seed);
    ASSERT_TRUE(r.report.is_object()) << r.out;
    const json& bot = r.report["autoplay"];
    EXPECT_EQ(r.code, 0) << bot.dump(2);
    EXPECT_EQ(bot["state"], "caught") << bot.dump(2);
    ASSERT_EQ(bot["catches"].size(), 1u) << bot.dump(2);
    EXPECT_EQ(bot["catches"][0]["hint"], c.hint);
    std::string text = bot["catches"][0]["text"];
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, HintText(c.hint)) << "the lose screen shows the hint's own text";

    // The restart: the same checkpoints, the world as they left it, the
    // player where a start from them puts him.
    ASSERT_EQ(bot["restarts"].size(), 1u) << bot.dump(2);
    const json& restart = bot["restarts"][0];
    std::vector<std::string> after = restart["checkpoints"];
    for (const std::string& k : stored) {
        EXPECT_NE(std::find(after.begin(), after.end(), k), after.end()) << k << " lost by the restart";
    }
    for (const Shown& w : c.world) {
        ASSERT_TRUE(restart["shown"].contains(w.path)) << w.path << " is not in the scene: " << restart.dump(2);
        EXPECT_EQ(restart["shown"][w.path], w.shown) << w.path << (w.shown ? " hidden" : " shown") << " after the restart";
    }
    bool free = std::find(after.begin(), after.end(), "hookFree") != after.end();
    EXPECT_EQ(restart["free"], free) << "on the hook exactly when the hook was not left before";
    if (!free) {
        return;
    }
    testing_support::TempDir fresh;
    WriteProgress(fresh.path(), after);
    GameRun start = RunGame("--headless --scene GameScene --frames 1 --report --data-dir " + fresh.path().string());
    ASSERT_TRUE(start.report.is_object()) << start.out;
    const json& p = start.report["player"]["position"];
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(restart["player"][i].get<double>(), p[i].get<double>(), 0.1) << "axis " << i;
    }
}

// Each cause, from the shortest start that leads to it: seen swinging on the
// hook; the empty hook seen once he swung free; seen through the cell with
// the spoon in hand; seen outside the cell; the dirt of a few strokes at the
// wall left lying; the bolts rattling in the passage under the hall floor;
// the pickaxe heard after he was seen, then the passage without bolts (the
// enemy follows him home). The longest, lose:6, plays about 80 s of game time.
INSTANTIATE_TEST_SUITE_P(
    EachCause, AutoplayLose,
    testing::Values(
        Lose{0, nullptr, nullptr, 7, {{"HangedPlayer", true}, {"Escape/Cell/BedBody", true}}},
        Lose{1, nullptr, nullptr, 7, {{"HangedPlayer", false}, {"Escape/Cell/BedBody", true}}},
        Lose{2, "coverBody", nullptr, 7, {{"Escape/Cell/BedBody", false}, {"Escape/Cell/Spoon", true}}},
        Lose{3, "sawedDoor", nullptr, 7, {{"Escape/Store/CageDoor", false}, {"Escape/Cell/DigWall", false}}},
        Lose{4, "coverBody", nullptr, 3, {{"Escape/Cell/DigWall", true}, {"Escape/Cell/Spoon", true}}},
        Lose{5, "digedFloor", nullptr, 7, {{"Escape/Hall/DigFloor", false}, {"Escape/Hall/WallCage", false}}},
        Lose{6, "pickAxe", "boltDroped", 7, {{"Escape/Exit/PickAxeGone", true}, {"Escape/Exit/AxeWall", true}}}),
    [](const testing::TestParamInfo<Lose>& i) { return "Hint" + std::to_string(i.param.hint); });

} // namespace
