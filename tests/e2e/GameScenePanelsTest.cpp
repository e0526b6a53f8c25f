// The panels of the real "GameScene" as a player meets them: the pause
// panel's Restart starts a fresh attempt, every panel's main button answers
// Enter, Space and E, the win screen leads back to the menu, the settings
// hold the sound switch, and buttons click.

#include "tests/support/EngineFixture.h"
#include "tests/support/ScreenInput.h"

#include "ads/AdsController.h"
#include "flow/GameManager.h"

#include "platform/audio/Mixer.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InterfaceSystem.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::FindPath;
using testing_support::Press;
using testing_support::Tap;

namespace {

/// The game scene with the player free of the hook, in desktop or phone mode.
std::unique_ptr<Engine> FreePlayer(bool desktop = true) {
    auto e = testing_support::MakeEngine();
    if (!desktop) {
        e->AddFieldOverride({"FirstPersonController", "PcControls", false});
    }
    e->prefs().SetInt("Intro", 1);
    e->prefs().SetInt("hookFree", 1);
    e->LoadSceneNow("GameScene");
    testing_support::RunFrames(*e, 2);
    return e;
}

game::GameManager& GameManagerOf(Engine& e) {
    return *e.FindWithTag("GameManager")->GetComponent<game::GameManager>();
}

bool Shown(Engine& e, const std::string& path) {
    SceneObject* o = FindPath(e, path);
    return o && o->activeInHierarchy();
}

/// What a finger on the centre of `path` would press: the element or one of its children.
bool Reachable(Engine& e, const std::string& path) {
    SceneObject* target = FindPath(e, path);
    if (!target || !target->activeInHierarchy()) {
        return false;
    }
    ScreenRect r = target->GetComponent<RectTransform>()->screenRect();
    Graphic* top = e.Require<InterfaceSystem>().HitTest((r.min + r.max) * 0.5f);
    for (Transform* t = top ? &top->object().transform() : nullptr; t; t = t->parent()) {
        if (&t->object() == target) {
            return true;
        }
    }
    return false;
}

TEST(GameScenePanels, RestartFromThePausePanelStartsAFreshAttempt) {
    for (bool desktop : {true, false}) {
        const char* mode = desktop ? "desktop" : "phone";
        auto e = FreePlayer(desktop);
        game::GameManager* before = &GameManagerOf(*e);
        // Counted, not told by the manager's address: a fresh one may take the old one's memory.
        int loads = 0;
        e->AddSceneLoadedListener([&loads](Engine&) { ++loads; });
        Tap(*e, "Canvas/PauseButton");
        ASSERT_TRUE(before->paused) << mode;
        EXPECT_TRUE(Reachable(*e, "Canvas/Pause/Resume")) << mode;
        Tap(*e, "Canvas/Pause/Restart");
        EXPECT_TRUE(Shown(*e, "Canvas/Loading")) << mode;
        testing_support::RunSeconds(*e, 0.3f);

        ASSERT_EQ(loads, 1) << mode << ": the scene was loaded again";
        EXPECT_FALSE(GameManagerOf(*e).paused) << mode;
        EXPECT_FALSE(Shown(*e, "Canvas/Loading")) << mode;
        EXPECT_FALSE(Shown(*e, "Canvas/Pause")) << mode;
        // The load asks for an ad; none is ready this soon, so its panel pauses
        // the game until the player closes it. Then the attempt runs.
        SceneObject* notLoaded = game::AdsController::This->go_PanelAdsNotLoaded;
        ASSERT_TRUE(notLoaded->activeSelf()) << mode;
        Tap(*e, notLoaded->path() + "/Close");
        EXPECT_FLOAT_EQ(e->time().timeScale, 1.0f) << mode;
        double t = e->time().time;
        testing_support::RunSeconds(*e, 0.5f);
        EXPECT_GT(e->time().time, t + 0.4) << mode << ": game time runs";
    }
}

TEST(GameScenePanels, EnterSpaceAndEPressThePanelOnTop) {
    auto e = FreePlayer();
    Press(*e, Key::Escape);
    ASSERT_TRUE(GameManagerOf(*e).paused);
    Press(*e, Key::Enter);
    EXPECT_FALSE(GameManagerOf(*e).paused) << "Enter resumes";
    EXPECT_FLOAT_EQ(e->time().timeScale, 1.0f);

    Press(*e, Key::Escape);
    Tap(*e, "Canvas/Pause/SettingsButton");
    ASSERT_TRUE(Shown(*e, "Canvas/Settings"));
    Press(*e, Key::Space);
    EXPECT_FALSE(Shown(*e, "Canvas/Settings")) << "Space closes the settings on top";
    EXPECT_TRUE(GameManagerOf(*e).paused) << "and only the settings";
    EXPECT_TRUE(e->prefs().HasKey("looksens")) << "through SettingsOff";
    Press(*e, Key::E);
    EXPECT_FALSE(GameManagerOf(*e).paused) << "E resumes";

    // The key that resumes is the panel's, not the game's: Space does not jump.
    testing_support::RunSeconds(*e, 0.5f); // standing on the floor
    Press(*e, Key::Escape);
    float standing = FindPath(*e, "PlayerRoot/Player/FPSController")->transform().position().y;
    Press(*e, Key::Space);
    EXPECT_FALSE(GameManagerOf(*e).paused) << "Space resumes";
    testing_support::RunSeconds(*e, 0.3f);
    EXPECT_LT(FindPath(*e, "PlayerRoot/Player/FPSController")->transform().position().y, standing + 0.05f)
        << "and the player did not jump";

    // While no panel is up the keys are the game's alone.
    Press(*e, Key::Enter);
    EXPECT_FALSE(GameManagerOf(*e).paused);
    EXPECT_FALSE(Shown(*e, "Canvas/Pause"));
}

TEST(GameScenePanels, TheWinScreenLeadsBackToTheMenu) {
    for (bool byKey : {true, false}) {
        auto e = FreePlayer();
        SceneObject* trigger = FindPath(*e, "Escape/Exit/ExitTrigger");
        FindPath(*e, "PlayerRoot/Player/FPSController")->transform().SetPosition(trigger->transform().position());
        testing_support::RunFrames(*e, 3);
        ASSERT_TRUE(Shown(*e, "WinCanvas/WinScreen"));
        ASSERT_TRUE(Reachable(*e, "WinCanvas/WinScreen/Menu"));
        // Paused on the win screen, the pause panel comes on top of it.
        Press(*e, Key::Escape);
        EXPECT_TRUE(Reachable(*e, "Canvas/Pause/Menu")) << "the win screen covers no panel";
        Press(*e, Key::Escape);
        if (byKey) {
            Press(*e, Key::Enter);
        } else {
            Tap(*e, "WinCanvas/WinScreen/Menu");
        }
        e->RunFrame(0.02f);
        EXPECT_EQ(e->sceneName(), "Menu");
    }
}

TEST(GameScenePanels, TheLoseScreensRestartAnswersAKey) {
    auto e = FreePlayer();
    int loads = 0;
    e->AddSceneLoadedListener([&loads](Engine&) { ++loads; });
    FindPath(*e, "LoseCanvas/LoseScreen")->SetActive(true);
    Press(*e, Key::Enter);
    EXPECT_TRUE(Shown(*e, "Canvas/Loading"));
    testing_support::RunSeconds(*e, 0.3f);
    EXPECT_EQ(loads, 1) << "the restart loaded the scene again";
}

TEST(GameScenePanels, SoundSwitchInTheGamesSettingsIsHonouredAtTheNextStart) {
    auto e = FreePlayer();
    Mixer& mixer = e->Require<Mixer>();
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 1.0f);
    Press(*e, Key::Escape);
    Tap(*e, "Canvas/Pause/SettingsButton");
    int voices = mixer.voiceCount();
    Tap(*e, "Canvas/Settings/Sound");
    EXPECT_GT(mixer.voiceCount(), voices) << "the button clicks";
    EXPECT_FLOAT_EQ(mixer.masterVolume(), 0.0f);
    EXPECT_EQ(e->prefs().GetInt("Sound", -1), 0);
    EXPECT_TRUE(Shown(*e, "Canvas/Settings/Sound/Off"));

    auto next = testing_support::MakeEngine();
    next->prefs().SetInt("Sound", 0);
    next->LoadSceneNow("GameScene");
    testing_support::RunFrames(*next, 2);
    EXPECT_FLOAT_EQ(next->Require<Mixer>().masterVolume(), 0.0f) << "silent from the first frame";
    Press(*next, Key::Escape);
    Tap(*next, "Canvas/Pause/SettingsButton");
    Tap(*next, "Canvas/Settings/Sound");
    EXPECT_FLOAT_EQ(next->Require<Mixer>().masterVolume(), 1.0f);
    EXPECT_EQ(next->prefs().GetInt("Sound", -1), 1);
}

} // namespace
