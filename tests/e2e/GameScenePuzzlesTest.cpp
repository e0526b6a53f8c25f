// The puzzle pieces of the real "GameScene" as a player meets them: the mug
// that calls the enemy, the tools moving and sounding in the hand, the dirt
// that must be carried to a hiding place, the hints, the disguise on the
// hook, the wall cage and its bolts, the doors and the safe's keypad.

#include "tests/e2e/LevelPlay.h"

#include "enemy/AICharacterControl.h"
#include "enemy/EnemyVision.h"
#include "enemy/ThirdPersonCharacter.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace platform;
using level_play::Level;

namespace {

std::vector<SceneObject*> Named(Engine& e, const std::string& name) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : e.AllObjects()) {
        if (o->name() == name && o->activeInHierarchy()) {
            out.push_back(o);
        }
    }
    return out;
}

float Flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// --- The mug. ------------------------------------------------------------------------

TEST(GameSceneMug, TheEnemyRunsToWhereTheMugBrokeNotToAPointPlacedBeforehand) {
    Level g;
    SceneObject& enemy = g.Obj("Enemy");
    // Only the noise is under test: the enemy must not see the thrower.
    enemy.GetComponent<game::EnemyVision>()->SetEnabled(false);
    EXPECT_EQ(g.e->FindWithTag("AlarmPoint"), nullptr) << "an alarm point waits in the level before any mug broke";

    g.TakeTheMugToTheStoreDoor();
    ASSERT_TRUE(g.ray().Grabed) << "the mug was not picked up";
    g.Tap(Key::G); // the mug is always thrown
    ASSERT_TRUE(g.RunUntil(3.0f, [&] { return !Named(*g.e, "MugBroken(Clone)").empty(); }))
        << "the thrown mug did not break";
    // The smash is heard from where the mug broke.
    auto* smash = Named(*g.e, "MugBroken(Clone)")[0]->GetComponent<AudioSource>();
    ASSERT_NE(smash, nullptr);
    EXPECT_TRUE(smash->isPlaying());
    EXPECT_EQ(smash->clip->name(), "MugBreak");
    EXPECT_EQ(smash->spatialBlend, 1.0f);
    SceneObject* point = g.e->FindWithTag("AlarmPoint");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->name(), "AlarmPoint(Clone)");
    auto* brain = enemy.GetComponent<game::AICharacterControl>();
    EXPECT_EQ(brain->target, &point->transform()) << "the enemy was sent elsewhere";
    const Vec3 broke = point->transform().position();
    EXPECT_TRUE(g.RunUntil(20.0f, [&] { return Flat(enemy.transform().position(), broke) < 1.5f; }))
        << "the enemy never reached the place where the mug broke";
}

// --- Tools in the hand. ------------------------------------------------------------------

struct ToolUse {
    const char* name;
    std::vector<const char*> reached; // checkpoints that give the scene this tool's situation
    const char* tool;
    Vec2 toolStand;
    const char* target;
    Vec2 targetStand;
    const char* state;
    const char* sound;
};

