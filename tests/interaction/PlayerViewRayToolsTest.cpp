// Tools: taking one into the hand, the counters and checkpoints it sets,
// dropping it, and the tool animations a held action starts and stops.

#include "tests/interaction/LookRayRoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lookray_tests {
namespace {

using platform::Key;

// Takes, uses and drops tools in a loaded room and checks what follows in four places: the
// inventory counters, the save's checkpoints, the tool object itself and the animator of the tool
// holder. A table names a tool together with the member expected to change, and the tests compare
// that member with the full lists of counters and checkpoints, so a stray change elsewhere fails
// too. Input goes through the room's helpers: aim, then press or tap a key. Each test, and each
// row of a table, loads its own room, so a tool in hand never carries over.
struct ToolCase {
    const char* tool;
    std::int32_t game::Inventory::*counter; // null: a tool of no kind
    std::int32_t game::Save::*checkpoint;   // null: none recorded
};

// Has to stay complete: a counter left out of this list is simply not checked by the tests that
// walk it.
std::vector<std::int32_t game::Inventory::*> AllCounters() {
    using I = game::Inventory;
    return {&I::Spoon, &I::WoodFile, &I::Screwdriver, &I::Shovel, &I::Key, &I::Key1, &I::PickAxe};
}

// Six checkpoints stand against seven counters, because taking the spoon records none.
std::vector<std::int32_t game::Save::*> AllToolCheckpoints() {
    using S = game::Save;
    return {&S::getWoodFile, &S::screwDriver, &S::getShovel, &S::getKey1, &S::getKey2, &S::pickAxe};
}

class TakeTool : public ::testing::TestWithParam<bool> {};

// The parameter is handed to LoadRoom: true runs the desktop mode, false the phone mode.
TEST_P(TakeTool, EachKindSetsOnlyItsCounterAndItsCheckpoint) {
    using I = game::Inventory;
    using S = game::Save;
    // The two keys are numbered differently on each side: Key goes with getKey1, and Key1 with
    // getKey2.
    const std::vector<ToolCase> cases{
        {"Spoon", &I::Spoon, nullptr},
        {"WoodFile", &I::WoodFile, &S::getWoodFile},
        {"ScrewDriver", &I::Screwdriver, &S::screwDriver},
        {"Shovel", &I::Shovel, &S::getShovel},
        {"Key", &I::Key, &S::getKey1},
        {"Key1", &I::Key1, &S::getKey2},
        {"PickAxe", &I::PickAxe, &S::pickAxe},
        {"Stick", nullptr, nullptr}, // on no tool layer: taken, but counts as nothing
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.tool);
        Room r = LoadRoom(GetParam());
        platform::SceneObject& tool = r.Obj(c.tool);
        r.Take(c.tool);
        for (auto counter : AllCounters()) {
            // Compares member pointers, not values. For Shovel one counter must be 1 and the other
            // six 0; for Stick the null pointer equals none of them, so all seven must be 0.
            EXPECT_EQ(r.inv->*counter, counter == c.counter ? 1 : 0);
        }
        for (auto checkpoint : AllToolCheckpoints()) {
            // Spoon and Stick have a null checkpoint, so for them all six must stay 0.
            EXPECT_EQ(r.save->*checkpoint, checkpoint == c.checkpoint ? 1 : 0);
        }
        platform::SceneObject& hand = r.Obj("ToolPoint");
        EXPECT_EQ(tool.transform().parent(), &hand.transform());
        EXPECT_NEAR(glm::distance(tool.transform().position(), hand.transform().position()), 0.0f, 1e-4f);
        // In the hand the tool is out of the simulation: kinematic, without gravity and with its
        // collider off. TakingASecondToolDropsTheFirst checks that a drop reverses all three.
        EXPECT_TRUE(tool.GetComponent<platform::Rigidbody>()->isKinematic());
        EXPECT_FALSE(tool.GetComponent<platform::Rigidbody>()->useGravity());
        EXPECT_FALSE(tool.GetComponent<platform::Collider>()->enabled());
        EXPECT_FALSE(tool.transform().Find("ShineEffect")->object().activeSelf());
        // Holds for Stick as well: a tool of no kind still occupies the hand, although no counter
        // shows it.
        EXPECT_EQ(r.ray->Tool1, &tool);
        EXPECT_TRUE(r.fpc->Active);
        EXPECT_EQ(r.Obj("Controls/Put").activeSelf(), !GetParam()); // the put control on phones only
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TakeTool, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Desktop" : "Phone";
                         });

// Reads the stored preference rather than the save's field, so setting the field alone would not
// pass.
TEST(Tools, CheckpointOfATakenToolIsStored) {
    Room r = LoadRoom(true);
    r.Take("Shovel");
    EXPECT_EQ(r.e().prefs().GetInt("getShovel"), 1);
}

