// Every hint of the lose screen caused by play in the real "GameScene": what
// the player does, the enemy's reaction, the lose screen with that hint, and
// the restart at the last checkpoint.

#include "tests/e2e/GameScenePlay.h"

#include "player/HangedPlayer.h"

#include "platform/anim/Animator.h"

using namespace platform;
using gameplay::Play;

namespace {

bool Near(const SceneObject& o, Vec3 at, float within) {
    Vec3 d = o.transform().position() - at;
    d.y = 0.0f;
    return glm::length(d) < within;
}

// The end of every attempt here: the lose screen with just that hint, then
// the restart at the last checkpoint, the player in his cell again.
void CaughtWithHintThenRestarted(Play& g, int hint) {
    ASSERT_TRUE(g.WaitForLoseScreen(20.0f)) << "no lose screen";
    EXPECT_EQ(g.ShownHints(), std::vector<int>{hint});
    ASSERT_TRUE(g.WaitForRestart(10.0f)) << "no restart";
}

TEST(GameSceneLoseHints, SwingingOnTheHookWhileTheEnemyLooksInGetsTheHangingPlayerCaught) {
    Play g(std::vector<const char*>{}); // a new escape: past the intro, still hanging from the hook
    SceneObject& hanged = g.Obj("HangedPlayer");
    ASSERT_TRUE(hanged.activeInHierarchy());
    const Vec3 lookout = g.Obj("EnemyRound/Waypoint2").transform().position();
    ASSERT_TRUE(g.RunUntil(60.0f, [&] { return Near(g.enemy(), lookout, 0.5f); }))
        << "the enemy never came to look into the cell";

    // The player swings hard while the enemy stands at the bars.
    SceneObject& swingHint = g.Obj("Canvas/SwingHint");
    EXPECT_TRUE(swingHint.activeInHierarchy()) << "the hint says how to swing";
    for (int i = 0; i < 20 && !g.sight().Spotted; ++i) {
        g.Hold(i % 2 ? Key::S : Key::W, 0.5f);
    }
    ASSERT_TRUE(g.sight().Spotted) << "the enemy did not see the swinging body";
    EXPECT_FALSE(hanged.GetComponent<game::HangedPlayer>()->enabled()) << "the swing controls are taken away";
    EXPECT_FALSE(swingHint.activeSelf()) << "and the hint that tells how to swing with them";
    EXPECT_TRUE(hanged.CompareTag("HangedPlayer"));

    ASSERT_NO_FATAL_FAILURE(CaughtWithHintThenRestarted(g, 0));
    EXPECT_TRUE(g.Obj("HangedPlayer").activeInHierarchy()) << "the new attempt starts on the hook again";
    EXPECT_FALSE(g.Obj("PlayerRoot/Player").activeSelf());
}

// The player's start in the cell, where a restart puts him.
bool InCell(const SceneObject& player) {
    Vec3 p = player.transform().position();
    return p.x > -7.0f && p.x < -0.6f && p.z > -4.0f && p.z < -0.1f;
}

TEST(GameSceneLoseHints, LeavingTheHookEmptyGivesThePlayerAwayUntilSomethingTakesHisPlace) {
    Play g(std::vector<const char*>{});
    // Off the hook at once (the holder's fall, the end of the hanging start's
    // story); the empty noose is left behind.
    g.Obj("HangedPlayer").GetComponent<Animator>()->SetTrigger("Fall");
    ASSERT_TRUE(g.RunUntil(5.0f, [&] { return g.Obj("PlayerRoot/Player").activeSelf(); }));
    EXPECT_TRUE(g.Obj("PlayerMiss").activeSelf());
    EXPECT_EQ(g.body().LoseHints, 1);

    // He waits in his cell with nothing in his hands; the enemy looks in
    // and sees the empty hook.
    g.Stand(-5.5f, -2.5f);
    ASSERT_TRUE(g.RunUntil(60.0f, [&] { return g.sight().Spotted; })) << "the enemy never noticed the empty hook";
    EXPECT_TRUE(g.brain().Alarmed);
    ASSERT_TRUE(g.RunUntil(20.0f, [&] { return g.lose().Catched; })) << "the enemy did not get into the cell";
    ASSERT_NO_FATAL_FAILURE(CaughtWithHintThenRestarted(g, 1));
    EXPECT_FALSE(g.Obj("HangedPlayer").activeSelf()) << "the new attempt starts off the hook";
    EXPECT_TRUE(InCell(g.player()));
}

TEST(GameSceneLoseHints, HoldingAToolInTheCellWhileTheEnemyLooksInGetsThePlayerCaughtAtHome) {
    Play g;
    g.Take(-5.9f, -1.2f, "Escape/Cell/Spoon");
    ASSERT_EQ(g.inventory().Spoon, 1);
    // He stays by the bars with the spoon in his hand.
    g.Stand(-3.2f, -1.0f);
    ASSERT_TRUE(g.RunUntil(60.0f, [&] { return g.sight().Spotted; })) << "the enemy never saw him";
    ASSERT_TRUE(g.RunUntil(20.0f, [&] { return g.lose().Catched; })) << "the enemy did not get into the cell";
    EXPECT_TRUE(InCell(g.enemy())) << "it came in through its door";
    ASSERT_NO_FATAL_FAILURE(CaughtWithHintThenRestarted(g, 2));
    EXPECT_TRUE(InCell(g.player()));
    EXPECT_FALSE(g.Obj("HangedPlayer").activeSelf());
}

TEST(GameSceneLoseHints, SteppingIntoTheHallInFrontOfTheEnemyGetsThePlayerCaughtInTheOpen) {
    Play g({"hookFree", "diggedWall", "sawedDoor"});
    // The way out through the dug wall and the sawn cage door is open; he
    // steps into the enemy's way in the hall.
    ASSERT_TRUE(g.StepInFrontOfTheEnemy(10.0f));
    ASSERT_NO_FATAL_FAILURE(CaughtWithHintThenRestarted(g, 3));
    EXPECT_TRUE(InCell(g.player())) << "back in the cell";
    EXPECT_TRUE(g.Obj("Escape/Cell/WallHoleOpen").activeSelf()) << "the wall stays dug";
    EXPECT_FALSE(g.Obj("Escape/Store/CageDoor").activeSelf()) << "the cage door stays sawn";
}

TEST(GameSceneLoseHints, DirtLeftLyingInTheCellGivesThePlayerAway) {
    Play g;
    g.Take(-5.9f, -1.2f, "Escape/Cell/Spoon");
    ASSERT_EQ(g.inventory().Spoon, 1);
    // A few strokes at the wall: the pieces dug out lie on the floor.
    g.StandAndLook(-1.3f, -2.1f, "Escape/Cell/DigWall");
    g.Hold(Key::E, 2.5f);
    ASSERT_GE(g.e->FindAllWithTag("DirtAlarm").size(), 2u) << "two piles and more are evidence";
    // He puts the spoon away and waits by his bed, hands empty.
    g.Hold(Key::G, 0.1f);
    g.Stand(-5.5f, -2.5f);
    ASSERT_TRUE(g.RunUntil(60.0f, [&] { return g.sight().Spotted; })) << "the enemy never saw the dirt";
    ASSERT_TRUE(g.RunUntil(20.0f, [&] { return g.lose().Catched; })) << "the enemy did not get into the cell";
    ASSERT_NO_FATAL_FAILURE(CaughtWithHintThenRestarted(g, 4));
    EXPECT_TRUE(InCell(g.player()));
    EXPECT_TRUE(g.e->FindAllWithTag("DirtAlarm").empty()) << "the dirt went with the attempt";
}

TEST(GameSceneLoseHints, ThePickaxeIsTheLastThingHeardWhenTheEnemyComesForThePlayer) {
    // One long attempt: off the hook, the empty noose left behind; then at
    // the far end of the prison the pickaxe on the wall; then back home with
    // empty hands. The enemy comes to look at the noise, goes back to its
    // round and sees the empty hook: the blow was the last thing that gave
    // the player away.
    Play g(std::vector<const char*>{});
    g.Obj("HangedPlayer").GetComponent<Animator>()->SetTrigger("Fall");
    ASSERT_TRUE(g.RunUntil(5.0f, [&] { return g.Obj("PlayerRoot/Player").activeSelf(); }));
    g.StandAndLook(-2.3f, 14.1f, "Escape/Exit/AxeBox");
    g.Hold(Key::E, 1.0f);
    g.Take(-2.3f, 14.1f, "Escape/Exit/PickAxe");
    ASSERT_EQ(g.inventory().PickAxe, 1);
    g.StandAndLook(1.4f, 13.7f, "Escape/Exit/AxeWall");
    g.Hold(Key::E, 0.7f);
    ASSERT_EQ(g.body().LoseHints, 6) << "the blow was heard";
    g.Stand(-5.5f, -2.5f);
    g.Hold(Key::G, 0.1f); // the pickaxe put away
    ASSERT_TRUE(g.RunUntil(90.0f, [&] { return g.sight().Spotted; })) << "the enemy never noticed anything";
    ASSERT_TRUE(g.RunUntil(20.0f, [&] { return g.lose().Catched; })) << "the enemy did not get into the cell";
    ASSERT_NO_FATAL_FAILURE(CaughtWithHintThenRestarted(g, 6));
    EXPECT_TRUE(InCell(g.player()));
}

TEST(GameSceneLoseHints, ABodyOnTheHookLeftUncoveredGivesThePlayerAway) {
    Play g(std::vector<const char*>{});
    g.Obj("HangedPlayer").GetComponent<Animator>()->SetTrigger("Fall");
    ASSERT_TRUE(g.RunUntil(5.0f, [&] { return g.Obj("PlayerRoot/Player").activeSelf(); }));
    // The dead body from the bed goes up on the hook in his place, but the
    // sack is left on the floor: the noose still shows above it.
    g.StandAndLook(-5.2f, -2.8f, "Escape/Cell/BedBody");
    g.Hold(Key::E, 1.2f);
    g.StandAndLook(-2.7f, -2.0f, "Escape/Cell/Hook");
    g.Hold(Key::E, 2.0f);
    ASSERT_TRUE(g.Obj("Escape/Cell/Hook/DeadBody").activeSelf()) << "the body does not hang on the hook";
    ASSERT_EQ(g.body().LoseHints, 2);
    g.Hold(Key::G, 0.1f); // hands empty
    g.Stand(-5.5f, -1.0f);
    ASSERT_TRUE(g.RunUntil(60.0f, [&] { return g.sight().Spotted; })) << "the enemy never noticed";
    ASSERT_TRUE(g.RunUntil(20.0f, [&] { return g.lose().Catched; })) << "the enemy did not get into the cell";
    ASSERT_NO_FATAL_FAILURE(CaughtWithHintThenRestarted(g, 2));
    EXPECT_TRUE(InCell(g.player()));
}

// The enemy follows the double to the hatch in the cell; the player who comes
// up there is at home from his first frame, so nothing but the rattle gives
// him away.
TEST(GameSceneLoseHints, BoltsRattlingInTheTunnelBringTheEnemyAfterThePlayer) {
    // The cage over the soft floor came off with its bolts, which he still
    // carries, and the floor is dug: the passage to his cell is open.
    Play g({"hookFree", "screwCage", "digedFloor"});
    ASSERT_GE(g.inventory().Bolt, 2);
    g.StandAndLook(6.0f, 5.6f, "Escape/Hall/FloorPassage");
    g.Hold(Key::E, 0.8f);
    ASSERT_TRUE(g.Obj("Escape/Hall/FloorPassageScene").activeSelf()) << "the hole starts the passage";
    ASSERT_TRUE(g.RunUntil(8.0f, [&] { return g.sight().Spotted; })) << "the rattle was not heard";
    // He comes up in his cell with nothing in his hands; the enemy comes for him.
    ASSERT_TRUE(g.RunUntil(30.0f, [&] { return g.lose().Catched; })) << "the enemy did not catch him";
    ASSERT_NO_FATAL_FAILURE(CaughtWithHintThenRestarted(g, 5));
    EXPECT_TRUE(InCell(g.player()));
    EXPECT_EQ(g.e->prefs().GetInt("digedFloor", 0), 1) << "the dug floor is kept";
}

} // namespace

