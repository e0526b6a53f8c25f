// The passage under the hall floor in the real "GameScene": once the floor is
// dug, using the hole plays the cutscene in which the player's double crawls
// through the tunnel to the hatch in the cell, and the player stands there
// when it ends. Carried bolts rattle on the way; the enemy touching the
// double catches the player.

#include "tests/support/EngineFixture.h"
#include "tests/support/ScreenInput.h"

#include "enemy/AICharacterControl.h"
#include "enemy/EnemyVision.h"
#include "enemy/LosePlayer.h"
#include "enemy/ThirdPersonCharacter.h"
#include "interaction/ActionObject.h"
#include "interaction/Inventory.h"
#include "player/FirstPersonController.h"

#include "platform/anim/Animator.h"
#include "platform/graphics/Camera.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::FindPath;

namespace {

using testing_support::kStep;
/// Where the tunnel comes up: the hatch in the cell's floor, at standing height.
const Vec3 kHatch(-2.0f, 0.92f, -3.2f);

struct Hall {
    std::unique_ptr<Engine> e = testing_support::MakeEngine();

    explicit Hall(bool floorDugBefore = false) {
        e->prefs().SetInt("Intro", 1);
        e->prefs().SetInt("hookFree", 1);
        e->prefs().SetInt("screwCage", 1); // the cage over the soft floor is off
        if (floorDugBefore) {
            e->prefs().SetInt("digedFloor", 1);
        }
        e->LoadSceneNow("GameScene");
        e->RunFrame(kStep);
    }
    SceneObject& Obj(const std::string& path) const {
        SceneObject* o = FindPath(*e, path);
        if (!o) {
            throw std::runtime_error("no object " + path);
        }
        return *o;
    }
    SceneObject& player() const { return Obj("PlayerRoot/Player/FPSController"); }
    SceneObject& scene() const { return Obj("Escape/Hall/FloorPassageScene"); }
    SceneObject& twin() const { return Obj("Escape/Hall/FloorPassageScene/PlayerScene"); }
    game::Inventory& inventory() const { return *player().GetComponent<game::Inventory>(); }

    /// Stands by the hole and holds E on it, as a player would.
    void UseTheHole() {
        player().transform().SetPosition(Vec3(6.0f, 0.92f, 5.6f));
        e->RunFrame(kStep);
        Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/Eyes")
            .transform()
            .LookAt(Obj("Escape/Hall/FloorPassage").transform().position());
        e->RunFrame(kStep);
        e->input().KeyDown(Key::E);
        testing_support::RunSeconds(*e, 0.8f, kStep);
        e->input().KeyUp(Key::E);
        e->RunFrame(kStep);
    }
};

TEST(GameScenePassage, TheUndugFloorHidesThePassage) {
    Hall h;
    h.UseTheHole();
    EXPECT_FALSE(h.scene().activeSelf()) << "the soft floor lies over the passage";
    EXPECT_TRUE(h.player().activeInHierarchy());
}

TEST(GameScenePassage, TheDugHoleLeadsThroughTheTunnelToTheCell) {
    for (bool dugBefore : {false, true}) {
        SCOPED_TRACE(dugBefore ? "dug before the restart" : "dug in play");
        Hall h(dugBefore);
        h.Obj("Enemy").SetActive(false); // a quiet passage
        if (!dugBefore) {
            // What the shovel's completed dig does.
            h.Obj("Escape/Hall/DigFloor").GetComponent<game::ActionObject>()->DoSmthng();
        }
        h.UseTheHole();
        ASSERT_TRUE(h.scene().activeSelf()) << "the hole starts the passage";
        EXPECT_FALSE(h.player().activeInHierarchy());
        EXPECT_TRUE(h.twin().activeSelf());
        Camera* view = MainCamera(*h.e);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->object().name(), "DoubleCamera") << "the view follows the double";

        testing_support::RunSeconds(*h.e, 4.0f, kStep);
        EXPECT_LT(h.twin().transform().position().y, -0.5f) << "under the floor";
        testing_support::RunSeconds(*h.e, 5.0f, kStep);
        EXPECT_FALSE(h.twin().activeSelf());
        ASSERT_TRUE(h.player().activeInHierarchy());
        EXPECT_LT(glm::length(h.player().transform().position() - kHatch), 0.1f)
            << "the player stands at the hatch in the cell";
        testing_support::RunSeconds(*h.e, 0.2f, kStep);
        EXPECT_TRUE(h.player().GetComponent<game::FirstPersonController>()->InHome) << "home in the cell";
    }
}