TEST(Tools, TakingASecondToolDropsTheFirst) {
    Room r = LoadRoom(true);
    r.Take("Spoon");
    platform::SceneObject& spoon = r.Obj("Spoon");
    // Read before the second take, because that take drops the spoon and starts its fall.
    float heldAt = spoon.transform().position().y;
    r.Take("WoodFile");
    // The counter returns to 0 on the drop, so it tells what is in the hand now, not what was ever
    // taken.
    EXPECT_EQ(r.inv->Spoon, 0);
    EXPECT_EQ(r.inv->WoodFile, 1);
    EXPECT_EQ(spoon.transform().parent(), nullptr);
    EXPECT_FALSE(spoon.GetComponent<platform::Rigidbody>()->isKinematic());
    EXPECT_TRUE(spoon.GetComponent<platform::Rigidbody>()->useGravity());
    EXPECT_TRUE(spoon.GetComponent<platform::Collider>()->enabled());
    EXPECT_TRUE(spoon.transform().Find("ShineEffect")->object().activeSelf());
    EXPECT_EQ(r.ray->Tool1, &r.Obj("WoodFile"));
    // Under a gravity of 9.81 a free fall covers about 0.44 in 0.3 seconds, well past the 0.1
    // asked for below.
    r.Seconds(0.3f);
    EXPECT_LT(spoon.transform().position().y, heldAt - 0.1f); // it falls from the hand
}

TEST(Tools, PickAxeIsHalfSizeInHandAndFullSizeWhenDropped) {
    Room r = LoadRoom(true);
    platform::SceneObject& axe = r.Obj("PickAxe");
    // The starting scale differs from both 0.5 and 1, so each later check proves that the scale
    // was written. The drop sets 1 and does not bring back 0.8.
    ASSERT_FLOAT_EQ(axe.transform().localScale().x, 0.8f);
    r.Take("PickAxe");
    EXPECT_EQ(axe.transform().localScale(), platform::Vec3(0.5f));
    r.Tap(Key::G); // the put key lets go of the tool in hand
    EXPECT_EQ(r.inv->PickAxe, 0);
    EXPECT_EQ(axe.transform().parent(), nullptr);
    EXPECT_EQ(axe.transform().localScale(), platform::Vec3(1.0f));
    EXPECT_FALSE(r.fpc->Active);
}

TEST(Tools, NoToolIsTakenWhileTheHandsAreBusy) {
    Room r = LoadRoom(true);
    r.Aim("Crate");
    r.Tap(Key::E);
    // Without a crate really in the hands the rest would test an ordinary take, so the test ends
    // here if the grab failed.
    ASSERT_TRUE(r.ray->Grabed);
    r.Take("Spoon");
    EXPECT_EQ(r.inv->Spoon, 0);
    EXPECT_EQ(r.Obj("Spoon").transform().parent(), nullptr);
    EXPECT_EQ(r.ray->Tool1, nullptr);
}

TEST(Tools, PickAxeBlowWaitsOutTheCoolDown) {
    for (bool coolDown : {true, false}) {
        SCOPED_TRACE(coolDown ? "cool-down" : "free");
        Room r = LoadRoom(true);
        r.Take("PickAxe");
        r.fpc->CoolDown = coolDown;
        r.Aim("AxeWall");
        r.Press(Key::E);
        EXPECT_TRUE(r.ray->isPressed);
        // The press is registered in both runs; the cool-down holds back only the animation.
        EXPECT_EQ(r.ToolHolder().GetBool("PickAxe"), !coolDown);
    }
}

TEST(Tools, EachToolPlaysItsAnimationAndReleaseStopsTheLoopingOnes) {
    struct Case {
        const char* tool;
        const char* target;
        const char* parameter;
        bool stopsOnRelease; // bools stop, triggers play once
    };
    // Key and Key1 drive the same animator parameter, Key.
    const std::vector<Case> cases{
        {"Spoon", "DigWall", "Spoon", true},
        {"Key", "CellDoor", "Key", false},
        {"Key1", "CellDoor", "Key", false},
        {"PickAxe", "AxeWall", "PickAxe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Room r = LoadRoom(true);
        r.Take(c.tool);
        r.Aim(c.target);
        r.Press(Key::E);
        EXPECT_TRUE(r.ToolHolder().GetBool(c.parameter));
        r.Release(Key::E);
        // A trigger must still read true after the release, since letting go does not take it
        // back; the spoon's bool must have gone from true to false.
        EXPECT_EQ(r.ToolHolder().GetBool(c.parameter), !c.stopsOnRelease);
        for (const char* loop : {"ScrewDriver", "Spoon", "Shovel", "WoodFile"}) {
            EXPECT_FALSE(r.ToolHolder().GetBool(loop)) << loop;
        }
    }
}

} // namespace
} // namespace lookray_tests