// A catch that writes no cause of its own (the enemy walking into the double
// in the passage) names what the attempt had come to. After a restart that
// is what the checkpoints left, as in the game before it: not the hook he no
// longer hangs on.
TEST(GameSceneLoseHints, AfterARestartACatchWithoutACauseOfItsOwnNamesWhatTheCheckpointsLeft) {
    struct Case {
        std::vector<const char*> reached;
        int hint;
    };
    // The cage off, its bolts dropped, the floor dug: the passage is open and
    // no bolt rattles in it.
    const Case cases[] = {
        {{"hookFree", "screwCage", "boltDroped", "digedFloor"}, 1},
        {{"hookFree", "coverBody", "screwCage", "boltDroped", "digedFloor"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        Play g(c.reached);
        EXPECT_EQ(g.body().LoseHints, c.hint);
        ASSERT_EQ(g.inventory().Bolt, 0);
        g.StandAndLook(6.0f, 5.6f, "Escape/Hall/FloorPassage");
        g.Hold(Key::E, 0.8f);
        SceneObject& twin = g.Obj("Escape/Hall/FloorPassageScene/PlayerScene");
        ASSERT_TRUE(twin.activeSelf()) << "the hole starts the passage";
        g.enemy().transform().SetPosition(twin.transform().position());
        ASSERT_TRUE(g.RunUntil(2.0f, [&] { return g.lose().Catched; })) << "the enemy walked into the double";
        ASSERT_TRUE(g.WaitForLoseScreen(20.0f)) << "no lose screen";
        EXPECT_EQ(g.ShownHints(), std::vector<int>{c.hint});
    }
}
