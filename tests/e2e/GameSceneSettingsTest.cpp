// The settings as a player meets them in the real scenes: a key bound on the
// settings panel takes the action over at once and is still bound after a
// restart and a trip through the title screen; a volume slider reaches the
// mixer; the window losing focus pauses the game; the title screen is
// driven by the keyboard alone, from the title through the settings and
// back to Start.

#include "tests/e2e/LevelPlay.h"
#include "tests/support/ScreenInput.h"

#include "flow/GameManager.h"
#include "flow/GameSettings.h"
#include "player/FirstPersonController.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Screen.h"
#include "platform/input/ActionMap.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InterfaceSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

using namespace platform;
using level_play::kDt;
using testing_support::FindPath;
using testing_support::Press;

namespace {

game::GameManager& Manager(Engine& e) {
    return *e.FindWithTag("GameManager")->GetComponent<game::GameManager>();
}

std::string Label(Engine& e, const std::string& path) {
    return FindPath(e, path)->GetComponent<Text>()->text;
}

/// Every load after the first shows an ad first; the player goes on past it.
void DismissAds(Engine& e) {
    for (const char* button : {"AdsController/PanelPause/Continue", "AdsController/PanelAdsNotLoaded/Close"}) {
        if (SceneObject* b = FindPath(e, button); b && b->activeInHierarchy()) {
            testing_support::Tap(e, button);
        }
    }
}

/// The button or slider the menus' keys have focused, by its object's path.
std::string Focused(Engine& e) {
    const Component* c = e.Require<InterfaceSystem>().keys().focused();
    for (SceneObject* o : e.AllObjects()) {
        for (const auto& own : o->components()) {
            if (own.get() == c) {
                return o->path();
            }
        }
    }
    return "";
}

TEST(GameSceneSettings, AKeyBoundOnThePanelUsesAtOnceAndAfterARestart) {
    level_play::Level c;
    // Pause, open the settings and bind "use" to F.
    Press(*c.e, Key::Escape);
    ASSERT_TRUE(Manager(*c.e).paused);
    testing_support::Tap(*c.e, "Canvas/Pause/SettingsButton");
    testing_support::Tap(*c.e, "Canvas/Settings/Keys/Use/Main");
    EXPECT_EQ(Label(*c.e, "Canvas/Settings/Keys/Use/Main/Label"), "...") << "the row waits for a key";
    EXPECT_TRUE(FindPath(*c.e, "Canvas/Settings/KeyHint")->activeInHierarchy());
    Press(*c.e, Key::F);
    EXPECT_EQ(Label(*c.e, "Canvas/Settings/Keys/Use/Main/Label"), "F");
    EXPECT_EQ(c.e->prefs().GetString("settings.keys.Use"), "F");
    Press(*c.e, Key::Escape); // the panel's back button
    EXPECT_FALSE(FindPath(*c.e, "Canvas/Settings")->activeSelf());
    Press(*c.e, Key::Escape); // resume
    ASSERT_FALSE(Manager(*c.e).paused);

    // E no longer takes the spoon; F does, and the hint under the spoon says so.
    c.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
    EXPECT_TRUE(FindPath(*c.e, "GameManager/HintE")->activeInHierarchy());
    EXPECT_EQ(Label(*c.e, "GameManager/HintE"), "F - use");
    c.Hold(Key::E, 0.1f);
    EXPECT_EQ(c.inventory().Spoon, 0) << "E is free now";
    c.Hold(Key::F, 0.1f);
    EXPECT_EQ(c.inventory().Spoon, 1) << "F uses";

    // Restarted from the pause panel, the spoon lies under the bed again and F still takes it.
    Press(*c.e, Key::Escape);
    testing_support::Tap(*c.e, "Canvas/Pause/Restart");
    testing_support::RunFrames(*c.e, 10, kDt);
    ASSERT_EQ(c.inventory().Spoon, 0) << "a fresh attempt";
    c.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
    EXPECT_EQ(Label(*c.e, "GameManager/HintE"), "F - use") << "from the first frame it shows";
    c.Hold(Key::F, 0.1f);
    EXPECT_EQ(c.inventory().Spoon, 1) << "F still uses after the restart";

    // The title screen wipes the progress, not the keys.
    c.e->LoadSceneNow("Menu");
    testing_support::RunFrames(*c.e, 2, kDt);
    DismissAds(*c.e);
    EXPECT_EQ(c.e->input().actions().SlotsText(Action::Use), "F");
    testing_support::Tap(*c.e, "Canvas/SettingsButton");
    EXPECT_EQ(Label(*c.e, "Canvas/Settings/Keys/Use/Main/Label"), "F") << "shown on the title's settings too";

    // Reset to the defaults: E again.
    testing_support::Tap(*c.e, "Canvas/Settings/ResetKeys");
    EXPECT_EQ(c.e->input().actions().SlotsText(Action::Use), "E");
    EXPECT_EQ(c.e->prefs().GetString("settings.keys.Use"), "E");
}

TEST(GameSceneSettings, AMouseButtonCanBeBoundAndEscapeKeepsTheOldKey) {
    level_play::Level c;
    Press(*c.e, Key::Escape);
    testing_support::Tap(*c.e, "Canvas/Pause/SettingsButton");
    testing_support::Tap(*c.e, "Canvas/Settings/Keys/Put/Alternate");
    c.e->input().MouseButtonDown(MouseButton::Right);
    c.e->RunFrame(kDt);
    c.e->input().MouseButtonUp(MouseButton::Right);
    c.e->RunFrame(kDt);
    EXPECT_EQ(c.e->prefs().GetString("settings.keys.Put"), "G MouseRight");
    EXPECT_EQ(Label(*c.e, "Canvas/Settings/Keys/Put/Alternate/Label"), "Right mouse button");

    testing_support::Tap(*c.e, "Canvas/Settings/Keys/Jump/Main");
    Press(*c.e, Key::Escape);
    EXPECT_EQ(c.e->input().actions().SlotsText(Action::Jump), "Space") << "Escape cancels the capture";
    EXPECT_TRUE(FindPath(*c.e, "Canvas/Settings")->activeSelf()) << "and only the capture";
}

TEST(GameSceneSettings, AVolumeSliderReachesTheMixer) {
    level_play::Level c;
    Press(*c.e, Key::Escape);
    testing_support::Tap(*c.e, "Canvas/Pause/SettingsButton");
    // A finger at a quarter of the ambience slider.
    SceneObject* slider = FindPath(*c.e, "Canvas/Settings/AmbienceVolume");
    ScreenRect r = slider->GetComponent<RectTransform>()->screenRect();
    Vec2 at(r.min.x + (r.max.x - r.min.x) * 0.25f, (r.min.y + r.max.y) * 0.5f);
    c.e->input().PointerDown(1, at);
    c.e->RunFrame(kDt);
    c.e->input().PointerUp(1, at);
    c.e->RunFrame(kDt);
    AudioListener& listener = c.e->Require<AudioListener>();
    EXPECT_NEAR(listener.volume(VolumeGroup::Ambience), 0.25f, 0.02f);
    EXPECT_FLOAT_EQ(listener.volume(VolumeGroup::Effects), 1.0f);
    EXPECT_FLOAT_EQ(listener.masterVolume(), 1.0f) << "the sound switch's own";
    EXPECT_NEAR(c.e->prefs().GetFloat("settings.ambienceVolume"), 0.25f, 0.02f);

    // The next start applies the stored volumes before anything plays.
    c.e->prefs().SetFloat("settings.masterVolume", 0.5f);
    c.e->LoadSceneNow("GameScene");
    c.e->RunFrame(kDt);
    EXPECT_FLOAT_EQ(listener.volume(VolumeGroup::Effects), 0.5f) << "the master volume under both groups";
    EXPECT_NEAR(listener.volume(VolumeGroup::Ambience), 0.125f, 0.01f);
    EXPECT_EQ(c.Obj("HallSounds/HumWest").GetComponent<AudioSource>()->group, VolumeGroup::Ambience)
        << "the halls' hum follows the ambience volume";

    // The sound switch still mutes everything, whatever the volumes.
    DismissAds(*c.e);
    Press(*c.e, Key::Escape);
    testing_support::Tap(*c.e, "Canvas/Pause/SettingsButton");
    testing_support::Tap(*c.e, "Canvas/Settings/Sound");
    EXPECT_FLOAT_EQ(listener.masterVolume(), 0.0f);
    EXPECT_FLOAT_EQ(listener.volume(VolumeGroup::Effects), 0.5f);
}

TEST(GameSceneSettings, TheFieldOfViewAndTheInvertedLookReachThePlayerAtOnceAndAtTheNextStart) {
    level_play::Level c;
    Press(*c.e, Key::Escape);
    testing_support::Tap(*c.e, "Canvas/Pause/SettingsButton");
    // A finger at the right end of the field of view: 100 degrees.
    ScreenRect r = FindPath(*c.e, "Canvas/Settings/FieldOfView")->GetComponent<RectTransform>()->screenRect();
    Vec2 at(r.max.x - 1.0f, (r.min.y + r.max.y) * 0.5f);
    c.e->input().PointerDown(1, at);
    c.e->RunFrame(kDt);
    c.e->input().PointerUp(1, at);
    c.e->RunFrame(kDt);
    testing_support::Tap(*c.e, "Canvas/Settings/InvertLook");
    EXPECT_EQ(Label(*c.e, "Canvas/Settings/InvertLook/Label"), "Invert look: On");
    EXPECT_EQ(Label(*c.e, "Canvas/Settings/FieldOfViewValue"), "100");
    Camera* view = MainCamera(*c.e);
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->fieldOfView, 100.0f, 0.5f) << "at once";

