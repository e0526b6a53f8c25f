// The title screen as the player meets it: the real "Menu" scene wipes the
// stored progress, a press on Start (or Enter, Space, E) loads the game, the
// settings hold the sensitivity and the sound switch, and buttons click.

#include "tests/support/EngineFixture.h"
#include "tests/support/ScreenInput.h"

#include "flow/GameManager.h"

#include "platform/audio/Mixer.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::FindPath;
using testing_support::Press;
using testing_support::Tap;

namespace {

TEST(MenuScene, WipesProgressAndStartLoadsTheGame) {
    auto e = testing_support::MakeEngine();
    // Both values go into the store before the scene loads, because the wipe is expected to happen
    // during the load or the two frames after it.
    e->prefs().SetInt("diggedWall", 1);
    e->prefs().SetFloat("looksens", 7.0f);
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2);
    EXPECT_EQ(e->sceneName(), "Menu");
    EXPECT_FALSE(e->prefs().HasKey("diggedWall")) << "the menu starts a new escape";

    ASSERT_NE(e->FindWithTag("GameManager"), nullptr);
    SceneObject* title = FindPath(*e, "Canvas/Title");
    ASSERT_NE(title, nullptr);
    // activeInHierarchy also requires the Canvas above the title to be active, which activeSelf
    // would not show.
    EXPECT_TRUE(title->activeInHierarchy());

    Tap(*e, "Canvas/Start");
    SceneObject* loading = FindPath(*e, "Canvas/Loading");
    ASSERT_NE(loading, nullptr);
    // The overlay has to be checked before the next half second runs, since by the end of it
    // GameScene has replaced the menu.
    EXPECT_TRUE(loading->activeSelf()) << "Start shows the loading overlay";
    testing_support::RunSeconds(*e, 0.5f);
    EXPECT_EQ(e->sceneName(), "GameScene");
}

TEST(MenuScene, SettingsPanelOpensAndStoresTheSensitivity) {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2);
    SceneObject* settings = FindPath(*e, "Canvas/Settings");
    // The lookup has to find the panel while it is still inactive, so a null here means a wrong
    // path and not a closed panel.
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->activeSelf());
    Tap(*e, "Canvas/SettingsButton");
    EXPECT_TRUE(settings->activeSelf());
    Tap(*e, "Canvas/Settings/Back");
    EXPECT_FALSE(settings->activeSelf());
    // The test never writes this key or touches the sensitivity control, so the menu's own code
    // must have stored it.
    EXPECT_TRUE(e->prefs().HasKey("looksens"));
}

TEST(MenuScene, EscapeOnTheTitleScreenStopsNothing) {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2);
    Press(*e, Key::Escape);
    EXPECT_FLOAT_EQ(e->time().timeScale, 1.0f) << "the menu has no pause panel to show";
    EXPECT_FALSE(e->FindWithTag("GameManager")->GetComponent<game::GameManager>()->paused);
    // Start is pressed after Escape to show that the title screen still responds and the game
    // still loads.
    Tap(*e, "Canvas/Start");
    testing_support::RunSeconds(*e, 0.5f);
    EXPECT_EQ(e->sceneName(), "GameScene");
}

TEST(MenuScene, KeysPressTheMainButtonOfThePanelOnTop) {
    for (Key key : {Key::Enter, Key::Space, Key::E}) {
        const std::string name(KeyName(key));
        // Each key gets a new engine, because a pass ends in GameScene with looksens stored, and
        // the next pass needs a closed panel on the title screen.
        auto e = testing_support::MakeEngine();
        e->LoadSceneNow("Menu");
        testing_support::RunFrames(*e, 2);
        Tap(*e, "Canvas/SettingsButton");
        SceneObject* settings = FindPath(*e, "Canvas/Settings");
        ASSERT_TRUE(settings->activeSelf());
        // The settings panel covers Start: the key closes the settings only.
        Press(*e, key);
        EXPECT_FALSE(settings->activeSelf()) << name;
        EXPECT_TRUE(e->prefs().HasKey("looksens")) << name << ": the key went through SettingsOff";
        // This wait gives a wrongly started load time to show up. The second press gets the same
        // 0.3 seconds, and there the load must finish.
        testing_support::RunSeconds(*e, 0.3f);
        EXPECT_EQ(e->sceneName(), "Menu") << name;
        Press(*e, key);
        testing_support::RunSeconds(*e, 0.3f);
        EXPECT_EQ(e->sceneName(), "GameScene") << name << " on the title screen starts the game";
    }
}

TEST(MenuScene, SoundSwitchIsStoredAndHonouredAtTheNextStart) {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2);
    Mixer& mixer = e->Require<Mixer>();
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 1.0f) << "sound is on at a first launch";
    Tap(*e, "Canvas/SettingsButton");
    EXPECT_TRUE(FindPath(*e, "Canvas/Settings/Sound/On")->activeSelf());
    Tap(*e, "Canvas/Settings/Sound");
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 0.0f);
    // The default of -1 tells a stored 0 from a missing key, which a default of 0 would hide.
    EXPECT_EQ(e->prefs().GetInt("Sound", -1), 0);
    EXPECT_TRUE(FindPath(*e, "Canvas/Settings/Sound/Off")->activeSelf());
    EXPECT_FALSE(FindPath(*e, "Canvas/Settings/Sound/On")->activeSelf());

    // A later launch starts silent, before the settings are ever opened.
    auto next = testing_support::MakeEngine();
    // The setting is written directly and before the load, so this half does not depend on the
    // first engine's store.
    next->prefs().SetInt("Sound", 0);
    next->LoadSceneNow("Menu");
    testing_support::RunFrames(*next, 2);
    EXPECT_FLOAT_EQ(next->Require<Mixer>().masterVolume(), 0.0f);
    Tap(*next, "Canvas/SettingsButton");
    // The switch itself is not tapped here, so the panel has to show Off from the stored 0.
    EXPECT_TRUE(FindPath(*next, "Canvas/Settings/Sound/Off")->activeSelf());
}

TEST(MenuScene, ButtonsClick) {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2);
    Mixer& mixer = e->Require<Mixer>();
    // Voices are counted relative to this moment, so sounds already playing do not matter: with 1
    // before, the tap must give 2, and a second later 1 again.
    int before = mixer.voiceCount();
    Tap(*e, "Canvas/SettingsButton");
    EXPECT_EQ(mixer.voiceCount(), before + 1) << "the click sounds";
    testing_support::RunSeconds(*e, 1.0f);
    EXPECT_EQ(mixer.voiceCount(), before) << "and ends";
}

} // namespace
