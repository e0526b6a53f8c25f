// The player's zones in the real "GameScene": the hole dug through the cell
// wall is too low to stand up in, and the floor dug in the hall is the shaft
// where being seen blacks the screen out.

#include "tests/e2e/LevelPlay.h"

#include "enemy/EnemyVision.h"
#include "player/FirstPersonController.h"

#include "platform/anim/Animator.h"

#include <gtest/gtest.h>

using namespace platform;
using level_play::kDt;
using level_play::Level;

namespace {

game::FirstPersonController& Controller(Level& g) {
    return *g.player().GetComponent<game::FirstPersonController>();
}

// Turns him with the mouse by `degrees` to the right.
void TurnRight(Level& g, float degrees) {
    float perPixel = Controller(g).m_MouseLook.XSensitivity * Input::kMouseAxisPerPixel;
    g.e->input().MouseMotion(Vec2(degrees / perPixel, 0.0f));
    g.Seconds(0.1f);
}

TEST(GameScenePlayerZones, InTheHoleDugThroughTheCellWallHeStaysCrouched) {
    Level g({"diggedWall"});
    game::FirstPersonController& fpc = Controller(g);
    g.player().transform().SetPosition(Vec3(-1.8f, 0.92f, -2.1f)); // in the cell, before the hole
    TurnRight(g, 90.0f);                                            // facing east, to the store
    g.Tap(Key::LeftControl);
    ASSERT_TRUE(fpc.crouch);

    // Crawls in under the lintel and tries to stand up there.
    g.e->input().KeyDown(Key::W);
    ASSERT_TRUE(g.RunUntil(4.0f, [&] { return g.player().transform().position().x > -0.7f; }))
        << "he did not get into the hole";
    g.e->input().KeyUp(Key::W);
    g.Tap(Key::LeftControl);
    EXPECT_TRUE(fpc.crouch) << "no room to stand up in the hole";

    // Out on the store's side he can.
    g.e->input().KeyDown(Key::W);
    ASSERT_TRUE(g.RunUntil(4.0f, [&] { return g.player().transform().position().x > 0.6f; }))
        << "he did not come through the hole";
    g.e->input().KeyUp(Key::W);
    g.Seconds(0.1f);
    g.Tap(Key::LeftControl);
    EXPECT_FALSE(fpc.crouch);
}

TEST(GameScenePlayerZones, AtTheDugFloorHeIsInTheShaftAndBeingSeenThereBlacksTheScreenOut) {
    Level g({"screwCage"}); // the wall cage over the soft floor is open
    game::FirstPersonController& fpc = Controller(g);
    g.StandAndLook(6.0f, 7.3f, "Escape/Hall/DigFloor"); // where he digs it from
    g.Seconds(0.1f);
    EXPECT_TRUE(fpc.InShaft);

    auto& sight = *g.Obj("Enemy").GetComponent<game::EnemyVision>();
    sight.PlayerSpotted();
    g.Seconds(0.1f);
    EXPECT_TRUE(g.Obj("BlackScreen").GetComponent<Animator>()->GetBool("BlackScreen"));

    g.StandAndLook(3.8f, 6.5f, "Escape/Hall/DigFloor");
    g.Seconds(0.1f);
    EXPECT_FALSE(fpc.InShaft) << "a step away he is out of it";
}

} // namespace
