// The first puzzles of the real "GameScene", played through the look ray: the
// spoon under the bed digs the wall between the cell and the storeroom, the
// wood file from the storeroom's shelf saws its cage door.

#include "tests/e2e/LevelPlay.h"

#include "interaction/ActionObject.h"
#include "interaction/Inventory.h"

#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

using namespace platform;
using level_play::kDt;

namespace {

using Cell = level_play::Level;

TEST(GameSceneSpoon, TheSpoonDigsThroughTheWallAndTheHoleIsACheckpoint) {
    Cell c;
    EXPECT_EQ(c.inventory().Spoon, 0);
    c.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
    c.Hold(Key::E, 0.1f);
    ASSERT_EQ(c.inventory().Spoon, 1) << "the spoon was not taken";

    SceneObject& wall = c.Obj("Escape/Cell/DigWall");
    SceneObject& hole = c.Obj("Escape/Cell/DigWall/Stage5");
    EXPECT_FALSE(hole.activeSelf());
    c.StandAndLook(-1.3f, -2.1f, "Escape/Cell/DigWall");
    c.Hold(Key::E, 6.0f);
    EXPECT_EQ(c.e->prefs().GetInt("diggedWall", 0), 1);
    EXPECT_TRUE(hole.activeSelf()) << "the dug wall opens into the storeroom";
    EXPECT_FALSE(c.Obj("Escape/Cell/DigWall/Stage0").activeSelf());
    EXPECT_FALSE(wall.GetComponent<BoxCollider>()->enabled()) << "the wall no longer blocks the way";
}

} // namespace

namespace {

TEST(GameSceneWoodFile, TheFileFromTheShelfSawsTheStoreroomCageDoor) {
    Cell c;
    PreferenceStore* prefs = &c.e->prefs();
    c.StandAndLook(2.4f, -3.0f, "Escape/Store/WoodFile");
    c.Hold(Key::E, 0.1f);
    ASSERT_EQ(c.inventory().WoodFile, 1) << "the wood file was not taken";
    EXPECT_EQ(prefs->GetInt("getWoodFile", 0), 1) << "taking the file is a checkpoint";

    SceneObject& door = c.Obj("Escape/Store/CageDoor");
    c.StandAndLook(1.5f, -1.0f, "Escape/Store/CageDoor");
    c.Hold(Key::E, 6.0f);
    EXPECT_EQ(prefs->GetInt("sawedDoor", 0), 1);
    EXPECT_TRUE(c.Obj("Escape/Store/CageDoor/Stage5").activeSelf()) << "the bars are sawn through";
    EXPECT_FALSE(door.GetComponent<BoxCollider>()->enabled()) << "the door no longer blocks the way";
}

} // namespace