TEST(GameSceneTools, EachToolMovesInTheHandAndSoundsWhileItIsUsed) {
    const ToolUse uses[] = {
        {"spoon",
         {},
         "Escape/Cell/Spoon",
         {-5.9f, -1.2f},
         "Escape/Cell/DigWall",
         {-1.3f, -2.1f},
         "Spoon",
         "PlayerSounds/SpoonSound"},
        {"wood file",
         {},
         "Escape/Store/WoodFile",
         {2.4f, -3.0f},
         "Escape/Store/CageDoor",
         {1.5f, -1.0f},
         "WoodFile",
         "PlayerSounds/WoodFileSound"},
        {"screwdriver",
         {},
         "Escape/Store/Drawer/ScrewDriver",
         {0.4f, -2.3f},
         "Escape/Hall/BoxBolts/Bolt0",
         {4.51f, 1.01f},
         "ScrewDriver",
         "PlayerSounds/ScrewDriverSound"},
        {"shovel",
         {"getShovel", "screwCage"},
         "Escape/Hall/ShovelGone",
         {5.5f, 1.1f},
         "Escape/Hall/DigFloor",
         {5.3f, 6.5f},
         "Shovel",
         "PlayerSounds/ShovelSound"},
        {"pickaxe",
         {"doorOpened", "pickAxe"},
         "Escape/Exit/PickAxeGone",
         {-2.2f, 13.85f},
         "Escape/Exit/AxeWall",
         {1.4f, 13.7f},
         "PickAxe",
         "PlayerSounds/PickAxeSound"},
        {"key",
         {"getKey1"},
         "Escape/Store/Key1",
         {1.3f, -1.3f},
         "Escape/Hall/MetalDoor",
         {-0.5f, 11.0f},
         "Key",
         "PlayerSounds/KeySound"},
    };
    for (const ToolUse& u : uses) {
        SCOPED_TRACE(u.name);
        Level g(u.reached);
        g.Obj("Enemy").SetActive(false);
        SceneObject& tool = g.Obj(u.tool);
        g.TakeTool(u.toolStand.x, u.toolStand.y, u.tool);
        SceneObject& hand = g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/ToolsPoint/ToolPoint");
        ASSERT_EQ(tool.transform().parent(), &hand.transform()) << "the tool is not in the hand";

        Animator& holder = *g.e->FindWithTag("ToolsPoint")->GetComponent<Animator>();
        SceneObject& sound = g.Obj(u.sound);
        g.StandAndLook(u.targetStand.x, u.targetStand.y, u.target);
        bool played = false;
        bool heard = false;
        float moved = 0.0f;
        g.e->input().KeyDown(Key::E);
        for (int i = 0; i < 45; ++i) {
            g.e->RunFrame(level_play::kDt);
            played = played || holder.GetCurrentStateName() == u.state;
            heard = heard || sound.activeSelf();
            moved = std::max(moved, glm::length(hand.transform().localPosition()));
        }
        EXPECT_TRUE(played) << "the tool's animation never played";
        EXPECT_TRUE(heard) << "the animation's event never played the tool's sound";
        EXPECT_GT(moved, 0.05f) << "the tool stayed still in the hand";
        g.e->input().KeyUp(Key::E);
        g.Seconds(1.5f);
        EXPECT_EQ(holder.GetCurrentStateName(), "Idle") << "the hand did not come back to rest";
        EXPECT_FALSE(sound.activeSelf()) << "the tool's sound went on after the action";
    }
}

// --- Dirt: carried to a hiding place, or left as evidence. ----------------------------------

struct Dig {
    const char* name;
    std::vector<const char*> reached;
    const char* tool;
    Vec2 toolStand;
    const char* target;
    Vec2 targetStand;
    const char* piece;       // the template of the pieces it leaves
    Vec2 away;               // from a piece towards where the player stands to pick it up
    const char* hide;        // the room's hiding place
    Vec2 hideStand;
};

const Dig kDigs[] = {
    {"cell wall", {}, "Escape/Cell/Spoon", {-5.9f, -1.2f}, "Escape/Cell/DigWall", {-1.3f, -2.1f}, "DigDirt(Clone)",
     {-0.8f, 0.0f}, "Escape/Cell/DirtHide", {-5.9f, -0.5f}},
    {"cage door", {}, "Escape/Store/WoodFile", {2.4f, -3.0f}, "Escape/Store/CageDoor", {1.5f, -1.0f},
     "CellPiece(Clone)", {0.0f, -0.8f}, "Escape/Store/DirtHide", {2.4f, -0.5f}},
    {"floor", {"getShovel", "screwCage"}, "Escape/Hall/ShovelGone", {5.5f, 1.1f}, "Escape/Hall/DigFloor",
     {5.3f, 6.5f}, "DigDirt(Clone)", {-0.8f, 0.0f}, "Escape/Hall/DirtHide", {5.9f, 3.8f}},
};

