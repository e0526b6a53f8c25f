// The opening sequence: the checkpoint restore switches it on for a new
// game, its animation ends it, and the phone controls follow the control
// mode. Run on a small scene with the game's own intro animation.

#include "tests/support/EngineFixture.h"

#include "flow/Intro.h"
#include "flow/Save.h"
#include "player/FirstPersonController.h"

#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::string Scene() {
    return (testing_support::Fixtures() / "story" / "IntroStart.json").string();
}

struct IntroWorld {
    std::unique_ptr<Engine> engine = testing_support::MakeEngine();
    SceneObject* player = nullptr;
    SceneObject* controls = nullptr;
    SceneObject* intro = nullptr;

    IntroWorld() { Load(); }
    void Load() {
        engine->LoadSceneNow(Scene());
        player = testing_support::FindPath(*engine, "Player");
        controls = testing_support::FindPath(*engine, "Controls");
        intro = testing_support::FindPath(*engine, "Intro");
    }
    game::Intro& behaviour() { return *intro->GetComponent<game::Intro>(); }
    game::FirstPersonController& controller() {
        return *player->transform()
                    .Find("FPSController")
                    ->object()
                    .GetComponent<game::FirstPersonController>();
    }
    void Seconds(float s) { testing_support::RunSeconds(*engine, s); }
};

TEST(Intro, NewGamePlaysItOnceAndARestartSkipsIt) {
    IntroWorld w;
    EXPECT_TRUE(w.intro->activeSelf()); // switched on by the restore
    EXPECT_FALSE(w.player->activeSelf());
    w.Seconds(0.1f);
    EXPECT_FALSE(w.controls->activeSelf()); // phone controls hidden while it plays
    w.Seconds(4.5f);
    EXPECT_TRUE(w.intro->activeSelf()); // the animation is still running
    w.Seconds(0.6f);
    EXPECT_FALSE(w.intro->activeSelf());
    EXPECT_TRUE(w.player->activeSelf());
    EXPECT_TRUE(w.controls->activeSelf());
    EXPECT_EQ(w.engine->FindWithTag("GameManager")->GetComponent<game::Save>()->Intro, 1);
    EXPECT_EQ(w.engine->prefs().GetInt("Intro", 0), 1);

    w.Load();
    EXPECT_FALSE(w.intro->activeSelf());
    EXPECT_TRUE(w.player->activeSelf());
}

TEST(Intro, PhoneControlsFollowTheControlMode) {
    struct Case {
        const char* name;
        bool pc;
        bool unsetController;
        bool controlsDuring; // after the intro's start
        bool controlsAfter;  // after IntroEnd, the controls having been hidden by hand when left alone
    };
    const Case cases[] = {
        {"phone", false, false, false, true},
        {"desktop", true, false, true, false},
        {"no controller set", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntroWorld w;
        w.controller().PcControls = c.pc;
        if (c.unsetController) {
            w.behaviour().FPSController = nullptr;
        }
        w.Seconds(0.1f);
        EXPECT_EQ(w.controls->activeSelf(), c.controlsDuring);
        w.controls->SetActive(false);
        w.behaviour().IntroEnd();
        EXPECT_EQ(w.controls->activeSelf(), c.controlsAfter);
        EXPECT_TRUE(w.player->activeSelf());
        EXPECT_FALSE(w.intro->activeSelf());
        EXPECT_EQ(w.engine->prefs().GetInt("Intro", 0), 1);
    }
}

} // namespace