    // Back in play, the mouse moved up tilts the view down.
    Press(*c.e, Key::Escape);
    Press(*c.e, Key::Escape);
    ASSERT_FALSE(Manager(*c.e).paused);
    Transform& eyes = view->transform();
    float before = eyes.forward().y;
    c.e->input().MouseMotion(Vec2(0.0f, 40.0f));
    c.e->RunFrame(kDt);
    EXPECT_LT(eyes.forward().y, before - 0.01f) << "inverted";

    // The next start: the cameras and the player's running kick start from 100.
    c.e->LoadSceneNow("GameScene");
    c.e->RunFrame(kDt);
    EXPECT_NEAR(MainCamera(*c.e)->fieldOfView, 100.0f, 0.5f);
    EXPECT_TRUE(c.player().GetComponent<game::FirstPersonController>()->m_MouseLook.invertY);
    EXPECT_NEAR(c.player().GetComponent<game::FirstPersonController>()->m_FovKick.restFieldOfView(), 100.0f, 0.5f);
}

TEST(GameSceneSettings, TheRenderScaleStepsThroughItsChoicesAndReachesTheScreenAtOnceAndAtTheNextStart) {
    level_play::Level c;
    Press(*c.e, Key::Escape);
    testing_support::Tap(*c.e, "Canvas/Pause/SettingsButton");
    const std::string button = "Canvas/Settings/RenderScale";
    EXPECT_EQ(Label(*c.e, button + "/Label"), "Render scale: Auto");
    Screen& screen = c.e->Require<Screen>();
    EXPECT_FALSE(screen.renderScale) << "the renderer's own until the player chooses";
    struct Step {
        const char* label;
        std::optional<float> scale;
    };
    const Step steps[] = {{"Render scale: 25%", 0.25f},         {"Render scale: 50%", 0.5f},
                          {"Render scale: 75%", 0.75f},         {"Render scale: 100%", 1.0f},
                          {"Render scale: Auto", std::nullopt}, {"Render scale: 25%", 0.25f},
                          {"Render scale: 50%", 0.5f}};
    for (const Step& step : steps) {
        testing_support::Tap(*c.e, button);
        EXPECT_EQ(Label(*c.e, button + "/Label"), step.label);
        EXPECT_EQ(screen.renderScale, step.scale) << step.label << ": at once";
        EXPECT_EQ(c.e->prefs().HasKey(game::GameSettings::kRenderScale), step.scale.has_value())
            << step.label;
    }
    c.e->LoadSceneNow("GameScene");
    c.e->RunFrame(kDt);
    EXPECT_EQ(c.e->Require<Screen>().renderScale, 0.5f) << "the next start";
}