// Picks up the piece of dirt lying at `heap` from beside it.
void PickUp(Level& g, SceneObject& heap, Vec2 away) {
    Vec3 at = heap.transform().position();
    SceneObject& piece = heap.transform().child(0).object();
    g.StandAndLookAt(at.x + away.x, at.z + away.y, piece.transform().position() + Vec3(0, 0.03f, 0));
    g.Tap(Key::E);
}

/// Where a carried piece sits in the player's view, in degrees from its
/// middle: to the right (x) and below (y).
Vec2 InView(Level& g, const SceneObject& piece) {
    const Transform& eye = g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter").transform();
    Vec3 d = piece.transform().position() - eye.position();
    float ahead = glm::dot(d, eye.forward());
    return {glm::degrees(std::atan2(glm::dot(d, eye.right()), ahead)),
            glm::degrees(std::atan2(-glm::dot(d, eye.up()), ahead))};
}

TEST(GameSceneDirt, EveryDigHasAHidingPlaceTheDirtCanBeCarriedTo) {
    for (const Dig& d : kDigs) {
        SCOPED_TRACE(d.name);
        Level g(d.reached);
        g.Obj("Enemy").SetActive(false);
        g.StandAndLook(d.toolStand.x, d.toolStand.y, d.tool);
        g.Tap(Key::E);
        g.StandAndLook(d.targetStand.x, d.targetStand.y, d.target);
        g.Hold(Key::E, 6.0f);
        if (SceneObject* debris = g.Find(std::string(d.target) + "/Stage5/Debris0")) {
            // Bits of the broken wall spring off into the cell as it opens.
            Vec3 rest = g.Obj(d.target).transform().position() + Vec3(-0.2f, 0.55f, -0.3f);
            EXPECT_GT(Flat(debris->transform().position(), rest), 0.05f) << "the debris only dropped";
        }
        std::vector<SceneObject*> heaps = Named(*g.e, d.piece);
        ASSERT_EQ(heaps.size(), 5u) << "a dig of four steps and its finish leaves five pieces";
        EXPECT_EQ(g.dirt().DirtCount, 5);
        for (SceneObject* heap : heaps) {
            EXPECT_EQ(heap->tag(), "DirtAlarm") << "dirt lying about is evidence";
        }
        // The tool is put down back where it was found: let go among the
        // pieces, it would fall between the player's eyes and them.
        g.StandAndLook(d.toolStand.x, d.toolStand.y, d.target);
        g.Tap(Key::G);

        for (std::size_t i = 0; i < heaps.size(); ++i) {
            SCOPED_TRACE(i);
            SceneObject& heap = *heaps[i];
            PickUp(g, heap, d.away);
            ASSERT_TRUE(g.ray().DirtGrabed) << "the piece could not be picked up";
            ASSERT_EQ(g.ray().GrabedDirt, &heap);
            // Neither the put key nor anything but the hiding place frees the hands.
            g.Tap(Key::G);
            EXPECT_TRUE(g.ray().DirtGrabed);
            EXPECT_TRUE(g.ray().Grabed);
            EXPECT_EQ(g.inventory().Dirt, 1);
            EXPECT_EQ(heap.transform().parent()->object().name(), "TakeDirtPoint");
            // He sees what he carries: low in the view (which reaches 30
            // degrees below its middle), clear of the middle where he aims.
            Vec2 seen = InView(g, heap);
            EXPECT_GT(seen.y, 12.0f) << "the piece covers the middle of the view";
            EXPECT_LT(seen.y, 25.0f) << "the piece hangs out of sight below the view";
            EXPECT_LT(std::abs(seen.x), 25.0f);

            g.StandAndLook(d.hideStand.x, d.hideStand.y, d.hide);
            g.Hold(Key::E, 0.7f);
            EXPECT_FALSE(g.ray().DirtGrabed) << "the hiding place did not take the piece";
            EXPECT_FALSE(g.ray().Grabed);
            EXPECT_EQ(&heap.transform().parent()->object(), &g.Obj(std::string(d.hide) + "/Inside"));
            EXPECT_EQ(g.dirt().DirtCount, static_cast<int>(heaps.size() - i - 1));
            // Pieces still lying about stay evidence while two or more are left.
            for (std::size_t j = i + 1; j < heaps.size(); ++j) {
                EXPECT_EQ(heaps[j]->tag(), heaps.size() - i - 1 >= 2 ? "DirtAlarm" : "Dirt");
            }
        }
    }
}

