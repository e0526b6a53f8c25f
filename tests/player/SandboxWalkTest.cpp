// The sandbox walk: the input script of content/input/sandbox-walk.txt run
// against the sandbox scene, as a headless run would, frame by frame. The
// player must end in the north room having passed through his cell, the low
// passage and the shaft zone, and the loose box must have been pushed.

#include "tests/support/EngineFixture.h"

#include "player/FirstPersonController.h"

#include "platform/input/InputScript.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Seen {
    bool home = false;
    bool crouched = false;
    bool underLowCeiling = false;
    bool shaft = false;
    bool running = false;
    bool jumped = false;
    float lowestHeadroom = 1e9f; // lowest player scale seen, y
};

void RunWalk(float dt) {
    auto engine = testing_support::MakeEngine();
    engine->LoadSceneNow("Sandbox");
    // The walk is the player's: the sandbox's patrolling enemy, which has
    // tests of its own, would stand in his way or catch him.
    if (SceneObject* enemy = engine->FindWithTag("Enemy")) {
        enemy->SetActive(false);
    }
    InputScript script = InputScript::Load(engine->contentDir() / "input" / "sandbox-walk.txt");

    SceneObject* player = engine->FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->name(), "FPSController");
    auto* fpc = player->GetComponent<game::FirstPersonController>();
    ASSERT_NE(fpc, nullptr);
    ASSERT_TRUE(fpc->PcControls);
    SceneObject* box = engine->Find("PushBox");
    ASSERT_NE(box, nullptr);
    const Vec3 boxStart = box->transform().position();

    Seen seen;
    bool leftHome = false;
    for (int frame = 0; frame < 5000 && !script.finished(); ++frame) {
        script.FeedFrame(engine->input(), dt);
        engine->RunFrame(dt);
        seen.home |= fpc->InHome;
        leftHome |= seen.home && !fpc->InHome;
        seen.crouched |= fpc->crouch;
        seen.underLowCeiling |= fpc->crouchLimiter;
        seen.shaft |= fpc->InShaft;
        seen.running |= !fpc->m_IsWalking;
        seen.jumped |= fpc->m_Jumping;
    }
    ASSERT_TRUE(script.finished());

    Vec3 end = player->transform().position();
    EXPECT_TRUE(seen.home) << "never in the home zone";
    EXPECT_TRUE(leftHome) << "never left the home zone";
    EXPECT_FALSE(fpc->InHome);
    EXPECT_TRUE(seen.running);
    EXPECT_TRUE(seen.jumped);
    EXPECT_TRUE(seen.crouched);
    EXPECT_TRUE(seen.underLowCeiling) << "never under the low passage's zone";
    EXPECT_TRUE(seen.shaft) << "never in the shaft zone";
    EXPECT_FALSE(fpc->crouch) << "still crouching at the end";
    EXPECT_FALSE(fpc->crouchLimiter);

    // He ends standing in the north room, beyond the low passage (z 7.5..8.5).
    EXPECT_GT(end.z, 12.0f) << "end " << end.x << ", " << end.y << ", " << end.z;
    EXPECT_NEAR(end.x, 5.0f, 0.5f);
    EXPECT_NEAR(end.y, 0.92f, 0.1f);
    Vec3 boxEnd = box->transform().position();
    EXPECT_GT(boxEnd.z - boxStart.z, 0.5f) << "the box was not pushed far enough";
    EXPECT_LT(end.z, boxEnd.z) << "the player passed the box";
}

TEST(SandboxWalk, ReachesTheNorthRoomThroughEveryZoneAndPushesTheBox) {
    // At the physics step, and at the headless run's default frame time.
    RunWalk(0.02f);
    RunWalk(1.0f / 60.0f);
}

} // namespace