TEST(GameSceneSettings, LosingTheWindowsFocusPausesTheGame) {
    level_play::Level c;
    c.e->input().KeyDown(Key::W);
    c.e->RunFrame(kDt);
    c.e->input().FocusLost();
    c.e->RunFrame(kDt);
    EXPECT_TRUE(Manager(*c.e).paused);
    EXPECT_TRUE(FindPath(*c.e, "Canvas/Pause")->activeInHierarchy());
    EXPECT_FLOAT_EQ(c.e->time().timeScale, 0.0f);
    EXPECT_FALSE(c.e->input().GetKey(Key::W)) << "nothing stays held";
    // Back in the window, the game waits for the player's Resume.
    testing_support::RunFrames(*c.e, 5, kDt);
    EXPECT_TRUE(Manager(*c.e).paused);
    c.e->input().FocusLost();
    c.e->RunFrame(kDt);
    EXPECT_TRUE(Manager(*c.e).paused) << "a second focus loss does not resume";
}

TEST(MenuKeys, FromTheTitleThroughTheSettingsBackToStartWithoutAMouse) {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2, kDt);
    EXPECT_EQ(Focused(*e), "") << "no focus until a key is used";
    Press(*e, Key::Down);
    EXPECT_EQ(Focused(*e), "Canvas/Start") << "the first arrow takes the main button";
    Press(*e, Key::Down);
    EXPECT_EQ(Focused(*e), "Canvas/Difficulty");
    Press(*e, Key::Enter);
    EXPECT_EQ(e->prefs().GetString("settings.difficulty"), "hard");
    EXPECT_EQ(Label(*e, "Canvas/Difficulty/Label"), "Difficulty: Hard");
    Press(*e, Key::Down);
    EXPECT_EQ(Focused(*e), "Canvas/SettingsButton");
    Press(*e, Key::Enter);
    ASSERT_TRUE(FindPath(*e, "Canvas/Settings")->activeInHierarchy());
    EXPECT_EQ(Focused(*e), "Canvas/Settings/Back") << "the open panel takes the focus";

    // Inside the panel: up to the captions (on by default with desktop
    // controls) and switch them off, then a slider by Left.
    Press(*e, Key::Up);
    EXPECT_EQ(Focused(*e), "Canvas/Settings/Captions");
    EXPECT_EQ(Label(*e, "Canvas/Settings/Captions/Label"), "Captions: On");
    EXPECT_FALSE(e->prefs().HasKey("settings.captions")) << "nothing stored before the player chooses";
    Press(*e, Key::Enter);
    EXPECT_EQ(e->prefs().GetInt("settings.captions", -1), 0);
    EXPECT_EQ(Label(*e, "Canvas/Settings/Captions/Label"), "Captions: Off");
    for (int i = 0; i < 3; ++i) { // the vertical sync, the display, the field of view
        Press(*e, Key::Up);
    }
    EXPECT_EQ(Focused(*e), "Canvas/Settings/FieldOfView");
    float before = FindPath(*e, "Canvas/Settings/FieldOfView")->GetComponent<Slider>()->value();
    Press(*e, Key::Left);
    EXPECT_LT(e->prefs().GetFloat("settings.fieldOfView"), before);

    Press(*e, Key::Escape);
    EXPECT_FALSE(FindPath(*e, "Canvas/Settings")->activeInHierarchy()) << "Escape is the panel's Back";
    EXPECT_EQ(Focused(*e), "Canvas/Start") << "the title's main button takes the focus back";
    Press(*e, Key::Enter);
    testing_support::RunSeconds(*e, 0.5f, kDt);
    EXPECT_EQ(e->sceneName(), "GameScene");
}

TEST(MenuKeys, TheGamepadDrivesThePausePanel) {
    level_play::Level c;
    Engine& e = *c.e;
    auto pad = [&e](GamepadButton b) {
        e.input().GamepadButtonDown(b);
        e.RunFrame(kDt);
        e.input().GamepadButtonUp(b);
        e.RunFrame(kDt);
    };
    pad(GamepadButton::Start);
    ASSERT_TRUE(Manager(e).paused);
    pad(GamepadButton::DPadDown);
    EXPECT_EQ(Focused(e), "Canvas/Pause/Resume");
    pad(GamepadButton::DPadDown);
    EXPECT_EQ(Focused(e), "Canvas/Pause/SettingsButton");
    pad(GamepadButton::A);
    EXPECT_TRUE(FindPath(e, "Canvas/Settings")->activeInHierarchy());
    pad(GamepadButton::B);
    EXPECT_FALSE(FindPath(e, "Canvas/Settings")->activeInHierarchy()) << "B goes back";
    pad(GamepadButton::B);
    EXPECT_FALSE(Manager(e).paused) << "B resumes from the pause panel";
    EXPECT_EQ(Focused(e), "") << "no focus while playing";
}

} // namespace