// --- Hints for a missing tool. --------------------------------------------------------------

// A game whose safe has been opened: the second key lies ready in it.
void TakeTheSecondKey(Level& g) {
    g.Seconds(1.5f); // the restored safe swings open
    g.StandAndLook(2.1f, 13.7f, "Escape/Exit/Key2Gone");
    g.Tap(Key::E);
}

TEST(GameSceneHints, TryingAThingWithoutItsToolShowsItsHintForAWhile) {
    struct Try {
        const char* target;
        Vec2 stand;
        const char* hint;
    };
    const Try tries[] = {
        {"Escape/Cell/DigWall", {-1.3f, -2.1f}, "HintCanvas/NeedSpoon"},
        {"Escape/Store/CageDoor", {1.5f, -1.0f}, "HintCanvas/NeedWoodFile"},
        {"Escape/Hall/BoxBolts/Bolt0", {4.51f, 1.01f}, "HintCanvas/NeedScrewDriver"},
        {"Escape/Hall/WallCage/Bolt0", {4.3f, 5.9f}, "HintCanvas/NeedScrewDriver"},
        {"Escape/Hall/MetalDoor", {-0.5f, 11.0f}, "HintCanvas/MetalDoorKey"},
    };
    for (const Try& t : tries) {
        SCOPED_TRACE(t.target);
        Level g;
        g.Obj("Enemy").SetActive(false);
        SceneObject& hint = g.Obj(t.hint);
        EXPECT_FALSE(hint.activeSelf());
        g.StandAndLook(t.stand.x, t.stand.y, t.target);
        g.Hold(Key::E, 0.5f);
        EXPECT_TRUE(hint.activeSelf()) << "no hint told the player what is missing";
        EXPECT_FALSE(g.ray().isPressed);
        g.Seconds(4.5f);
        EXPECT_FALSE(hint.activeSelf()) << "the hint stayed on screen";
    }
    // The metal door with the wrong key shows its hint when the turn of the key ends.
    Level g({"digedSafe", "getKey2"});
    g.Obj("Enemy").SetActive(false);
    TakeTheSecondKey(g);
    ASSERT_EQ(g.inventory().Key1, 1);
    g.StandAndLook(-0.5f, 11.0f, "Escape/Hall/MetalDoor");
    g.Hold(Key::E, 1.5f);
    EXPECT_TRUE(g.Obj("HintCanvas/MetalDoorKey").activeSelf());
    EXPECT_TRUE(g.Obj("Escape/Hall/MetalDoorLock").activeSelf()) << "the second key opened the metal door";
}

// --- The disguise on the hook. ---------------------------------------------------------------

