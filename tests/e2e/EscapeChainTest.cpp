// One whole escape through the real "GameScene" from an empty store: the
// intro, the swing off the hook, the disguise, every dig with its dirt carried
// away, every tool, the bolts, the mug that makes the enemy drop the key, the
// doors, the pickaxe, the safe's code and the bolts got rid of on the bed.
// Every checkpoint is recorded, each in its turn and none before it.
//
// The player is stood where a step is done and turns his eyes to it; every
// action is the action key held as long as it takes. The enemy keeps his
// round, swings his doors and answers the mug and the pickaxe; only his sight
// is off, because slipping past it is a matter of timing that the escape
// bot's route shows.

#include "tests/e2e/LevelPlay.h"

#include "enemy/EnemyVision.h"
#include "enemy/LosePlayer.h"
#include "player/FirstPersonController.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace platform;
using level_play::kDt;
using level_play::Level;

namespace {

constexpr std::array<const char*, 15> kChain = {
    "hookFree",   "coverBody", "diggedWall", "getWoodFile", "screwDriver", "sawedDoor", "getShovel", "screwCage",
    "digedFloor", "getKey1",   "doorOpened", "pickAxe",     "digedSafe",   "getKey2",   "boltDroped"};

struct Escape : Level {
    Escape() : Level(Fresh{}) {}

    /// The checkpoints up to `key` are stored, none after it, and the enemy
    /// has not caught the player.
    void Reached(const char* key) {
        SCOPED_TRACE(key);
        bool before = key[0] != '\0';
        for (const char* k : kChain) {
            EXPECT_EQ(Pref(k), before ? 1 : 0) << k;
            if (std::string(k) == key) {
                before = false;
            }
        }
        if (SceneObject* p = Find("PlayerRoot/Player/FPSController")) {
            EXPECT_FALSE(p->GetComponent<game::LosePlayer>()->Catched);
        }
    }

    /// Copies of a template lying loose in the world (not hidden away in a hiding place).
    std::vector<SceneObject*> Lying(const std::string& name) const {
        std::vector<SceneObject*> out;
        for (SceneObject* o : e->AllObjects()) {
            if (o->name() == name && o->activeInHierarchy() && !o->transform().parent()) {
                out.push_back(o);
            }
        }
        return out;
    }

    /// Takes a thing from where it lies now, standing `dist` away from it on
    /// the side of `from`.
    void TakeWhereItLies(SceneObject& thing, Vec2 from, float hold = 0.1f, float dist = 0.75f) {
        Vec3 at = thing.transform().position();
        Vec2 stand = FreeSpotBeside(at, from, dist);
        StandAndLookAt(stand.x, stand.y, at);
        Hold(Key::E, hold);
    }

    /// Where to stand `dist` from a thing: on the side of `from` if there is
    /// room, else the nearest side round from it where the body fits (a tool
    /// may have fallen onto a crate or against a wall).
    Vec2 FreeSpotBeside(Vec3 at, Vec2 from, float dist) const {
        float towards = std::atan2(from.y - at.z, from.x - at.x);
        for (int k = 0; k < 12; ++k) {
            float turn = glm::radians(30.0f * static_cast<float>((k + 1) / 2)) * (k % 2 ? 1.0f : -1.0f);
            Vec2 spot(at.x + std::cos(towards + turn) * dist, at.z + std::sin(towards + turn) * dist);
            if (RoomToStand(spot.x, spot.y)) {
                return spot;
            }
        }
        return Vec2(at.x, at.z) + NormalizedOrZero(from - Vec2(at.x, at.z)) * dist;
    }

