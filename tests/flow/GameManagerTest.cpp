// The game manager in the flow fixture scenes ("Menu" and "GameScene": a
// manager, its panels, the sensitivity slider and label, and a player whose
// controller is in desktop mode unless a test overrides it).

#include "tests/support/EngineFixture.h"

#include "ads/AdsController.h"
#include "flow/GameManager.h"
#include "player/FirstPersonController.h"

#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr float kSceneSlider = 5.0f;

struct Manager : testing_support::TestWorld {
    /// Loads `scene`, with the player's controller in phone mode when asked,
    /// and a store filled by `prepare` first; runs the first frame.
    explicit Manager(const char* scene = "GameScene", bool desktop = true,
                     const std::function<void(PreferenceStore&)>& prepare = {})
        : TestWorld(testing_support::MakeEngine(testing_support::Fixtures() / "flow")) {
        if (!desktop) {
            engine->AddFieldOverride({"FirstPersonController", "PcControls", false});
        }
        if (prepare) {
            prepare(engine->prefs());
        }
        engine->LoadSceneNow(scene);
        Frame();
    }
    void Frame() { Frames(1); }
    void Press(Key key) {
        engine->input().KeyDown(key);
        Frame();
        engine->input().KeyUp(key);
    }
    game::GameManager& gm() const {
        return *engine->FindWithTag("GameManager")->GetComponent<game::GameManager>();
    }
    Slider& slider() const { return *Obj("Canvas/Settings/Slider").GetComponent<Slider>(); }
    Text& label() const { return *Obj("Canvas/Settings/Label").GetComponent<Text>(); }
    game::FirstPersonController& fpc() const {
        return *Obj("FPSController").GetComponent<game::FirstPersonController>();
    }
    const CursorState& cursor() const { return engine->input().cursor(); }
    float timeScale() const { return engine->time().timeScale; }
};

