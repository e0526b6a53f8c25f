// Chases through the real "GameScene": the enemy follows the player through
// openings made during the attempt, into the cell through its own door, and
// never stands stuck at a doorway while the player is within reach.

#include "tests/e2e/GameScenePlay.h"

#include "platform/nav/Navigation.h"

using namespace platform;
using gameplay::Play;

namespace {

// Runs until the player is caught; fails if the chasing enemy stands still
// for more than `stuckLimit` seconds on the way.
::testing::AssertionResult CaughtWithoutStalling(Play& g, float seconds, float stuckLimit) {
    Vec3 last = g.enemy().transform().position();
    float still = 0.0f;
    float longest = 0.0f;
    g.RunUntil(seconds, [&] {
        Vec3 now = g.enemy().transform().position();
        Vec3 d = now - last;
        d.y = 0.0f;
        still = glm::length(d) < 0.002f ? still + gameplay::kDt : 0.0f;
        longest = std::max(longest, still);
        last = now;
        return g.lose().Catched || still > stuckLimit;
    });
    if (!g.lose().Catched) {
        return ::testing::AssertionFailure() << "not caught; the enemy stood still for " << longest << " s at "
                                             << last.x << ", " << last.z;
    }
    return ::testing::AssertionSuccess();
}

// Seen in the hall, then back into the store through the cage door he has
// just sawn: the door is open for the enemy too.
TEST(GameSceneChase, TheEnemyFollowsThroughTheCageDoorSawnDuringTheAttempt) {
    Play g({"hookFree", "diggedWall"});
    g.Take(2.4f, -3.0f, "Escape/Store/WoodFile");
    ASSERT_EQ(g.inventory().WoodFile, 1);
    g.StandAndLook(1.5f, -1.0f, "Escape/Store/CageDoor");
    g.Hold(Key::E, 6.0f);
    ASSERT_EQ(g.e->prefs().GetInt("sawedDoor", 0), 1) << "the door is sawn";

    // Out into the hall, in front of the enemy (unless it already saw him at
    // the door), and back.
    if (!g.sight().Spotted) {
        ASSERT_TRUE(g.RunUntil(60.0f, [&] { return g.enemy().transform().position().z > 4.0f; }));
        const Transform& t = g.enemy().transform();
        Vec3 ahead = t.position() + NormalizedOrZero(Vec3(t.forward().x, 0.0f, t.forward().z)) * 3.0f;
        g.Stand(ahead.x, ahead.z);
        ASSERT_TRUE(g.RunUntil(3.0f, [&] { return g.sight().Spotted; })) << "the enemy did not see him";
    }
    g.Stand(2.6f, -3.2f); // back to the far corner of the store
    EXPECT_TRUE(CaughtWithoutStalling(g, 20.0f, 2.0f));
}

// Seen in his cell with a tool in hand: the enemy comes in through its own
// door in the bars, wherever in the cell he stands.
TEST(GameSceneChase, TheEnemyComesIntoTheCellThroughItsDoor) {
    for (Vec2 spot : {Vec2(-6.5f, -1.0f), Vec2(-1.2f, -3.5f), Vec2(-3.5f, -0.6f)}) {
        SCOPED_TRACE(testing::Message() << spot.x << ", " << spot.y);
        Play g;
        g.Take(-5.9f, -1.2f, "Escape/Cell/Spoon");
        g.Stand(-3.2f, -1.0f);
        ASSERT_TRUE(g.RunUntil(60.0f, [&] { return g.sight().Spotted; }));
        g.Stand(spot.x, spot.y);
        EXPECT_TRUE(CaughtWithoutStalling(g, 20.0f, 2.0f));
    }
}

// Dirt dug out of the wall lies about as loose pieces: the enemy's ground
// stays the same, and no navigation mesh is built for it.
TEST(GameSceneChase, DirtDugOutDoesNotChangeTheEnemysGround) {
    Play g;
    Navigation& nav = g.e->Require<Navigation>();
    ASSERT_NE(nav.mesh(), nullptr);
    const NavBuildStats before = nav.stats();
    g.Take(-5.9f, -1.2f, "Escape/Cell/Spoon");
    g.StandAndLook(-1.3f, -2.1f, "Escape/Cell/DigWall");
    g.Hold(Key::E, 3.5f);
    ASSERT_GE(g.e->FindAllWithTag("DirtAlarm").size(), 2u);
    EXPECT_EQ(nav.stats().builds, before.builds);
    EXPECT_EQ(nav.stats().memoryHits, before.memoryHits);
}

} // namespace
