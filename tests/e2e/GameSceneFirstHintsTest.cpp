// The first-time hints of the real "GameScene" as a new player meets them:
// how to swing at the hanging start and how to use and put down the first
// tool, each shown once and then never again (a restart from the pause panel,
// a new launch on the same data folder), naming the keys the player has bound,
// and shown again after the settings' reset of the keys.

#include "tests/e2e/LevelPlay.h"
#include "tests/support/ScreenInput.h"

#include "flow/FirstHints.h"
#include "flow/SettingsKeeper.h"
#include "player/FirstPersonController.h"

#include "platform/input/ActionMap.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Graphic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace platform;
using level_play::kDt;
using testing_support::FindPath;
using testing_support::Press;

namespace {

const char* const kSwing = "Canvas/SwingHint";
const char* const kSwingTouch = "Canvas/SwingHintTouch";
const char* const kTool = "Canvas/ToolHint";

/// Keys bound before a launch, as the settings store them ("settings.keys.Use": "F").
using StoredKeys = std::map<std::string, std::string>;

/// One launch of the game on a data folder (or on the store in memory, past
/// the intro, with these keys stored before the scene loads).
struct Launch {
    std::unique_ptr<Engine> e;

    explicit Launch(const std::filesystem::path& data, bool desktop = true)
        : Launch(data, {}, desktop, false) {}
    explicit Launch(const StoredKeys& keys, bool desktop = true) : Launch({}, keys, desktop, true) {}