TEST(GameManager, StartTakesTheStoredSensitivityOrTheSliders) {
    struct Case {
        const char* name;
        bool stored;
        float value;
        float expected;
    };
    const Case cases[] = {
        {"first launch", false, 0.0f, kSceneSlider},
        {"stored 10", true, 10.0f, 10.0f},
        {"stored 0.5", true, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        Manager m("GameScene", true, [&](PreferenceStore& p) {
            if (c.stored) {
                p.SetFloat("looksens", c.value);
            }
        });
        EXPECT_FLOAT_EQ(m.gm().looksens, c.expected) << c.name;
        EXPECT_FLOAT_EQ(m.slider().value(), c.expected) << c.name;
        EXPECT_FLOAT_EQ(m.fpc().m_MouseLook.XSensitivity, c.expected * 0.13f) << c.name;
        EXPECT_FLOAT_EQ(m.fpc().m_MouseLook.YSensitivity, c.expected * 0.13f) << c.name;
        EXPECT_FALSE(m.engine->prefs().HasKey("looksens") && !c.stored) << c.name << ": start stores nothing";
    }
    Manager stored10("GameScene", true, [](PreferenceStore& p) { p.SetFloat("looksens", 10.0f); });
    EXPECT_FLOAT_EQ(stored10.fpc().m_MouseLook.XSensitivity, 1.3f);
}

TEST(GameManager, ControlModeDecidesCursorControlsAndSensitivity) {
    struct Case {
        const char* scene;
        bool desktop;
        bool captured;
        bool controlsShown;
        bool sensitivityWritten;
    };
    const Case cases[] = {
        {"GameScene", true, true, false, true},
        {"GameScene", false, false, true, false},
        {"Menu", true, false, true, false}, // the menu never captures, whatever the flag
    };
    for (const Case& c : cases) {
        Manager m(c.scene, c.desktop, [](PreferenceStore& p) { p.SetFloat("looksens", 10.0f); });
        std::string name = std::string(c.scene) + (c.desktop ? " desktop" : " phone");
        EXPECT_EQ(m.cursor().locked, c.captured) << name;
        EXPECT_EQ(m.cursor().visible, !c.captured) << name;
        EXPECT_EQ(m.Obj("Canvas/Controls").activeSelf(), c.controlsShown) << name;
        float expected = c.sensitivityWritten ? 1.3f : game::MouseLook{}.XSensitivity;
        EXPECT_FLOAT_EQ(m.fpc().m_MouseLook.XSensitivity, expected) << name;
        EXPECT_FLOAT_EQ(m.fpc().m_MouseLook.YSensitivity, expected) << name;
    }
}

TEST(GameManager, TheSliderShowsAtOnceButAppliesOnlyWhenSettingsClose) {
    Manager m;
    auto& store = dynamic_cast<MemoryPreferenceStore&>(m.engine->prefs());
    m.gm().SettingsOn();
    EXPECT_TRUE(m.Obj("Canvas/Settings").activeSelf());
    m.slider().SetValue(12.5f);
    m.Frame();
    EXPECT_EQ(m.label().text, "12.5");
    EXPECT_FLOAT_EQ(m.gm().looksens, kSceneSlider);
    EXPECT_FLOAT_EQ(m.fpc().m_MouseLook.XSensitivity, kSceneSlider * 0.13f);

    int flushes = store.flushes();
    m.gm().SettingsOff();
    EXPECT_FALSE(m.Obj("Canvas/Settings").activeSelf());
    EXPECT_FLOAT_EQ(m.gm().looksens, 12.5f);
    EXPECT_FLOAT_EQ(store.GetFloat("looksens"), 12.5f);
    EXPECT_EQ(store.flushes(), flushes + 1);
    m.Frame();
    EXPECT_FLOAT_EQ(m.fpc().m_MouseLook.XSensitivity, 12.5f * 0.13f);

    // The next scene start takes the stored value over the slider's own.
    m.gm().Restart();
    testing_support::RunFrames(*m.engine, 10);
    EXPECT_FLOAT_EQ(m.gm().looksens, 12.5f);
    EXPECT_FLOAT_EQ(m.slider().value(), 12.5f);
}

TEST(GameManager, EscapePausesAndResumes) {
    for (bool desktop : {true, false}) {
        Manager m("GameScene", desktop);
        const char* mode = desktop ? "desktop" : "phone";
        m.Press(Key::Escape);
        EXPECT_TRUE(m.gm().paused) << mode;
        EXPECT_FLOAT_EQ(m.timeScale(), 0.0f) << mode;
        EXPECT_TRUE(m.Obj("Canvas/Pause").activeSelf()) << mode;
        if (desktop) {
            EXPECT_TRUE(m.fpc().LockRotateView);
            EXPECT_FALSE(m.fpc().m_MouseLook.lockCursor);
            EXPECT_FALSE(m.cursor().locked);
            EXPECT_TRUE(m.cursor().visible);
        } else {
            EXPECT_FALSE(m.Obj("Canvas/Controls").activeSelf());
            EXPECT_FALSE(m.fpc().LockRotateView) << "the phone view is not locked";
        }
        m.Press(Key::Escape);
        EXPECT_FALSE(m.gm().paused) << mode;
        EXPECT_FLOAT_EQ(m.timeScale(), 1.0f) << mode;
        EXPECT_FALSE(m.Obj("Canvas/Pause").activeSelf()) << mode;
        if (desktop) {
            EXPECT_FALSE(m.fpc().LockRotateView);
            EXPECT_TRUE(m.fpc().m_MouseLook.lockCursor);
            EXPECT_FALSE(m.cursor().visible);
        } else {
            EXPECT_TRUE(m.Obj("Canvas/Controls").activeSelf());
        }
    }
}

TEST(GameManager, PauseWithoutAPlayerOnlyStopsTime) {
    Manager m;
    m.gm().FPSController = nullptr;          // the scene sets none
    m.Obj("FPSController").SetActive(false); // and no active object of that name is found
    m.gm().Pause();
    EXPECT_EQ(m.gm().FPSController, nullptr);
    EXPECT_FLOAT_EQ(m.timeScale(), 0.0f);
    EXPECT_TRUE(m.Obj("Canvas/Pause").activeSelf());
    EXPECT_FALSE(m.fpc().LockRotateView);
    m.gm().Resume();
    EXPECT_FLOAT_EQ(m.timeScale(), 1.0f);
    EXPECT_FALSE(m.fpc().LockRotateView);
    EXPECT_TRUE(m.fpc().m_MouseLook.lockCursor);
}

TEST(GameManager, KeyLWipesTheStoreButNotTheRunningGame) {
    Manager m("GameScene", true, [](PreferenceStore& p) {
        p.SetFloat("looksens", 10.0f);
        p.SetInt("hookFree", 1);
        p.SetInt("Sound", 0);
    });
    m.Press(Key::L);
    EXPECT_TRUE(m.engine->prefs().values().empty());
    EXPECT_FLOAT_EQ(m.gm().looksens, 10.0f);
    m.Frame();
    EXPECT_FLOAT_EQ(m.fpc().m_MouseLook.XSensitivity, 1.3f);
    // The next start finds nothing and falls back to the slider.
    m.engine->LoadSceneNow("GameScene");
    m.Frame();
    EXPECT_FLOAT_EQ(m.gm().looksens, kSceneSlider);
}

TEST(GameManager, SceneLoadsWaitATenthOfASecondOfRealTime) {
    // Start from the menu: the overlay shows, the game scene follows.
    Manager menu("Menu");
    menu.gm().StartClick();
    EXPECT_TRUE(menu.Obj("Canvas/Loading").activeSelf());
    menu.engine->RunFrame(0.05f);
    EXPECT_EQ(menu.engine->sceneName(), "Menu");
    testing_support::RunFrames(*menu.engine, 5, 0.05f);
    EXPECT_EQ(menu.engine->sceneName(), "GameScene");

    // A restart asked for while paused still happens, and the new attempt
    // starts with time running.
    // (Loads are counted: a fresh copy's objects may sit where the old ones were.)
    Manager game;
    int loads = 0;
    game.engine->AddSceneLoadedListener([&](Engine&) { ++loads; });
    game.gm().Pause();
    game.gm().Restart();
    EXPECT_TRUE(game.Obj("Canvas/Loading").activeSelf());
    game.engine->RunFrame(0.05f);
    EXPECT_EQ(loads, 0) << "the overlay is drawn before the load";
    testing_support::RunFrames(*game.engine, 5, 0.05f);
    EXPECT_EQ(loads, 1) << "the scene was loaded again";
    EXPECT_FALSE(game.Obj("Canvas/Loading").activeSelf()) << "a fresh copy of the scene";
    EXPECT_FLOAT_EQ(game.timeScale(), 1.0f);

    // A restart reloads whichever scene runs, by its place in the build list.
    Manager inMenu("Menu");
    inMenu.gm().Restart();
    testing_support::RunFrames(*inMenu.engine, 10);
    EXPECT_EQ(inMenu.engine->sceneName(), "Menu");
    EXPECT_EQ(inMenu.engine->sceneIndex(), 0);
    EXPECT_FALSE(inMenu.Obj("Canvas/Loading").activeSelf()) << "a fresh copy of the menu";

    // The menu button from the pause panel: straight to the menu, time running.
    Manager paused;
    paused.Press(Key::Escape);
    paused.gm().ToMenu();
    EXPECT_FLOAT_EQ(paused.timeScale(), 1.0f);
    paused.Frame();
    EXPECT_EQ(paused.engine->sceneName(), "Menu");
}

TEST(GameManager, ExitQuitsOnlyAfterAWatchedRewardedVideo) {
    Manager m;
    // Without an ad controller nothing happens.
    m.gm().Exit();
    m.Frame();
    EXPECT_FALSE(m.engine->quitRequested());

    // A controller with no ad ready shows its panel instead of quitting.
    SceneObject& panel = m.engine->CreateObject("AdsNotLoaded");
    panel.SetActive(false);
    SceneObject& adsObject = m.engine->CreateObject("Ads");
    auto& ads = adsObject.AddComponent<game::AdsController>();
    ads.go_PanelAdsNotLoaded = &panel;
    m.Frame();
    m.gm().Exit();
    m.Frame();
    EXPECT_FALSE(m.engine->quitRequested());
    EXPECT_TRUE(panel.activeSelf());
}

} // namespace