namespace {

TEST(GameSceneScrewDriver, ItLiesInTheStoresDrawerAndARestartShowsTheDrawerOpenWithItInside) {
    Cell c;
    c.Obj("Enemy").SetActive(false);
    SceneObject& drawer = c.Obj("Escape/Store/Drawer");
    SceneObject& driver = c.Obj("Escape/Store/Drawer/ScrewDriver");
    const Vec2 stand(0.4f, -2.3f);

    // Shut, the drawer hides it: E on the drawer's front takes nothing.
    c.StandAndLook(stand.x, stand.y, "Escape/Store/Drawer");
    EXPECT_EQ(c.ray().ActionObject, &drawer) << "the drawer is in reach";
    c.StandAndLookAt(stand.x, stand.y, driver.transform().position());
    EXPECT_NE(c.ray().Tool, &driver) << "seen through the shut drawer";
    c.Tap(Key::E);
    EXPECT_EQ(c.inventory().Screwdriver, 0);

    // E held on it pulls it out of the cabinet, the screwdriver with it.
    Vec3 shut = driver.transform().position();
    c.StandAndLook(stand.x, stand.y, "Escape/Store/Drawer");
    c.Hold(Key::E, 0.8f);
    c.Seconds(0.5f);
    Vec3 out = driver.transform().position();
    EXPECT_GT(out.z - shut.z, 0.3f) << "the drawer slid out toward him";
    Bounds cabinet = c.Obj("Escape/Store/Cabinet").GetComponent<Collider>()->bounds();
    EXPECT_GT(out.z, cabinet.center.z + cabinet.extents.z) << "out of the cabinet";
    c.StandAndLookAt(stand.x, stand.y, out);
    EXPECT_EQ(c.ray().Tool, &driver) << "in the open drawer it is in reach";
    c.Tap(Key::E);
    ASSERT_EQ(c.inventory().Screwdriver, 1);
    EXPECT_EQ(c.Pref("screwDriver"), 1);

    // Caught later: the restart shows the drawer as he left it, open, and a
    // screwdriver in it where the first one lay.
    Cell restart({"screwDriver"});
    restart.Obj("Enemy").SetActive(false);
    EXPECT_FALSE(restart.Obj("Escape/Store/Drawer").activeSelf());
    EXPECT_TRUE(restart.Obj("Escape/Store/DrawerOpen").activeSelf());
    SceneObject& spare = restart.Obj("Escape/Store/ScrewDriverGone");
    ASSERT_TRUE(spare.activeInHierarchy());
    restart.Seconds(1.0f);
    EXPECT_LT(glm::length(spare.transform().position() - out), 0.05f) << "it lies in the open drawer";
    restart.StandAndLookAt(stand.x, stand.y, spare.transform().position());
    restart.Tap(Key::E);
    EXPECT_EQ(restart.inventory().Screwdriver, 1) << "taken again after the restart";
}

TEST(GameSceneScrewDriver, TheScrewDriverOpensTheShovelsBoxAndTheShovelDigsTheFloor) {
    Cell c;
    // The hall is the enemy's round; this is about the tools, so he is away.
    c.Obj("Enemy").SetActive(false);
    PreferenceStore& prefs = c.e->prefs();
    c.TakeTool(0.4f, -2.3f, "Escape/Store/Drawer/ScrewDriver");
    ASSERT_EQ(c.inventory().Screwdriver, 1) << "the screwdriver was not taken";
    EXPECT_EQ(prefs.GetInt("screwDriver", 0), 1);

    auto& box = *c.Obj("Escape/Hall/BoxShovel").GetComponent<game::ActionObject>();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::string bolt = "Escape/Hall/BoxBolts/Bolt" + std::to_string(i);
        // Each bolt from the side of the box it sits on, so that no bolt
        // already lying about is in the way.
        Vec3 at = c.Obj(bolt).transform().position();
        Vec3 out = NormalizedOrZero(Vec3(at.x - 5.5f, 0.0f, at.z - 2.0f));
        c.StandAndLook(at.x + out.x * 0.9f, at.z + out.z * 0.9f, bolt);
        c.Hold(Key::E, 2.0f);
        EXPECT_FALSE(c.Obj(bolt).activeSelf()) << "the bolt came out";
        EXPECT_EQ(box.bolt, 3 - i);
    }
    c.StandAndLook(5.5f, 1.0f, "Escape/Hall/BoxShovel");
    const Transform& lid = c.Obj("Escape/Hall/BoxShovel/Lid").transform();
    const float shut = lid.position().y;
    c.Hold(Key::E, 1.0f);
    EXPECT_TRUE(c.Obj("Escape/Hall/Shovel").GetComponent<BoxCollider>()->enabled())
        << "the unbolted box opens by hand and the shovel can be reached";
    testing_support::RunSeconds(*c.e, 0.5f, kDt);
    EXPECT_GT(lid.position().y, shut + 0.3f) << "its lid stands open";
    c.StandAndLook(5.5f, 1.1f, "Escape/Hall/Shovel");
    c.Hold(Key::E, 0.1f);
    EXPECT_EQ(c.inventory().Shovel, 1) << "the shovel was not taken";
    EXPECT_EQ(prefs.GetInt("getShovel", 0), 1);

    // The soft floor by the east wall lies under the wall cage.
    c.StandAndLookAt(4.6f, 6.5f, c.Obj("Escape/Hall/DigFloor").transform().position() + Vec3(-0.4f, 0, 0));
    c.Hold(Key::E, 6.0f);
    EXPECT_EQ(prefs.GetInt("digedFloor", 0), 0) << "the shovel reached the floor through the cage";
    c.inventory().Screwdriver = 1; // the cage's bolts are the cage's own test
    c.inventory().Shovel = 0;
    for (int i = 0; i < 4; ++i) {
        std::string bolt = "Escape/Hall/WallCage/Bolt" + std::to_string(i);
        c.StandAndLook(4.3f, c.Obj(bolt).transform().position().z, bolt);
        c.Hold(Key::E, 2.0f);
    }
    c.inventory().Screwdriver = 0;
    c.inventory().Shovel = 1;
    c.StandAndLook(4.3f, 6.5f, "Escape/Hall/WallCage");
    c.Hold(Key::E, 1.0f);
    ASSERT_FALSE(c.ColliderOn("Escape/Hall/WallCage")) << "the unbolted cage opens by hand";
    c.StandAndLook(5.3f, 6.5f, "Escape/Hall/DigFloor");
    c.Hold(Key::E, 6.0f);
    EXPECT_EQ(prefs.GetInt("digedFloor", 0), 1);
    EXPECT_TRUE(c.Obj("Escape/Hall/DigFloor/Stage5").activeSelf()) << "the hole is open";
}

} // namespace