    /// Carries every piece left by a dig to the room's hiding place, one at
    /// a time, whichever the eyes fall on first when several lie together.
    void HideAll(const std::string& piece, Vec2 from, const std::string& hide, Vec2 hideStand) {
        ASSERT_FALSE(Lying(piece).empty()) << "the dig left no " << piece;
        for (int carried = 0; carried < 12 && !Lying(piece).empty(); ++carried) {
            SceneObject* heap = Lying(piece).front();
            SceneObject& grip = heap->transform().child(0).object();
            Vec3 at = heap->transform().position();
            Vec3 dir = NormalizedOrZero(Vec3(from.x - at.x, 0.0f, from.y - at.z));
            StandAndLookAt(at.x + dir.x * 0.8f, at.z + dir.z * 0.8f, grip.transform().position() + Vec3(0, 0.03f, 0));
            Tap(Key::E);
            ASSERT_TRUE(ray().DirtGrabed) << "a piece could not be picked up";
            StandAndLook(hideStand.x, hideStand.y, hide);
            Hold(Key::E, 0.7f);
            ASSERT_FALSE(ray().DirtGrabed) << "the hiding place did not take the piece";
        }
        EXPECT_TRUE(Lying(piece).empty()) << "pieces were left about";
        EXPECT_EQ(dirt().DirtCount, 0) << "dirt was left about";
    }

