// The real "GameScene" rebuilt from each stored checkpoint: what the scene
// shows before the checkpoint is gone and what it shows after is there.

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "interaction/ActionObject.h"
#include "interaction/Inventory.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

using testing_support::FindPath;

namespace {

// Checks that a scene loaded with a single stored checkpoint shows the right objects. A table
// pairs each checkpoint's preference key with object paths and the active flag expected without
// and with that key. One test loads an engine per key and compares it with a shared engine that
// has no checkpoint. The other tests cover state that active flags alone can't show: the enemy's
// position, the bolt count, the metal door's collider, the safe's door and the spare tools.
// Preferences have to be written before the scene loads, because the tests look at what the load
// makes of them.
struct Shown {
    const char* path;
    bool before; // on a game that has not reached the checkpoint
    bool after;  // once the checkpoint is stored
};

// One integer preference and the objects it switches. Each key is loaded without the others, so a
// row may list only changes that this key causes alone, not ones that need an earlier checkpoint
// too.
struct Checkpoint {
    const char* key;
    std::vector<Shown> objects;
};

// Each call builds its own engine, so no preference carries over from one case to the next. A null
// key gives a game with no checkpoint, where only "Intro" is set.
std::unique_ptr<Engine> Load(const char* key) {
    auto e = testing_support::MakeEngine();
    e->prefs().SetInt("Intro", 1);
    if (key) {
        e->prefs().SetInt(key, 1);
    }
    e->LoadSceneNow("GameScene");
    // One frame lets the behaviours act on the stored values before a test looks.
    e->RunFrame(0.02f);
    return e;
}

const std::vector<Checkpoint>& Checkpoints() {
    // In each row the two flags differ, so a key that no longer has any effect fails its rows
    // instead of passing unnoticed.
    static const std::vector<Checkpoint> list = {
        {"hookFree",
         {{"HangedPlayer", true, false},
          {"PlayerRoot/Player", false, true},
          {"Escape/Cell/SackFloor", false, true},
          {"Canvas/ContinueBtn", false, true}}},
        {"coverBody",
         {{"Escape/Cell/BedBody", true, false},
          {"Escape/Cell/Hook/DeadBody", false, true},
          {"Escape/Cell/Hook/SackHang", false, true}}},
        {"diggedWall",
         {{"Escape/Cell/Spoon", true, false},
          {"Escape/Cell/SpoonLeft", false, true},
          {"Escape/Cell/DigWall", true, false},
          {"Escape/Cell/WallHoleOpen", false, true},
          {"Escape/Cell/DigArea", true, false},
          {"Canvas/ContinueBtn", false, true}}},
        {"getWoodFile",
         {{"Escape/Store/WoodFile", true, false},
          {"Escape/Store/WoodFileGone", false, true},
          {"Escape/Store/Brick", true, false},
          {"Escape/Store/FileHoleOpen", false, true},
          {"Escape/Store/FileHoleHint", true, false}}},
        {"sawedDoor",
         {{"Escape/Store/CageDoor", true, false},
          {"Escape/Store/CageDoorSawed", false, true},
          {"Escape/Store/SawMarks", true, false}}},
        {"screwDriver",
         {{"Escape/Store/Drawer/ScrewDriver", true, false},
          {"Escape/Store/ScrewDriverGone", false, true},
          {"Escape/Store/Drawer", true, false},
          {"Escape/Store/DrawerOpen", false, true},
          {"Escape/Store/DrawerHint", true, false}}},
        {"getShovel",
         {{"Escape/Hall/Shovel", true, false},
          {"Escape/Hall/ShovelGone", false, true},
          {"Escape/Hall/BoxBolts/Bolt0", true, false},
          {"Escape/Hall/BoxBolts/Bolt3", true, false}}},
        {"screwCage", {{"Escape/Hall/WallCage", true, false}}},
        {"getKey1", {{"Escape/Store/Mug", true, false}, {"Escape/Store/Key1", false, true}}},
        {"doorOpened", {{"Escape/Hall/MetalDoorLock", true, false}}},
        {"digedFloor",
         {{"Escape/Hall/DigFloor", true, false},
          {"Escape/Hall/FloorHoleOpen", false, true},
          {"Escape/Hall/FloorDirtArea", true, false}}},
        {"pickAxe",
         {{"Escape/Exit/PickAxe", true, false},
          {"Escape/Exit/PickAxeGone", false, true},
          {"Escape/Exit/AxeCrate", true, false},
          {"Escape/Exit/AxeCrateOpen", false, true},
          {"Escape/Exit/AxeBox", true, false},
          {"Escape/Exit/AxeHint", true, false}}},
        {"digedSafe",
         {{"Escape/Exit/AxeWall", true, false},
          {"Escape/Exit/SafeHoleOpen", false, true},
          {"Escape/Exit/SafeWallCrack", true, false}}},
        {"getKey2", {{"Escape/Exit/Key2", true, false}, {"Escape/Exit/Key2Gone", false, true}}},
        {"boltDroped", {{"Escape/Cell/BoltsOnBed", false, true}}},
    };
    return list;
}

TEST(GameSceneCheckpoints, EachStoredCheckpointRebuildsItsPartOfTheWorld) {
    // Loaded once and only read afterwards, so it can serve as the "before" side for each
    // checkpoint.
    auto fresh = Load(nullptr);
    for (const Checkpoint& c : Checkpoints()) {
        SCOPED_TRACE(c.key);
        auto e = Load(c.key);
        for (const Shown& s : c.objects) {
            SCOPED_TRACE(s.path);
            SceneObject* before = FindPath(*fresh, s.path);
            SceneObject* after = FindPath(*e, s.path);
            // A wrong path ends the whole test here, leaving later checkpoints unchecked; the two
            // traces name the key and path at fault.
            ASSERT_NE(before, nullptr);
            ASSERT_NE(after, nullptr);
            // The object's own flag is compared, not its state in the hierarchy, so an inactive
            // parent can't make a child look switched off.
            EXPECT_EQ(before->activeSelf(), s.before);
            EXPECT_EQ(after->activeSelf(), s.after);
        }
    }
}

TEST(GameSceneCheckpoints, HookFreeMovesTheEnemyOnAndTheBoltsCountInTheInventory) {
    auto e = Load("hookFree");
    SceneObject* enemy = e->FindWithTag("Enemy");
    ASSERT_NE(enemy, nullptr);
    Vec3 at = FindPath(*e, "EnemyNewPosition")->transform().position();
    // Only the floor position counts, with half a metre of slack on each axis; height is not
    // compared.
    EXPECT_NEAR(enemy->transform().position().x, at.x, 0.5f);
    EXPECT_NEAR(enemy->transform().position().z, at.z, 0.5f);

    // The shovel's box and the wall cage each gave four bolts.
    auto both = testing_support::MakeEngine();
    // Load stores just one key, so this case with two is set up by hand. "hookFree" stays unset,
    // which leaves PlayerRoot/Player inactive, and the inventory must be filled even so.
    both->prefs().SetInt("Intro", 1);
    both->prefs().SetInt("getShovel", 1);
    both->prefs().SetInt("screwCage", 1);
    both->LoadSceneNow("GameScene");
    both->RunFrame(0.02f);
    auto* inventory = FindPath(*both, "PlayerRoot/Player/FPSController")->GetComponent<game::Inventory>();
    ASSERT_NE(inventory, nullptr);
    // 4 from "getShovel" and 4 from "screwCage" make 8. Had one key overwritten the other's count
    // instead of adding to it, this would be 4.
    EXPECT_EQ(inventory->Bolt, 8);
    EXPECT_EQ(FindPath(*both, "Escape/Hall/BoxShovel")->GetComponent<game::ActionObject>()->bolt, 0);
}

TEST(GameSceneCheckpoints, AnOpenedMetalDoorStaysOpenAfterARestart) {
    auto e = Load("doorOpened");
    SceneObject* door = FindPath(*e, "Escape/Hall/MetalDoor");
    ASSERT_NE(door, nullptr);
    // The door object stays in the scene, so its collider and animator are checked here; the table
    // covers only its lock.
    EXPECT_FALSE(door->GetComponent<Collider>()->enabled()) << "the doorway is free";
    EXPECT_TRUE(door->GetComponent<Animator>()->GetBool("Open"));
}

TEST(GameSceneCheckpoints, AnEmptiedSafeIsOpenAfterARestart) {
    auto e = Load("getKey2");
    // The single frame in Load is not enough here: the safe gets 1.5 s, about 75 steps of 0.02 s,
    // before its state is read.
    testing_support::RunSeconds(*e, 1.5f, 0.02f);
    EXPECT_FALSE(FindPath(*e, "Escape/Exit/Safe/DoorBlock")->activeSelf()) << "the safe's door stands open";
    EXPECT_FALSE(FindPath(*e, "Escape/Exit/SafeSound")->GetComponent<AudioSource>()->enabled());
}

TEST(GameSceneCheckpoints, ATakenToolLiesReadyToBeTakenAgainAfterARestart) {
    // A restart keeps the checkpoint but not what the player carried: the
    // tool must be there to pick up again, or the escape could not go on.
    struct Case {
        const char* key;
        const char* spare;
        const char* layer;
    };
    const Case cases[] = {
        {"getWoodFile", "Escape/Store/WoodFileGone", "WoodFile"},
        {"getShovel", "Escape/Hall/ShovelGone", "Shovel"},
        {"pickAxe", "Escape/Exit/PickAxeGone", "PickAxe"},
        {"getKey2", "Escape/Exit/Key2Gone", "Key1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto e = Load(c.key);
        SceneObject* spare = FindPath(*e, c.spare);
        ASSERT_NE(spare, nullptr);
        // Unlike the table's check, this needs the parents active too, since a spare under a
        // hidden parent could not be picked up.
        EXPECT_TRUE(spare->activeInHierarchy());
        EXPECT_EQ(spare->tag(), "Tools");
        // The layer is stored as an index, so it is turned back into its name to compare. The
        // spare of "getKey2" is expected on layer "Key1", so the layer can't be derived from the
        // checkpoint's key.
        EXPECT_EQ(e->tags().LayerName(spare->layer()), c.layer);
    }
}

} // namespace
