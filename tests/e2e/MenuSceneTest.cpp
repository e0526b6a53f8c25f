// The title screen as the player meets it: the real "Menu" scene wipes the
// stored progress, and a press on Start loads the game.

#include "tests/support/EngineFixture.h"

#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

SceneObject* ByPath(Engine& e, const std::string& path) {
    for (SceneObject* o : e.AllObjects()) {
        if (o->path() == path) {
            return o;
        }
    }
    return nullptr;
}

// A finger press and lift at the centre of an interface element.
void Tap(Engine& e, const std::string& path) {
    SceneObject* button = ByPath(e, path);
    ASSERT_NE(button, nullptr) << path;
    ScreenRect rect = button->GetComponent<RectTransform>()->screenRect();
    Vec2 at = (rect.min + rect.max) * 0.5f;
    e.input().PointerDown(1, at);
    e.RunFrame(0.02f);
    e.input().PointerUp(1, at);
    e.RunFrame(0.02f);
}

TEST(MenuScene, WipesProgressAndStartLoadsTheGame) {
    auto e = testing_support::MakeEngine();
    e->prefs().SetInt("diggedWall", 1);
    e->prefs().SetFloat("looksens", 7.0f);
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2);
    EXPECT_EQ(e->sceneName(), "Menu");
    EXPECT_FALSE(e->prefs().HasKey("diggedWall")) << "the menu starts a new escape";

    ASSERT_NE(e->FindWithTag("GameManager"), nullptr);
    SceneObject* title = ByPath(*e, "Canvas/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->activeInHierarchy());

    Tap(*e, "Canvas/Start");
    SceneObject* loading = ByPath(*e, "Canvas/Loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->activeSelf()) << "Start shows the loading overlay";
    testing_support::RunSeconds(*e, 0.5f);
    EXPECT_EQ(e->sceneName(), "GameScene");
}

TEST(MenuScene, SettingsPanelOpensAndStoresTheSensitivity) {
    auto e = testing_support::MakeEngine();
    e->LoadSceneNow("Menu");
    testing_support::RunFrames(*e, 2);
    SceneObject* settings = ByPath(*e, "Canvas/Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->activeSelf());
    Tap(*e, "Canvas/SettingsButton");
    EXPECT_TRUE(settings->activeSelf());
    Tap(*e, "Canvas/Settings/Back");
    EXPECT_FALSE(settings->activeSelf());
    EXPECT_TRUE(e->prefs().HasKey("looksens"));
}

} // namespace
