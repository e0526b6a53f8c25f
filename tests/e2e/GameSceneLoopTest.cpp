// The real "GameScene" as one attempt of the escape: the intro, the enemy's
// round, a sighting, the catch, the lose screen and the restart.

#include "tests/e2e/GameScenePlay.h"

#include "platform/anim/Animator.h"

using namespace platform;

namespace {

// The loop's own names for the shared play helpers.
struct Game : gameplay::Play {
    explicit Game(bool introSeen = true)
        : Play(introSeen ? std::vector<const char*>{"hookFree"} : std::vector<const char*>{}, introSeen) {}
    SceneObject* Path(const std::string& path) const { return Find(path); }
    SceneObject& Player() const { return player(); }
    SceneObject& Enemy() const { return enemy(); }
};

TEST(GameSceneLoop, AFreshGameOpensOnTheIntroThenThePlayerHangsOnTheHook) {
    Game g(false);
    SceneObject* player = g.Path("PlayerRoot/Player");
    SceneObject* intro = g.Path("Intro");
    SceneObject* hanged = g.Path("HangedPlayer");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(intro, nullptr);
    ASSERT_NE(hanged, nullptr);
    EXPECT_FALSE(player->activeSelf()) << "the free player waits for the hanging start";
    EXPECT_TRUE(intro->activeSelf());
    ASSERT_TRUE(g.RunUntil(8.0f, [&] { return !intro->activeSelf(); })) << "the intro never ended";
    EXPECT_EQ(g.e->prefs().GetInt("Intro", 0), 1);
    EXPECT_TRUE(hanged->activeInHierarchy());
    EXPECT_FALSE(player->activeSelf());

    // The fall off the hook hands over to the free player and is a checkpoint.
    hanged->GetComponent<Animator>()->SetTrigger("Fall");
    ASSERT_TRUE(g.RunUntil(5.0f, [&] { return player->activeSelf(); })) << "the fall never freed the player";
    EXPECT_FALSE(hanged->activeSelf());
    EXPECT_TRUE(g.Path("Escape/Cell/SackFloor")->activeSelf());
    EXPECT_EQ(g.e->prefs().GetInt("hookFree", 0), 1);
}

TEST(GameSceneLoop, TheEnemyPatrolsSeesCatchesAndTheGameRestarts) {
    Game g;
    SceneObject& enemy = g.Enemy();
    const Vec3 start = enemy.transform().position();
    // The round: after the first wait the enemy walks towards its waypoints.
    ASSERT_TRUE(g.RunUntil(15.0f, [&] { return glm::length(enemy.transform().position() - start) > 2.0f; }))
        << "the enemy never left its first waypoint";
    EXPECT_FALSE(g.sight().Spotted) << "the player in his cell is out of sight";

    // The player steps out in front of the enemy.
    Vec3 forward = enemy.transform().forward();
    forward.y = 0.0f;
    forward = NormalizedOrZero(forward);
    Vec3 spot = enemy.transform().position() + forward * 4.0f;
    g.Player().transform().SetPosition(Vec3(spot.x, 0.92f, spot.z));
    ASSERT_TRUE(g.RunUntil(3.0f, [&] { return g.sight().Spotted; })) << "the enemy did not see the player";
    EXPECT_TRUE(enemy.GetComponent<game::AICharacterControl>()->Alarmed);

    ASSERT_TRUE(g.RunUntil(10.0f, [&] { return g.lose().Catched; })) << "the enemy did not catch the player";

    // The enemy's catch animation drives the player's side: scream, drone,
    // then the lose screen (after an ad) and the restart 4 s later.
    SceneObject* screen = g.Path("LoseCanvas/LoseScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->activeSelf());
    ASSERT_TRUE(g.RunUntil(4.0f, [&] {
        g.DismissAdPanels();
        return screen->activeSelf();
    })) << "the lose screen never showed";
    int hint = enemy.GetComponent<game::ThirdPersonCharacter>()->LoseHints;
    SceneObject* shown = g.Path("LoseCanvas/LoseScreen/Hint" + std::to_string(hint));
    ASSERT_NE(shown, nullptr) << hint;
    EXPECT_TRUE(shown->activeSelf()) << "the hint of what gave the player away";

    // The reload brings a fresh lose screen, hidden again.
    ASSERT_TRUE(g.RunUntil(10.0f, [&] {
        g.DismissAdPanels();
        SceneObject* fresh = g.Path("LoseCanvas/LoseScreen");
        return fresh && !fresh->activeSelf() && g.e->time().timeScale > 0.0f;
    })) << "the game did not restart";
    EXPECT_EQ(g.e->sceneName(), "GameScene");
    EXPECT_FALSE(g.lose().Catched);
    EXPECT_FALSE(g.Path("LoseCanvas/LoseScreen")->activeSelf());
}

} // namespace