namespace {

TEST(GameSceneKey, TheFirstKeyOpensTheMetalDoorOutOfTheHall) {
    // Where the key lies once the enemy has dropped it: shown by the key's checkpoint.
    Cell c({"getKey1"});
    c.Obj("Enemy").SetActive(false);
    PreferenceStore& prefs = c.e->prefs();
    c.StandAndLook(1.3f, -1.3f, "Escape/Store/Key1");
    c.Hold(Key::E, 0.1f);
    ASSERT_EQ(c.inventory().Key, 1) << "the key was not taken";

    EXPECT_EQ(prefs.GetInt("doorOpened", 0), 0);
    c.StandAndLook(-0.5f, 11.0f, "Escape/Hall/MetalDoor");
    c.Hold(Key::E, 1.5f);
    EXPECT_EQ(prefs.GetInt("doorOpened", 0), 1);
    EXPECT_FALSE(c.Obj("Escape/Hall/MetalDoorLock").activeSelf()) << "the lock is open";
    EXPECT_FALSE(c.Obj("Escape/Hall/MetalDoor").GetComponent<BoxCollider>()->enabled());
}

} // namespace

namespace {

TEST(GameScenePickAxe, ThePickAxeFromItsBoxBreaksTheWallInFrontOfTheSafe) {
    // Behind the metal door: the pickaxe's box in one corner, the safe's
    // niche walled up in the east wall.
    Cell c({"doorOpened"});
    c.Obj("Enemy").SetActive(false);
    PreferenceStore& prefs = c.e->prefs();
    SceneObject& axe = c.Obj("Escape/Exit/PickAxe");
    EXPECT_FALSE(axe.GetComponent<BoxCollider>()->enabled()) << "the pickaxe lies in its closed box";
    // A plain box: its lid swings up and down again with each use, and
    // the pickaxe can be taken only while it is up.
    const Transform& lid = c.Obj("Escape/Exit/AxeBox/Lid").transform();
    const float shut = lid.position().y;
    for (bool open : {true, false, true}) {
        SCOPED_TRACE(open ? "opening" : "closing");
        c.StandAndLookAt(-2.2f, 13.85f, lid.position());
        c.Hold(Key::E, 0.7f);
        testing_support::RunSeconds(*c.e, 0.5f, kDt);
        EXPECT_EQ(axe.GetComponent<BoxCollider>()->enabled(), open) << "the pickaxe is within reach";
        EXPECT_EQ(lid.position().y > shut + 0.15f, open) << "the lid stands up";
        if (!open) {
            c.StandAndLook(-2.2f, 13.85f, "Escape/Exit/PickAxe");
            c.Hold(Key::E, 0.1f);
            EXPECT_EQ(c.inventory().PickAxe, 0) << "taken through the shut lid";
        }
    }
    ASSERT_TRUE(axe.GetComponent<BoxCollider>()->enabled()) << "the box opens by hand";
    c.StandAndLook(-2.2f, 13.85f, "Escape/Exit/PickAxe");
    c.Hold(Key::E, 0.1f);
    ASSERT_EQ(c.inventory().PickAxe, 1) << "the pickaxe was not taken";
    EXPECT_EQ(prefs.GetInt("pickAxe", 0), 1);

    // Each blow takes one stage off the wall; the last one opens the niche.
    SceneObject& wall = c.Obj("Escape/Exit/AxeWall");
    for (int blow = 1; blow <= 4 && prefs.GetInt("digedSafe", 0) == 0; ++blow) {
        SCOPED_TRACE(blow);
        c.StandAndLook(1.4f, 13.7f, "Escape/Exit/AxeWall");
        c.Hold(Key::E, 0.7f);
        EXPECT_TRUE(c.Obj("Escape/Exit/AxeWall/Stage" + std::to_string(blow)).activeSelf());
        EXPECT_FALSE(c.Obj("Escape/Exit/AxeWall/Stage" + std::to_string(blow - 1)).activeSelf());
        testing_support::RunSeconds(*c.e, 1.5f, kDt); // the arms recover from the blow
    }
    EXPECT_EQ(prefs.GetInt("digedSafe", 0), 1);
    EXPECT_FALSE(wall.GetComponent<BoxCollider>()->enabled()) << "the safe can be reached";
}

} // namespace