    /// Unscrews a bolt and picks up the loose bolt it drops.
    void Unbolt(const std::string& bolt, Vec2 stand, Vec2 from) {
        StandAndLook(stand.x, stand.y, bolt);
        Hold(Key::E, 2.0f);
        ASSERT_FALSE(Obj(bolt).activeSelf()) << bolt << " stayed in";
        std::vector<SceneObject*> loose = Lying("Bolt(Clone)");
        ASSERT_EQ(loose.size(), 1u);
        SceneObject& pickup = loose[0]->transform().child(0).object();
        Vec3 at = loose[0]->transform().position();
        Vec3 dir = NormalizedOrZero(Vec3(from.x - at.x, 0.0f, from.y - at.z));
        StandAndLookAt(at.x + dir.x * 0.7f, at.z + dir.z * 0.7f, pickup.transform().position() + Vec3(0, 0.03f, 0));
        Hold(Key::E, 0.7f);
        ASSERT_FALSE(loose[0]->activeSelf()) << "the loose bolt was left on the floor";
    }
};

TEST(EscapeChain, EveryCheckpointFromTheHookToTheBoltsInItsTurn) {
    Escape g;
    g.Obj("Enemy").GetComponent<game::EnemyVision>()->SetEnabled(false);
    SceneObject* intro = g.Find("Intro");
    ASSERT_TRUE(g.RunUntil(12.0f, [&] { return !intro->activeSelf(); })) << "the intro never ended";
    g.Reached("");

    // The swing: W and S in turn until the body rocks up to the holder, then
    // let it settle so that it comes to the hook slowly.
    SceneObject& free = g.Obj("PlayerRoot/Player");
    int frames = 0;
    bool freed = g.RunUntil(120.0f, [&] {
        int cycle = frames++ % 1000;
        g.e->input().KeyUp(Key::W);
        g.e->input().KeyUp(Key::S);
        if (cycle < 200) {
            g.e->input().KeyDown((cycle / 40) % 2 == 0 ? Key::W : Key::S);
        }
        return free.activeSelf();
    });
    g.e->input().KeyUp(Key::W);
    g.e->input().KeyUp(Key::S);
    ASSERT_TRUE(freed) << "the player never got off the hook";
    g.Seconds(1.0f);
    g.Reached("hookFree");
    // He stands up facing west; the steps below turn only his eyes, and what
    // he carries is held in front of him, so he first turns north with the
    // mouse, the way a restart past the hook finds him.
    g.e->input().MouseMotion(Vec2(90.0f / (g.Obj("PlayerRoot/Player/FPSController")
                                               .GetComponent<game::FirstPersonController>()
                                               ->m_MouseLook.XSensitivity *
                                           Input::kMouseAxisPerPixel),
                                  0.0f));
    g.Seconds(0.1f);
    EXPECT_TRUE(g.Obj("PlayerMiss").activeSelf()) << "the empty hook shows that the player is gone";

    // The disguise: the body from the bed on the hook, the sack over it.
    g.StandAndLook(-5.0f, -2.8f, "Escape/Cell/BedBody");
    g.Hold(Key::E, 1.2f);
    g.StandAndLook(-2.7f, -2.0f, "Escape/Cell/Hook");
    g.Hold(Key::E, 2.0f);
    ASSERT_TRUE(g.Obj("Escape/Cell/Hook/DeadBody").activeSelf()) << "the body is not on the hook";
    g.StandAndLook(-4.3f, -0.4f, "Escape/Cell/SackFloor");
    g.Hold(Key::E, 1.2f);
    g.StandAndLookAt(-2.7f, -2.0f, g.Obj("Escape/Cell/Hook/DeadBody").transform().position() + Vec3(0, 0.65f, 0));
    g.Hold(Key::E, 2.0f);
    g.Reached("coverBody");
    EXPECT_FALSE(g.Obj("PlayerMiss").activeSelf());

    // The spoon digs through to the store; its dirt goes into the cell's bucket.
    g.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
    g.Tap(Key::E);
    g.StandAndLook(-1.3f, -2.1f, "Escape/Cell/DigWall");
    g.Hold(Key::E, 6.0f);
    g.Reached("diggedWall");
    g.HideAll("DigDirt(Clone)", {-3.0f, -2.1f}, "Escape/Cell/DirtHide", {-5.9f, -0.5f});

    // In the store: the wood file from the shelf, the screwdriver from the cabinet's drawer.
    SceneObject& file = g.Obj("Escape/Store/WoodFile");
    SceneObject& driver = g.Obj("Escape/Store/Drawer/ScrewDriver");
    g.StandAndLook(2.4f, -3.0f, "Escape/Store/WoodFile");
    g.Tap(Key::E);
    g.Reached("getWoodFile");
    g.TakeTool(0.4f, -2.3f, "Escape/Store/Drawer/ScrewDriver");
    g.Reached("screwDriver");

    // The file again, from where it fell, saws the cage door to the hall.
    g.Seconds(1.0f);
    g.TakeWhereItLies(file, {1.5f, -2.0f});
    ASSERT_EQ(g.inventory().WoodFile, 1) << "the dropped file could not be taken again";
    g.StandAndLook(1.5f, -1.0f, "Escape/Store/CageDoor");
    g.Hold(Key::E, 6.0f);
    g.Reached("sawedDoor");
    g.HideAll("CellPiece(Clone)", {1.5f, -2.0f}, "Escape/Store/DirtHide", {2.4f, -0.5f});

    // In the hall: the box's four bolts, each picked up as it falls; the shovel.
    g.Seconds(1.0f);
    g.TakeWhereItLies(driver, {1.5f, -2.0f});
    ASSERT_EQ(g.inventory().Screwdriver, 1) << "the dropped screwdriver could not be taken again";
    for (int i = 0; i < 4; ++i) {
        std::string bolt = "Escape/Hall/BoxBolts/Bolt" + std::to_string(i);
        Vec3 at = g.Obj(bolt).transform().position();
        Vec3 out = NormalizedOrZero(Vec3(at.x - 5.5f, 0.0f, at.z - 2.0f));
        g.Unbolt(bolt, {at.x + out.x * 0.9f, at.z + out.z * 0.9f}, {3.5f, 1.0f});
    }
    SceneObject& shovel = g.Obj("Escape/Hall/Shovel");
    g.StandAndLook(5.5f, 1.0f, "Escape/Hall/BoxShovel");
    g.Hold(Key::E, 1.0f);
    g.StandAndLook(5.5f, 1.1f, "Escape/Hall/Shovel");
    g.Tap(Key::E);
    g.Reached("getShovel");
    EXPECT_EQ(g.inventory().Bolt, 4);

    // The wall cage over the soft floor: four more bolts, then it opens.
    g.Seconds(1.0f);
    g.TakeWhereItLies(driver, {3.5f, 3.0f});
    ASSERT_EQ(g.inventory().Screwdriver, 1);
    for (int i = 0; i < 4; ++i) {
        std::string bolt = "Escape/Hall/WallCage/Bolt" + std::to_string(i);
        g.Unbolt(bolt, {4.3f, g.Obj(bolt).transform().position().z}, {3.5f, 6.5f});
    }
    g.StandAndLook(4.3f, 6.5f, "Escape/Hall/WallCage");
    g.Hold(Key::E, 1.0f);
    g.Reached("screwCage");
    EXPECT_EQ(g.inventory().Bolt, 8);

    // The shovel digs the floor; its earth goes into the hall's barrel.
    g.Seconds(1.0f);
    g.TakeWhereItLies(shovel, {3.5f, 3.0f});
    ASSERT_EQ(g.inventory().Shovel, 1) << "the dropped shovel could not be taken again";
    g.StandAndLook(5.3f, 6.5f, "Escape/Hall/DigFloor");
    g.Hold(Key::E, 6.0f);
    g.Reached("digedFloor");
    g.HideAll("DigDirt(Clone)", {3.5f, 6.5f}, "Escape/Hall/DirtHide", {5.9f, 3.8f});

    // The mug thrown: the enemy comes to look, and in his anger drops a key.
    g.TakeTheMugToTheStoreDoor();
    ASSERT_TRUE(g.ray().Grabed) << "the mug was not picked up";
    g.Tap(Key::G);
    ASSERT_TRUE(g.RunUntil(60.0f, [&] { return !g.Lying("Key(Clone)").empty(); }))
        << "the enemy never dropped the key";
    g.Seconds(2.0f);
    g.TakeWhereItLies(*g.Lying("Key(Clone)")[0], {0.0f, 6.0f});
    g.Reached("getKey1");

    // The metal door; behind it the pickaxe in its box.
    g.StandAndLook(-0.5f, 11.0f, "Escape/Hall/MetalDoor");
    g.Hold(Key::E, 1.5f);
    g.Reached("doorOpened");
    g.StandAndLook(-2.2f, 13.85f, "Escape/Exit/AxeBox");
    g.Hold(Key::E, 1.0f);
    g.StandAndLook(-2.2f, 13.85f, "Escape/Exit/PickAxe");
    g.Tap(Key::E);
    g.Reached("pickAxe");

    // Each blow on the wall calls the enemy; the next one waits until he is back on his round.
    auto* controller = g.player().GetComponent<game::FirstPersonController>();
    for (int blow = 0; blow < 6 && g.Pref("digedSafe") == 0; ++blow) {
        ASSERT_TRUE(g.RunUntil(60.0f, [&] { return !controller->CoolDown; })) << "the enemy never went back";
        g.StandAndLook(1.4f, 13.7f, "Escape/Exit/AxeWall");
        g.Hold(Key::E, 0.7f);
    }
    g.Reached("digedSafe");

    // The code from the wall on the keypad; the second key from the safe.
    std::string code = level_play::ReadTheCode(g);
    for (char digit : code) {
        g.StandAndLook(2.0f, 13.7f, std::string("Escape/Exit/Keypad/Btn") + digit);
        g.Tap(Key::E);
    }
    g.Seconds(1.5f);
    g.StandAndLook(2.1f, 13.7f, "Escape/Exit/Key2");
    g.Tap(Key::E);
    g.Reached("getKey2");

    // Back on the bed in the cell, seven of the eight bolts are hidden.
    for (int i = 0; i < 7; ++i) {
        g.StandAndLook(-5.6f, -1.0f, "Escape/Cell/HideBolt");
        g.Hold(Key::E, 0.7f);
    }
    g.Reached("boltDroped");
    EXPECT_EQ(g.inventory().Bolt, 1);
}

} // namespace
