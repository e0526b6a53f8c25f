// The title screen's demo ("Watch the escape") through the real scenes: the
// bot plays GameScene on a store of its own, Escape brings the menu back,
// and the player's own store comes out of it as it went in.

#include "app/AppOptions.h"
#include "app/Demo.h"

#include "tests/support/AutoplayRuns.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScreenInput.h"

#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;
using testing_support::FindPath;
using testing_support::Tap;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Frames as the game's runners drive them: the demo's bot before each frame.
bool PlayUntil(Engine& e, app::Demo& demo, float seconds, const std::function<bool()>& done) {
    for (float t = 0.0f; t < seconds; t += kFrame) {
        if (done()) {
            return true;
        }
        demo.Feed(kFrame);
        e.RunFrame(kFrame);
    }
    return done();
}

TEST(MenuDemo, TheBotPlaysOnItsOwnStoreAndEscapeBringsBackTheMenuAndThePlayersStore) {
    auto e = testing_support::MakeEngine();
    PreferenceStore& player = e->prefs();
    player.SetFloat("looksens", 7.0f);
    player.SetString("settings.difficulty", "hard");
    player.SetString("settings.keys.Use", "F");
    player.SetInt("Sound", 0);
    app::Demo* demo = app::Demo::Offer(*e, app::AppOptions{});
    ASSERT_NE(demo, nullptr) << "the content's route offers the demo";
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2, kFrame);
    ASSERT_TRUE(FindPath(*e, "Canvas/Demo")->activeInHierarchy());

    Tap(*e, "Canvas/Demo", kFrame);
    EXPECT_TRUE(FindPath(*e, "Canvas/Loading")->activeSelf()) << "the demo shows the loading overlay first";
    ASSERT_TRUE(PlayUntil(*e, *demo, 1.0f, [&] { return demo->playing(); }));
    EXPECT_EQ(e->sceneName(), "GameScene");
    PreferenceStore& own = e->prefs();
    EXPECT_NE(&own, &player) << "the demo plays on a store of its own";
    EXPECT_EQ(own.GetInt("Sound", 1), 0) << "a muted player watches a muted demo";
    EXPECT_FALSE(own.HasKey("settings.difficulty")) << "the bot plays the enemy it knows";
    EXPECT_FALSE(own.HasKey("settings.keys.Use")) << "the bot's E must be the use key";

    // The bot frees itself from the hook as a player does, and that is stored where the demo plays.
    ASSERT_TRUE(PlayUntil(*e, *demo, 60.0f, [&] { return e->prefs().GetInt("hookFree") == 1; }))
        << "the demo's bot never got off the hook";
    ASSERT_NE(demo->bot(), nullptr);
    EXPECT_FALSE(demo->bot()->finished()) << demo->bot()->outcome().ToJson().dump();

    // The watcher's Escape leaves the demo.
    demo->WindowInput().KeyDown(Key::Escape);
    ASSERT_TRUE(PlayUntil(*e, *demo, 1.0f, [&] { return e->sceneName() == "Menu"; }));
    EXPECT_FALSE(demo->playing());
    EXPECT_EQ(&e->prefs(), &player) << "the player's store is back";
    EXPECT_FALSE(player.HasKey("hookFree")) << "the demo's progress is not the player's";
    EXPECT_FLOAT_EQ(player.GetFloat("looksens"), 7.0f);
    EXPECT_EQ(player.GetString("settings.difficulty"), "hard");
    EXPECT_EQ(player.GetString("settings.keys.Use"), "F");
    EXPECT_TRUE(FindPath(*e, "Canvas/Demo")->activeInHierarchy()) << "the demo can be watched again";
}

TEST(MenuDemo, WithoutAnApplicationToPlayItTheTitleScreenHidesTheButton) {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2);
    SceneObject* button = FindPath(*e, "Canvas/Demo");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->activeInHierarchy());
}

// The executable: the arrows and Enter reach the button as on every panel, the
// bot plays, and the data folder holds none of it afterwards, Escape or not.
TEST(MenuDemo, TheGameOffersTheDemoByKeyboardAndKeepsItOutOfTheDataFolder) {
    testing_support::TempDir dir;
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape during the demo" : "the game closed during the demo");
        std::filesystem::path data = dir.path() / (escape ? "escape" : "closed");
        std::filesystem::create_directories(data);
        std::ofstream(data / "prefs.json") << R"({"version": 1, "values": {"looksens": {"float": 7.0}}})";
        std::filesystem::path script = data / "watch.txt";
        // The first arrow focuses Start; four more lead down to the demo.
        std::ofstream(script) << "wait 5\n"
                              << "tap Down\nwait 2\ntap Down\nwait 2\ntap Down\nwait 2\ntap Down\nwait 2\n"
                              << "tap Down\nwait 2\ntap Enter\nwait 40s\n"
                              << (escape ? "tap Escape\n" : "");
        testing_support::GameRun r =
            testing_support::RunReport("--headless --scene Menu --seconds 42 --report --input " +
                                       script.string() + " --data-dir " + data.string());
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.report["scene"], escape ? "Menu" : "GameScene");
        const nlohmann::json& bot = r.report["autoplay"];
        ASSERT_TRUE(bot.is_object()) << r.out;
        ASSERT_FALSE(bot["checkpoints"].empty()) << "the demo's bot got off the hook";
        EXPECT_EQ(bot["checkpoints"][0]["key"], "hookFree");
        nlohmann::json stored = testing_support::ReadJson(data / "prefs.json");
        EXPECT_FALSE(stored["values"].contains("hookFree")) << stored.dump();
        EXPECT_EQ(stored["values"]["looksens"]["float"], 7.0) << stored.dump();
    }
}

} // namespace
