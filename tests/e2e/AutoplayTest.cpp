// The escape bot (unhooked --autoplay): its route file, and the failure runs
// that get caught for a lose hint in the real GameScene. Each run is one
// process; every test checks all it needs of its one run. The long runs
// (the escape from a fresh data folder and from each checkpoint) are in
// tests/e2e_long.

#include "tests/support/AutoplayRuns.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>

namespace {

using nlohmann::json;
using testing_support::GameRun;
using testing_support::kCheckpoints;
using testing_support::ReadJson;
using testing_support::RouteOrder;
using testing_support::RunReport;
using testing_support::Autoplay;
using testing_support::WriteProgress;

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
        GameRun r = RunReport("--headless --autoplay --frames 1 --route " + file.string() + " --data-dir " +
                        dir.path().string());
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find(file.string()), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    GameRun bad = RunReport("--headless --autoplay lose:9 --frames 1");
    EXPECT_EQ(bad.code, 2) << bad.out;
}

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
    GameRun start = RunReport("--headless --scene GameScene --frames 1 --report --data-dir " + fresh.path().string());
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
