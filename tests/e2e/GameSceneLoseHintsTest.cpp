// Every hint of the lose screen caused by play in the real "GameScene": what
// the player does, the enemy's reaction, the lose screen with that hint, and
// the restart at the last checkpoint.

#include "tests/e2e/GameScenePlay.h"

#include "player/HangedPlayer.h"

#include <cstdio>

using namespace platform;
using gameplay::Play;

namespace {

bool Near(const SceneObject& o, Vec3 at, float within) {
    Vec3 d = o.transform().position() - at;
    d.y = 0.0f;
    return glm::length(d) < within;
}

TEST(GameSceneLoseHints, SwingingOnTheHookWhileTheEnemyLooksInGetsTheHangingPlayerCaught) {
    Play g(std::vector<const char*>{}); // a new escape: past the intro, still hanging from the hook
    SceneObject& hanged = g.Obj("HangedPlayer");
    ASSERT_TRUE(hanged.activeInHierarchy());
    const Vec3 lookout = g.Obj("EnemyRound/Waypoint2").transform().position();
    ASSERT_TRUE(g.RunUntil(60.0f, [&] { return Near(g.enemy(), lookout, 0.5f); }))
        << "the enemy never came to look into the cell";

    // The player swings hard while the enemy stands at the bars.
    for (int i = 0; i < 20 && !g.sight().Spotted; ++i) {
        g.Hold(i % 2 ? Key::S : Key::W, 0.5f);
    }
    ASSERT_TRUE(g.sight().Spotted) << "the enemy did not see the swinging body";
    EXPECT_FALSE(hanged.GetComponent<game::HangedPlayer>()->enabled()) << "the swing controls are taken away";
    EXPECT_TRUE(hanged.CompareTag("HangedPlayer"));

    ASSERT_TRUE(g.WaitForLoseScreen(20.0f)) << "no lose screen; enemy at " << g.enemy().transform().position().x << ", " << g.enemy().transform().position().z;
    EXPECT_EQ(g.ShownHints(), std::vector<int>{0});
    ASSERT_TRUE(g.WaitForRestart(10.0f));
    EXPECT_TRUE(g.Obj("HangedPlayer").activeInHierarchy()) << "the new attempt starts on the hook again";
    EXPECT_FALSE(g.Obj("PlayerRoot/Player").activeSelf());
}

} // namespace
