// The first-person hands: they follow the player's position and turn toward
// their target by a fraction of the remaining turn each frame.

#include "tests/support/EngineFixture.h"

#include "player/PlayerHands.h"

#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(PlayerHands, TurnTowardTheTargetFromWhereTheyWereThenFollowThePlayer) {
    auto engine = testing_support::MakeEngine();
    SceneObject& player = engine->CreateObject("Eye");
    SceneObject& target = engine->CreateObject("Target");
    SceneObject& handsObject = engine->CreateObject("Hands");
    auto& hands = handsObject.AddComponent<game::PlayerHands>();
    hands.Player = &player;
    hands.Target = &target.transform();
    hands.RotationalDamp = 5.0f; // 5 x 0.02 s: a tenth of the turn per frame

    // The target lies due east of the hands, but due north of where the player is.
    target.transform().SetPosition(Vec3(10, 0, 0));
    player.transform().SetPosition(Vec3(10, 0, -10));
    engine->RunFrame(0.02f);
    EXPECT_NEAR(ToEuler(handsObject.transform().rotation()).y, 9.0f, 1e-3f)
        << "a tenth of the 90 degree turn east";
    EXPECT_EQ(handsObject.transform().position(), player.transform().position());

    // From the player's place the target is straight ahead: they turn back toward north.
    engine->RunFrame(0.02f);
    EXPECT_NEAR(ToEuler(handsObject.transform().rotation()).y, 8.1f, 1e-3f);

    // Without a target they only follow.
    hands.Target = nullptr;
    player.transform().SetPosition(Vec3(1, 2, 3));
    engine->RunFrame(0.02f);
    EXPECT_EQ(handsObject.transform().position(), Vec3(1, 2, 3));
    EXPECT_NEAR(ToEuler(handsObject.transform().rotation()).y, 8.1f, 1e-3f);
}

} // namespace