TEST(GameSceneDisguise, TheBodyFromTheBedHangsOnTheHookUnderTheSack) {
    Level g;
    g.Obj("Enemy").GetComponent<game::EnemyVision>()->SetEnabled(false);
    auto* enemyBody = g.Obj("Enemy").GetComponent<game::ThirdPersonCharacter>();
    SceneObject& carried = g.Obj("PlayerRoot/Player/BodyParent");
    SceneObject& hung = g.Obj("Escape/Cell/Hook/DeadBody");

    // The hook takes nothing while the hands are empty.
    g.StandAndLook(-2.7f, -2.0f, "Escape/Cell/Hook");
    g.Hold(Key::E, 2.0f);
    EXPECT_FALSE(hung.activeSelf());

    g.StandAndLook(-5.0f, -2.8f, "Escape/Cell/BedBody");
    g.Hold(Key::E, 1.2f);
    EXPECT_FALSE(g.Obj("Escape/Cell/BedBody").activeSelf());
    EXPECT_TRUE(carried.activeSelf()) << "the body is not in the player's arms";
    EXPECT_TRUE(g.ray().Grabed);
    g.Tap(Key::G); // the body is not put down anywhere but on the hook
    EXPECT_TRUE(g.ray().Grabed);
    EXPECT_TRUE(carried.activeSelf());

    g.StandAndLook(-2.7f, -2.0f, "Escape/Cell/Hook");
    g.Hold(Key::E, 2.0f);
    EXPECT_TRUE(hung.activeSelf()) << "the body does not hang on the hook";
    EXPECT_FALSE(carried.activeSelf());
    EXPECT_FALSE(g.ray().Grabed);
    EXPECT_EQ(enemyBody->LoseHints, 2);
    EXPECT_EQ(g.Pref("coverBody"), 0);

    g.StandAndLook(-4.3f, -0.4f, "Escape/Cell/SackFloor");
    g.Hold(Key::E, 1.2f);
    EXPECT_FALSE(g.Obj("Escape/Cell/SackFloor").activeSelf());
    EXPECT_EQ(g.inventory().Sack, 1);

    g.StandAndLookAt(-2.7f, -2.0f, hung.transform().position() + Vec3(0, 0.65f, 0));
    g.Hold(Key::E, 2.0f);
    EXPECT_EQ(g.Pref("coverBody"), 1);
    EXPECT_TRUE(g.Obj("Escape/Cell/Hook/SackHang").activeSelf());
    EXPECT_FALSE(g.Obj("PlayerMiss").activeSelf());
    EXPECT_EQ(hung.tag(), "Untagged");
}

// --- The wall cage and the bolts. ----------------------------------------------------------------

TEST(GameSceneCage, FourBoltsOutTheCageOpensAndSevenBoltsHiddenOnTheBedEndTheirTrail) {
    Level g({"getShovel"}); // the shovel's box is empty and its four bolts are in the pocket
    g.Obj("Enemy").SetActive(false);
    ASSERT_EQ(g.inventory().Bolt, 4);
    g.TakeTool(0.4f, -2.3f, "Escape/Store/Drawer/ScrewDriver");
    ASSERT_EQ(g.inventory().Screwdriver, 1);

    // The cage's front follows the pull while E is held; bolted, it gives a
    // little and falls back shut.
    const Transform& front = g.Obj("Escape/Hall/WallCage/Front").transform();
    auto swung = [&] { // degrees the front stands open
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(front.localRotation().w))));
    };
    g.StandAndLook(4.3f, 6.5f, "Escape/Hall/WallCage");
    g.e->input().KeyDown(Key::E);
    g.Seconds(0.3f);
    EXPECT_GT(swung(), 2.0f) << "the front moves with the pull";
    EXPECT_LT(swung(), 20.0f);
    g.Seconds(0.5f);
    g.e->input().KeyUp(Key::E);
    g.Seconds(0.5f);
    EXPECT_LT(swung(), 1.0f) << "bolted, it falls back shut";
    EXPECT_TRUE(g.ColliderOn("Escape/Hall/WallCage")) << "the bolted cage opened";
    auto& cage = g.Action("Escape/Hall/WallCage");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::string bolt = "Escape/Hall/WallCage/Bolt" + std::to_string(i);
        g.StandAndLook(4.3f, g.Obj(bolt).transform().position().z, bolt);
        g.Hold(Key::E, 2.0f);
        EXPECT_FALSE(g.Obj(bolt).activeSelf());
        EXPECT_EQ(cage.bolt, 3 - i);
    }
    std::vector<SceneObject*> loose = Named(*g.e, "Bolt(Clone)");
    ASSERT_EQ(loose.size(), 4u);
    for (SceneObject* bolt : loose) {
        Vec3 at = bolt->transform().position();
        g.StandAndLookAt(at.x - 0.7f, at.z, at + Vec3(0, 0.03f, 0));
        g.Hold(Key::E, 0.7f);
        EXPECT_FALSE(bolt->activeSelf()) << "a loose bolt was left on the floor";
    }
    EXPECT_EQ(g.inventory().Bolt, 8);
    EXPECT_EQ(g.dirt().DirtCount, 0);

    // Unbolted: let go half-way, it shuts again; held to the end, it swings wide.
    g.StandAndLook(4.3f, 6.5f, "Escape/Hall/WallCage");
    g.Hold(Key::E, 0.2f);
    EXPECT_LT(swung(), 1.0f) << "let go, the front is back shut";
    EXPECT_EQ(g.Pref("screwCage"), 0);
    g.Hold(Key::E, 1.0f);
    EXPECT_EQ(g.Pref("screwCage"), 1);
    EXPECT_FALSE(g.ColliderOn("Escape/Hall/WallCage")) << "the open cage still blocks the floor";
    g.Seconds(1.0f);
    EXPECT_GT(swung(), 90.0f) << "the front stands wide open";

    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.Pref("boltDroped"), 0);
        g.StandAndLook(-5.6f, -1.0f, "Escape/Cell/HideBolt");
        g.Hold(Key::E, 0.7f);
        EXPECT_EQ(g.inventory().Bolt, 8 - i);
    }
    EXPECT_EQ(g.Pref("boltDroped"), 1);
}