TEST(GameScenePassage, OnlyThePassageCanBeSkippedAndAfterItTheClicksAreThePlayers) {
    Hall h(true);
    h.Obj("Enemy").SetActive(false);
    SceneObject& skip = h.Obj("Canvas/SkipButton");
    const CursorState& cursor = h.e->input().cursor();
    auto click = [&] {
        h.e->input().MouseButtonDown(MouseButton::Left);
        h.e->RunFrame(kStep);
        h.e->input().MouseButtonUp(MouseButton::Left);
        h.e->RunFrame(kStep);
    };
    h.UseTheHole();
    ASSERT_TRUE(h.twin().activeSelf());
    click();
    EXPECT_TRUE(skip.activeSelf()) << "a click in the tunnel offers the skip";
    ASSERT_TRUE(testing_support::RunUntil(*h.e, 10.0f, [&] { return !h.twin().activeSelf(); }, kStep));
    testing_support::RunSeconds(*h.e, 3.2f, kStep);
    ASSERT_FALSE(skip.activeSelf()) << "the button hides after its 3 s";

    // Back in the cell, the player clicks to take the mouse again and goes on.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        click();
        testing_support::RunSeconds(*h.e, 0.5f, kStep);
        EXPECT_FALSE(skip.activeSelf()) << "no skip button once the passage is over";
        EXPECT_TRUE(cursor.locked) << "the mouse look keeps the cursor";
        EXPECT_FALSE(cursor.visible);
    }
}

TEST(GameScenePassage, BoltsRattleInTheTunnelOnlyFromTwoOn) {
    for (int bolts : {1, 2}) {
        SCOPED_TRACE(bolts);
        Hall h(true);
        h.inventory().Bolt = bolts;
        h.UseTheHole();
        testing_support::RunSeconds(*h.e, 4.2f, kStep);
        auto& sight = *h.Obj("Enemy").GetComponent<game::EnemyVision>();
        EXPECT_EQ(h.Obj("Escape/Hall/FloorPassageScene/PlayerScene/BoltRattle").activeSelf(), bolts >= 2);
        EXPECT_EQ(sight.Spotted, bolts >= 2) << "the rattle gives him away";
        EXPECT_EQ(h.Obj("Enemy").GetComponent<game::ThirdPersonCharacter>()->LoseHints == 5, bolts >= 2);
    }
}

TEST(GameScenePassage, TheEnemyTouchingTheDoubleCatchesThePlayer) {
    Hall h(true);
    h.UseTheHole();
    ASSERT_TRUE(h.twin().activeSelf());
    SceneObject& enemy = h.Obj("Enemy");
    enemy.transform().SetPosition(h.twin().transform().position());
    testing_support::RunFrames(*h.e, 3, kStep);
    EXPECT_FALSE(h.twin().activeSelf()) << "the passage ends at once";
    ASSERT_TRUE(h.player().activeInHierarchy());
    EXPECT_TRUE(h.player().GetComponent<game::LosePlayer>()->Catched);
    EXPECT_FALSE(h.player().GetComponent<game::FirstPersonController>()->enabled());
    // It was only on its round, yet its own side of the catch follows: it
    // stops and plays the catch that leads to the lose screen (a caught
    // player is not left standing without one).
    testing_support::RunSeconds(*h.e, 0.5f, kStep);
    EXPECT_TRUE(enemy.GetComponent<Animator>()->GetBool("Catch")) << "the enemy's catch did not follow";
    EXPECT_FALSE(enemy.GetComponent<game::AICharacterControl>()->enabled()) << "it walks on";
}

} // namespace
