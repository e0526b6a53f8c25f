// The difficulty chosen on the title screen, as the enemy of the real
// "GameScene" plays it: easy, normal and hard walk its round at different
// paces and see to different reaches (normal is the scene's enemy exactly),
// and in practice it walks its round past a player in plain sight and never
// chases or catches him.

#include "tests/e2e/GameScenePlay.h"

#include "platform/math/Math.h"

using namespace platform;
using gameplay::Play;

namespace {

/// A game (the player free, his spoon in hand) with the difficulty stored.
std::unique_ptr<Play> WithDifficulty(const char* difficulty) {
    auto g = std::make_unique<Play>();
    g->e->prefs().SetString("settings.difficulty", difficulty);
    g->e->LoadSceneNow("GameScene");
    g->e->RunFrame(gameplay::kDt);
    g->DismissAdPanels(); // the ad every load after the first asks for
    return g;
}

/// Ground the enemy covers in `seconds` of its round.
float Walked(Play& g, float seconds) {
    float walked = 0.0f;
    Vec3 last = g.enemy().transform().position();
    g.RunUntil(seconds, [&] {
        Vec3 now = g.enemy().transform().position();
        Vec3 d = now - last;
        d.y = 0.0f;
        walked += glm::length(d);
        last = now;
        return false;
    });
    return walked;
}

TEST(GameSceneDifficulty, EasyNormalAndHardScaleTheEnemysPaceAndSight) {
    struct Case {
        const char* difficulty;
        float range;
    };
    const Case cases[] = {{"easy", 7.0f}, {"normal", 10.0f}, {"hard", 13.0f}};
    std::vector<float> walked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        auto g = WithDifficulty(c.difficulty);
        EXPECT_NEAR(g->sight().Range, c.range, 1e-4f);
        EXPECT_FALSE(g->sight().Blind);
        // The same seed gives the same waits; only the pace differs.
        walked.push_back(Walked(*g, 12.0f));
    }
    EXPECT_GT(walked[0], 1.0f) << "the enemy walks its round";
    EXPECT_LT(walked[0], walked[1] * 0.92f) << "easy is slower than normal";
    EXPECT_GT(walked[2], walked[1] * 1.08f) << "hard is faster than normal";

    auto normal = WithDifficulty("normal");
    EXPECT_FLOAT_EQ(normal->body().m_AnimSpeedMultiplier, 1.0f) << "normal is the scene's enemy";
}

TEST(GameSceneDifficulty, InPracticeTheEnemyWalksPastAndNeverCatches) {
    // The same meeting on normal and in practice: a tool in hand, out in the
    // hall right in front of the enemy.
    for (bool practice : {false, true}) {
        SCOPED_TRACE(practice ? "practice" : "normal");
        auto g = WithDifficulty(practice ? "practice" : "normal");
        EXPECT_EQ(g->sight().Blind, practice);
        g->Take(-5.9f, -1.2f, "Escape/Cell/Spoon");
        ASSERT_EQ(g->inventory().Spoon, 1);
        ASSERT_TRUE(g->RunUntil(60.0f, [&] { return g->enemy().transform().position().z > 4.0f; }))
            << "the enemy keeps its round";
        const Transform& t = g->enemy().transform();
        Vec3 ahead = t.position() + NormalizedOrZero(Vec3(t.forward().x, 0.0f, t.forward().z)) * 1.5f;
        g->Stand(ahead.x, ahead.z);
        Vec3 from = t.position();
        bool caught = g->RunUntil(8.0f, [&] { return g->lose().Catched; });
        EXPECT_EQ(g->sight().Spotted, !practice);
        EXPECT_EQ(caught, !practice);
        if (practice) {
            EXPECT_FALSE(g->brain().Alarmed);
            EXPECT_GT(glm::length(t.position() - from), 0.5f) << "it walks on";
            // The crawl passage's rattle does not give him away either.
            g->sight().PlayerSpotted();
            EXPECT_FALSE(g->brain().Alarmed);
        }
    }
}

} // namespace