// --- Doors. ----------------------------------------------------------------------------------------

bool DoorOpen(Level& g, const char* path) { return g.Obj(path).GetComponent<Animator>()->GetBool("Open"); }

TEST(GameSceneDoors, TheEnemyOnHisRoundSwingsTheMetalDoorUntilThePlayerUnlocksIt) {
    Level g;
    SceneObject& enemy = g.Obj("Enemy");
    enemy.GetComponent<game::EnemyVision>()->SetEnabled(false);
    EXPECT_FALSE(DoorOpen(g, "Escape/Hall/MetalDoor"));
    ASSERT_TRUE(g.RunUntil(90.0f, [&] { return DoorOpen(g, "Escape/Hall/MetalDoor"); }))
        << "the enemy's round never passes the metal door";
    EXPECT_TRUE(g.RunUntil(30.0f, [&] { return !DoorOpen(g, "Escape/Hall/MetalDoor"); }))
        << "the door stayed open behind the enemy";

    // The player walking through the exit door's zone moves nothing; the enemy does.
    g.player().transform().SetPosition(Vec3(-1.0f, 0.92f, 14.5f));
    g.Seconds(0.5f);
    EXPECT_FALSE(DoorOpen(g, "Escape/Exit/ExitDoor"));
    enemy.SetActive(false);
    enemy.transform().SetPosition(Vec3(-1.0f, 0.0f, 14.0f));
    enemy.SetActive(true);
    enemy.GetComponent<game::AICharacterControl>()->SetEnabled(false);
    g.Seconds(0.5f);
    EXPECT_TRUE(DoorOpen(g, "Escape/Exit/ExitDoor"));

    // Once unlocked, the metal door no longer answers the enemy.
    Level open({"doorOpened"});
    ASSERT_TRUE(DoorOpen(open, "Escape/Hall/MetalDoor"));
    SceneObject& e2 = open.Obj("Enemy");
    e2.GetComponent<game::EnemyVision>()->SetEnabled(false);
    e2.transform().SetPosition(Vec3(-0.5f, 0.0f, 10.5f));
    open.Seconds(0.5f);
    e2.transform().SetPosition(Vec3(4.5f, 0.0f, 3.0f));
    open.Seconds(0.5f);
    EXPECT_TRUE(DoorOpen(open, "Escape/Hall/MetalDoor")) << "the enemy closed the unlocked door";
}

