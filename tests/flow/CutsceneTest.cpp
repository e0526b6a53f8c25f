// The passage cutscene with the game's own animation: the player double
// walks while the player is off, a chasing enemy follows whichever is the
// active "Player", carried bolts give the player away, and the skip button.

#include "tests/flow/CutsceneWorld.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace cutscene_tests;

namespace {

TEST(Cutscene, QuietPassagePutsThePlayerWhereTheDoubleEnds) {
    for (bool withEnemy : {true, false}) {
        SCOPED_TRACE(withEnemy ? "enemy not chasing" : "no enemy");
        CutsceneWorld w(withEnemy);
        w.inventory->Bolt = 1;
        w.Start();
        EXPECT_FALSE(w.player->activeSelf());
        EXPECT_FALSE(w.parent->activeSelf());
        EXPECT_TRUE(w.twin->activeSelf());
        // The waits add up to 8.8 s with the double still walking and 9.1 s with the cutscene
        // over, so the animation's end must fall between the two. A change to the clip's length
        // means changing these times.
        w.Seconds(0.1f);
        EXPECT_EQ(w.cutsceneObject->GetComponent<Animator>()->GetCurrentStateName(), "Passage");
        w.Seconds(8.7f);
        EXPECT_TRUE(w.twin->activeSelf());
        w.Seconds(0.3f); // the animation's end calls CutsceneEnd
        EXPECT_FALSE(w.twin->activeSelf());
        EXPECT_TRUE(w.player->activeSelf());
        EXPECT_TRUE(w.parent->activeSelf());
        // Where the double's walk ends: the cutscene at (10, 1, 0) plus the walk's last key.
        EXPECT_LT(glm::length(w.player->transform().position() - Vec3(10, 1.92f, 12.57f)), 0.01f);
        EXPECT_FALSE(w.bolts->activeSelf()); // one bolt does not rattle
        EXPECT_TRUE(w.cutsceneObject->activeSelf());
        // Without an enemy, sight and enemyBody stay null in the world, so they may be read only
        // in this branch.
        if (withEnemy) {
            EXPECT_FALSE(w.sight->Spotted);
            EXPECT_EQ(w.enemyBody->LoseHints, 0);
        }
    }
}

TEST(Cutscene, ChasingEnemyFollowsTheDoubleThenThePlayer) {
    struct Case {
        int bolts;
        int hintAfter;
    };
    // Being chased is not enough to leave hints: with 0 or 1 bolt the count stays 0, and from 2
    // bolts on it is 5, however many are carried.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 5}, Case{3, 5}}) {
        SCOPED_TRACE(c.bolts);
        CutsceneWorld w;
        w.inventory->Bolt = c.bolts;
        // The chase has to be set up before Start, because the start is what hands the enemy over
        // from the player to the double.
        w.Chasing();
        w.Start();
        EXPECT_TRUE(w.sight->Spotted);
        EXPECT_EQ(w.sight->Player, w.twin);
        EXPECT_EQ(w.brain->target, &w.twin->transform());
        w.Seconds(1.0f);
        // Called by hand after one second instead of waiting for the animation's end, so the test
        // covers the return to the player alone.
        w.cutscene->CutsceneEnd();
        EXPECT_TRUE(w.sight->Spotted);
        EXPECT_EQ(w.sight->Player, w.player);
        EXPECT_EQ(w.brain->target, &w.player->transform());
        EXPECT_EQ(w.enemyBody->LoseHints, c.hintAfter);
    }
}

TEST(Cutscene, TwoOrMoreBoltsRattleAndAlarmEvenAnUnchasedEnemy) {
    struct Case {
        int bolts;
        bool rattle;
    };
    for (Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{4, true}}) {
        SCOPED_TRACE(c.bolts);
        CutsceneWorld w;
        w.inventory->Bolt = c.bolts;
        // Chasing is not called here, so a spotted player can only be the work of the bolts. In
        // the quiet rows the sight's Player must still be null.
        w.Start();
        w.Seconds(4.1f); // the animation reaches the bolts' moment
        EXPECT_EQ(w.bolts->activeSelf(), c.rattle);
        EXPECT_EQ(w.sight->Spotted, c.rattle);
        EXPECT_EQ(w.sight->Player, c.rattle ? w.twin : nullptr);
        EXPECT_EQ(w.brain->Alarmed, c.rattle);
        EXPECT_EQ(w.enemyBody->LoseHints, c.rattle ? 5 : 0);
    }
}

TEST(Cutscene, BoltsWithoutAnEnemyOnlyRattle) {
    CutsceneWorld w(false);
    w.inventory->Bolt = 2;
    w.Start();
    // Called directly instead of waiting for the animation to reach it. The point is that it gets
    // through with no enemy in the scene.
    w.cutscene->BoltSound();
    EXPECT_TRUE(w.bolts->activeSelf());
}

TEST(Cutscene, ClickShowsTheSkipButtonForThreeSecondsFromTheFirstClick) {
    CutsceneWorld w;
    w.Start();
    w.engine->input().cursor().locked = true;
    w.engine->input().cursor().visible = false;
    // Each click takes 0.04 s, 0.02 held and 0.02 released, and that time counts towards the three
    // seconds below. The release is needed so that the next call is a new press.
    auto click = [&] {
        w.engine->input().MouseButtonDown(MouseButton::Left);
        w.Seconds(0.02f);
        w.engine->input().MouseButtonUp(MouseButton::Left);
        w.Seconds(0.02f);
    };
    click();
    EXPECT_TRUE(w.skip->activeSelf());
    EXPECT_TRUE(w.cutscene->skipShowing());
    EXPECT_FALSE(w.engine->input().cursor().locked);
    EXPECT_TRUE(w.engine->input().cursor().visible);
    w.Seconds(2.0f);
    click(); // does not restart the timer
    // This ends about 2.98 s after the first press, and the next wait at about 3.18 s. Had the
    // second click, at about 2.04 s, restarted the timer, the button would still be showing then.
    w.Seconds(0.9f);
    EXPECT_TRUE(w.skip->activeSelf()) << "still inside the first 3 s";
    w.Seconds(0.2f);
    EXPECT_FALSE(w.skip->activeSelf());
    EXPECT_FALSE(w.cutscene->skipShowing());
    click(); // a new click after the button hid shows it again
    EXPECT_TRUE(w.skip->activeSelf());
}

TEST(Cutscene, ClickWithoutASkipButtonDoesNothing) {
    CutsceneWorld w;
    // Cleared before Start, so the cutscene never has a button to show. The showing flag must stay
    // false too, not only the missing object.
    w.cutscene->SkipButton = nullptr;
    w.Start();
    w.engine->input().MouseButtonDown(MouseButton::Left);
    w.Seconds(0.02f);
    EXPECT_FALSE(w.cutscene->skipShowing());
}

TEST(Cutscene, SkipLoadsTheGameScene) {
    CutsceneWorld w;
    w.Start();
    w.cutscene->SkipCutscene();
    // The load is only requested by the call and happens in a later frame, so the old scene's name
    // is still expected here.
    EXPECT_NE(w.engine->sceneName(), "GameScene");
    w.Seconds(0.02f);
    EXPECT_EQ(w.engine->sceneName(), "GameScene");
}

} // namespace