    Launch(const std::filesystem::path& data, const StoredKeys& keys, bool desktop, bool introSeen) {
        EngineOptions o = testing_support::TestOptions();
        if (!data.empty()) {
            o.prefs = std::make_unique<FilePreferenceStore>(data);
        }
        e = std::make_unique<Engine>(std::move(o));
        if (introSeen) {
            e->prefs().SetInt("Intro", 1);
        }
        for (const auto& [key, value] : keys) {
            e->prefs().SetString(key, value);
        }
        e->LoadSceneNow("GameScene");
        // What --controls sets: the flag every behaviour reads at its start.
        Obj("PlayerRoot/Player/FPSController").GetComponent<game::FirstPersonController>()->PcControls =
            desktop;
        e->RunFrame(kDt);
    }
    SceneObject& Obj(const std::string& path) const {
        SceneObject* o = FindPath(*e, path);
        if (!o) {
            throw std::runtime_error("no object " + path);
        }
        return *o;
    }
    bool Shown(const char* path) const { return Obj(path).activeInHierarchy(); }
    std::string Says(const char* path) const { return Obj(path).GetComponent<Text>()->text; }
    bool Hanging() const { return Obj("HangedPlayer").activeInHierarchy(); }
    bool RunUntil(float seconds, const std::function<bool()>& done) {
        return testing_support::RunUntil(*e, seconds, done, kDt);
    }
    /// Restart from the pause panel, past the ad that comes first.
    void Restart() {
        Press(*e, Key::Escape);
        testing_support::Tap(*e, "Canvas/Pause/Restart");
        testing_support::RunFrames(*e, 10, kDt);
        for (const char* b : {"AdsController/PanelPause/Continue", "AdsController/PanelAdsNotLoaded/Close"}) {
            if (SceneObject* o = FindPath(*e, b); o && o->activeInHierarchy()) {
                testing_support::Tap(*e, b);
            }
        }
        testing_support::RunFrames(*e, 2, kDt);
    }
};

TEST(GameSceneFirstHints, TheSwingHintShowsAtTheFirstHangingStartOnlyUntilTheKeysAreReset) {
    testing_support::TempDir data;
    {
        SCOPED_TRACE("a fresh data folder: the intro, then the hook");
        Launch g(data.path());
        bool duringIntro = false;
        ASSERT_TRUE(g.RunUntil(60.0f, [&] {
            duringIntro = duringIntro || (!g.Hanging() && g.Shown(kSwing));
            return g.Hanging();
        })) << "the intro never ended";
        g.e->RunFrame(kDt);
        EXPECT_FALSE(duringIntro) << "nothing to swing yet";
        EXPECT_TRUE(g.Shown(kSwing));
        EXPECT_EQ(g.Says(kSwing), "W and S to swing to the hook holder");
        EXPECT_FALSE(g.Shown(kSwingTouch));

        g.Restart();
        ASSERT_TRUE(g.Hanging()) << "the restart starts on the hook again";
        testing_support::RunSeconds(*g.e, 1.0f, kDt);
        EXPECT_FALSE(g.Shown(kSwing)) << "after a restart";
    }
    {
        SCOPED_TRACE("the next launch");
        Launch g(data.path());
        testing_support::RunSeconds(*g.e, 1.0f, kDt);
        ASSERT_TRUE(g.Hanging());
        EXPECT_FALSE(g.Shown(kSwing));

        // The settings' reset of the keys: the hints teach them again.
        Press(*g.e, Key::Escape);
        testing_support::Tap(*g.e, "Canvas/Pause/SettingsButton");
        testing_support::Tap(*g.e, "Canvas/Settings/ResetKeys");
        Press(*g.e, Key::Escape);
        Press(*g.e, Key::Escape);
        g.Restart();
        EXPECT_TRUE(g.Shown(kSwing)) << "after the reset";
    }
    {
        SCOPED_TRACE("and after that, not again");
        Launch g(data.path());
        testing_support::RunSeconds(*g.e, 1.0f, kDt);
        EXPECT_FALSE(g.Shown(kSwing));
    }
}

TEST(GameSceneFirstHints, TheSwingHintGoesOnceThePlayerSwingsAndSaysTheTouchControlsOnAPhone) {
    {
        Launch g(StoredKeys{});
        ASSERT_TRUE(g.Shown(kSwing));
        // Pumping the swing as the hint says sends it away, on the hook still or freed.
        bool gone = false;
        for (int i = 0; i < 30 && !gone; ++i) {
            Key key = i % 2 ? Key::W : Key::S;
            g.e->input().KeyDown(key);
            gone = g.RunUntil(0.5f, [&] { return !g.Shown(kSwing); });
            g.e->input().KeyUp(key);
        }
        EXPECT_TRUE(gone) << "still there after 15 s of swinging";
    }
    {
        Launch g(StoredKeys{}, false);
        EXPECT_FALSE(g.Shown(kSwing));
        ASSERT_TRUE(g.Shown(kSwingTouch));
        EXPECT_NE(g.Says(kSwingTouch).find("Drag up and down"), std::string::npos) << g.Says(kSwingTouch);
        EXPECT_EQ(g.e->prefs().GetInt(game::FirstHints::kSwingShown, 0), 1);
    }
}

TEST(GameSceneFirstHints, TheHintsNameTheKeysThePlayerHasBound) {
    struct Case {
        const char* what;
        StoredKeys keys;
        const char* says;
    };
    const Case cases[] = {
        {"main keys rebound",
         {{"settings.keys.Forward", "I Up"}, {"settings.keys.Back", "K Down"}},
         "I and K to swing to the hook holder"},
        {"only the alternates bound",
         {{"settings.keys.Forward", "- Up"}, {"settings.keys.Back", "- Down"}},
         "Up and Down to swing to the hook holder"},
        {"a mouse button and a shift key",
         {{"settings.keys.Forward", "MouseLeft"}, {"settings.keys.Back", "RightShift"}},
         "Left mouse button and Right Shift to swing to the hook holder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch g(c.keys);
        ASSERT_TRUE(g.Shown(kSwing));
        EXPECT_EQ(g.Says(kSwing), c.says);
    }
    // Bound anew while the hint shows (on the pause menu's settings): it says the new key.
    Launch g(StoredKeys{});
    game::SettingsKeeper::Change(
        *g.e, [](game::GameSettings& s) { s.keys.Bind(Action::Forward, 0, InputBinding::Of(Key::T)); });
    g.e->RunFrame(kDt);
    EXPECT_EQ(g.Says(kSwing), "T and S to swing to the hook holder");
}

TEST(GameSceneFirstHints, TheToolHintShowsWithTheFirstToolOnly) {
    level_play::Level c; // past the hook: no swing hint
    EXPECT_FALSE(c.Obj(kSwing).activeSelf());
    EXPECT_FALSE(c.Obj(kTool).activeSelf());
    SceneObject& spoon = c.Obj("Escape/Cell/Spoon");
    c.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
    c.Tap(Key::E);
    ASSERT_EQ(c.inventory().Spoon, 1);
    ASSERT_TRUE(c.Obj(kTool).activeInHierarchy()) << "the first tool in hand";
    EXPECT_EQ(c.Obj(kTool).GetComponent<Text>()->text, "E to use it, G to put it down");
    c.Tap(Key::G);
    ASSERT_EQ(c.inventory().Spoon, 0);
    EXPECT_FALSE(c.Obj(kTool).activeSelf()) << "put down as it says: the hint goes";

    // Taken again, and the next tool: no hint.
    c.Seconds(1.0f);
    c.StandAndLookAt(-5.9f, -1.2f, spoon.transform().position());
    c.Tap(Key::E);
    ASSERT_EQ(c.inventory().Spoon, 1);
    EXPECT_FALSE(c.Obj(kTool).activeSelf());
    c.Tap(Key::G);
    c.inventory().Spoon = 0;
    c.StandAndLook(2.4f, -3.0f, "Escape/Store/WoodFile");
    c.Tap(Key::E);
    ASSERT_EQ(c.inventory().WoodFile, 1);
    EXPECT_FALSE(c.Obj(kTool).activeSelf()) << "only the first tool";
}

TEST(GameSceneFirstHints, TheToolHintNamesTheBoundKeysAndGoesByItselfWhileTheToolIsKept) {
    level_play::Level c;
    game::SettingsKeeper::Change(*c.e, [](game::GameSettings& s) {
        s.keys.Bind(Action::Use, 0, InputBinding::Of(Key::F));
        s.keys.Bind(Action::Put, 0, InputBinding::Of(Key::H));
    });
    c.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
    c.Tap(Key::F);
    ASSERT_EQ(c.inventory().Spoon, 1);
    ASSERT_TRUE(c.Obj(kTool).activeInHierarchy());
    EXPECT_EQ(c.Obj(kTool).GetComponent<Text>()->text, "F to use it, H to put it down");
    c.Seconds(6.0f);
    EXPECT_TRUE(c.Obj(kTool).activeSelf()) << "long enough to read";
    c.Seconds(3.0f);
    EXPECT_FALSE(c.Obj(kTool).activeSelf()) << "but not for ever";
    EXPECT_EQ(c.inventory().Spoon, 1);
}

} // namespace