TEST(GameSceneDoors, TheSecondKeyOpensTheCellDoorAndThePlayerIsHomeFromThen) {
    Level g({"digedSafe", "getKey2"});
    g.Obj("Enemy").SetActive(false);
    TakeTheSecondKey(g);
    ASSERT_EQ(g.inventory().Key1, 1);
    g.StandAndLook(-2.45f, 0.9f, "Escape/Cell/HomeDoor");
    g.Hold(Key::E, 1.5f);
    EXPECT_FALSE(g.Obj("Escape/Cell/HomeDoorLock").activeSelf());
    EXPECT_FALSE(g.ColliderOn("Escape/Cell/HomeDoor")) << "the cell door still blocks the way";
    EXPECT_TRUE(DoorOpen(g, "Escape/Cell/HomeDoor"));
    EXPECT_TRUE(g.ray().HomeDoorOpened);
}

// --- The safe's keypad. ----------------------------------------------------------------------------

TEST(GameSceneKeypad, NineKeysLikeAPhonesSeenFromTheFrontEachShowingItsDigit) {
    Level g({"digedSafe"});
    g.Obj("Enemy").SetActive(false);
    g.StandAndLook(2.0f, 13.7f, "Escape/Exit/Keypad/Btn5");
    SceneObject& eyes = g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/Eyes");
    const Vec3 centre = g.Obj("Escape/Exit/Keypad/Btn5").transform().position();
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        std::string btn = "Escape/Exit/Keypad/Btn" + std::to_string(n);
        Vec3 d = g.Obj(btn).transform().position() - centre;
        int col = (n - 1) % 3 - 1; // -1 left, 0 middle, 1 right as the player sees it
        int row = (n - 1) / 3 - 1; // -1 top, 1 bottom
        float right = glm::dot(d, eyes.transform().right());
        float up = glm::dot(d, eyes.transform().up());
        EXPECT_TRUE(col == 0 ? std::abs(right) < 0.02f : right * static_cast<float>(col) > 0.05f) << right;
        EXPECT_TRUE(row == 0 ? std::abs(up) < 0.02f : up * static_cast<float>(-row) > 0.05f) << up;

        std::string strokes;
        for (char k : std::string("ABCDEFG")) {
            if (SceneObject* s = g.Find(btn + "/Face/" + k)) {
                strokes += k;
                // Drawn on the front of the key, where the player sees it.
                Vec3 key = g.Obj(btn).transform().position();
                Vec3 towards = NormalizedOrZero(Vec3(2.0f - key.x, 0.0f, 13.7f - key.z));
                EXPECT_GT(glm::dot(s->transform().position() - key, towards), 0.015f);
            }
        }
        EXPECT_EQ(level_play::Figure(strokes), static_cast<char>('0' + n));
    }

    // A press pushes the key in and clicks.
    SceneObject& cap = g.Obj("Escape/Exit/Keypad/Btn5/Cap");
    SceneObject& click = g.Obj("Escape/Exit/Keypad/Btn5/Click");
    g.e->input().KeyDown(Key::E);
    float pushed = 0.0f;
    bool clicked = false;
    for (int i = 0; i < 10; ++i) {
        g.e->RunFrame(level_play::kDt);
        pushed = std::max(pushed, cap.transform().localPosition().x);
        clicked = clicked || click.activeSelf();
    }
    g.e->input().KeyUp(Key::E);
    EXPECT_GT(pushed, 0.005f) << "the key did not move when pressed";
    EXPECT_TRUE(clicked) << "the key made no sound";
    g.Seconds(0.5f);
    EXPECT_NEAR(cap.transform().localPosition().x, 0.0f, 1e-4f) << "the key stayed pushed in";
}

} // namespace