namespace {

TEST(GameSceneSafe, TheCodeFromTheWallOpensTheSafeAndTheSecondKeyIsInside) {
    Cell c({"digedSafe"});
    c.Obj("Enemy").SetActive(false);
    PreferenceStore& prefs = c.e->prefs();
    SceneObject& door = c.Obj("Escape/Exit/Safe/DoorBlock");
    // The code scratched into the west wall, one figure of strokes per digit.
    std::string code = level_play::ReadTheCode(c);
    ASSERT_EQ(code.find('?'), std::string::npos) << code;
    auto press = [&c](char digit) {
        c.StandAndLook(2.0f, 13.7f, std::string("Escape/Exit/Keypad/Btn") + digit);
        c.Hold(Key::E, 0.1f);
    };
    // A wrong last digit leaves it shut.
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
        press(code[i]);
    }
    press(code.back() == '1' ? '2' : '1');
    testing_support::RunSeconds(*c.e, 1.5f, kDt);
    EXPECT_TRUE(door.activeSelf()) << "a wrong code opened the safe";

    for (char digit : code) {
        press(digit);
    }
    testing_support::RunSeconds(*c.e, 1.5f, kDt);
    ASSERT_FALSE(door.activeSelf()) << "the right code did not open the safe";

    c.StandAndLook(2.1f, 13.7f, "Escape/Exit/Key2");
    c.Hold(Key::E, 0.1f);
    EXPECT_EQ(c.inventory().Key1, 1) << "the second key was not taken";
    EXPECT_EQ(prefs.GetInt("getKey2", 0), 1);
}

} // namespace

namespace {

TEST(GameSceneBolts, TheCarriedBoltsAreGotRidOfOnTheBed) {
    // Four bolts from the shovel's box; the wall cage's four are handed over
    // directly, as a second scene load would stop on the ad pause.
    Cell c({"getShovel"});
    ASSERT_EQ(c.inventory().Bolt, 4);
    c.inventory().Bolt = 8;
    c.Obj("Enemy").SetActive(false);
    PreferenceStore& prefs = c.e->prefs();
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prefs.GetInt("boltDroped", 0), 0);
        c.StandAndLook(-5.6f, -1.0f, "Escape/Cell/HideBolt");
        c.Hold(Key::E, 0.7f);
        EXPECT_EQ(c.inventory().Bolt, 8 - i);
    }
    EXPECT_EQ(prefs.GetInt("boltDroped", 0), 1) << "seven bolts hidden is a checkpoint";
}

} // namespace

namespace {

TEST(GameSceneWayOut, TheSecondKeyOpensTheDoorToTheYardAndTheYardEndsTheGame) {
    Cell c({"getKey2"});
    c.Obj("Enemy").SetActive(false);
    SceneObject& win = c.Obj("WinCanvas/WinScreen");
    SceneObject& door = c.Obj("Escape/Exit/ExitDoor");
    EXPECT_FALSE(win.activeSelf());

    // The metal door's key does not fit.
    c.inventory().Key = 1;
    c.StandAndLook(-1.0f, 14.3f, "Escape/Exit/ExitDoor");
    c.Hold(Key::E, 1.5f);
    EXPECT_TRUE(door.GetComponent<BoxCollider>()->enabled()) << "the first key opened the way out";

    // The key from the safe (the restart does not put it back in the pocket).
    c.inventory().Key1 = 1;
    c.StandAndLook(-1.0f, 14.3f, "Escape/Exit/ExitDoor");
    c.Hold(Key::E, 1.5f);
    EXPECT_FALSE(c.Obj("Escape/Exit/ExitDoorLock").activeSelf()) << "the lock is open";
    ASSERT_FALSE(door.GetComponent<BoxCollider>()->enabled()) << "the doorway is free";

    c.e->input().KeyDown(Key::W);
    testing_support::RunSeconds(*c.e, 1.5f, kDt);
    c.e->input().KeyUp(Key::W);
    c.e->RunFrame(kDt);
    EXPECT_TRUE(win.activeSelf()) << "walking out into the yard is the end";
}

} // namespace
