// Tools lying loose in the real "GameScene": the key the enemy throws out
// when he finds the broken mug, tools put down by the player, and small
// things the look ray must find from where the player stands.

#include "tests/e2e/LevelPlay.h"

#include "enemy/EnemyVision.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

using namespace level_play;

namespace {

using testing_support::Flat;

Transform& Eyes(Level& g) {
    return g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/Eyes").transform();
}

/// Stands the player `distance` from `at` (on the floor plan) in the
/// direction `from`, and aims his eyes at `at` turned by `yaw` degrees to
/// the right and `pitch` degrees down.
void AimFrom(Level& g, Vec3 at, Vec2 from, float distance, float yaw = 0.0f, float pitch = 0.0f) {
    Vec2 stand = Flat(at) + glm::normalize(from) * distance;
    g.StandAndLookAt(stand.x, stand.y, at);
    Transform& eyes = Eyes(g);
    Vec3 dir = glm::normalize(at - eyes.position());
    Vec3 right = glm::normalize(glm::cross(axis::up, dir));
    dir = glm::angleAxis(glm::radians(yaw), axis::up) * dir;
    dir = glm::angleAxis(glm::radians(pitch), right) * dir;
    eyes.LookAt(eyes.position() + dir);
    g.e->RunFrame(kDt);
}

/// Whether the tool's glow is shown (false if it has none).
bool Glows(SceneObject& tool) {
    Transform* shine = tool.transform().Find("ShineEffect");
    return shine && shine->object().activeSelf();
}

bool Resting(SceneObject& o) {
    auto* rb = o.GetComponent<Rigidbody>();
    return rb && glm::length(rb->velocity()) < 0.02f && glm::length(rb->angularVelocity()) < 0.1f;
}

// --- The key of the enemy's alarm-point reaction. -------------------------------------------

TEST(GameSceneDroppedKey, TheKeyTheEnemyThrowsOutAtTheBrokenMugLiesNearHimAndCanBeTaken) {
    Level g;
    // He answers the noise; whether he sees the player is not this test's business.
    g.Obj("Enemy").GetComponent<game::EnemyVision>()->SetEnabled(false);
    LogCapture log;

    // The mug from the storeroom's shelf, thrown out of the door into
    // the hall: it breaks where it lands.
    g.TakeTheMugToTheStoreDoor();
    ASSERT_TRUE(g.ray().Grabed) << "the mug was not picked up";
    g.Hold(Key::G, 0.1f);
    ASSERT_FALSE(g.ray().Grabed) << "the mug was not thrown";

    // He walks to where it broke, gets angry and throws out the key.
    SceneObject* key = nullptr;
    ASSERT_TRUE(g.RunUntil(30.0f, [&] { return (key = g.e->Find("Key(Clone)")) != nullptr; }))
        << "the enemy never threw out a key";
    Vec3 enemyAtDrop = g.Obj("Enemy").transform().position();
    float fastestSpin = 0.0f;
    ASSERT_TRUE(g.RunUntil(6.0f, [&] {
        fastestSpin = std::max(fastestSpin, glm::length(key->GetComponent<Rigidbody>()->angularVelocity()));
        return Resting(*key) && key->transform().position().y < 0.1f;
    })) << "the key did not come to rest on the floor";
    Vec3 lies = key->transform().position();
    EXPECT_LT(lies.y, 0.03f) << "flat on the floor";
    EXPECT_GT(lies.y, 0.0f) << "not in it";
    EXPECT_LT(glm::length(Flat(lies) - Flat(enemyAtDrop)), 3.0f) << "near the enemy";
    EXPECT_LE(fastestSpin, 7.01f) << "it tumbles, it does not whirl";
    EXPECT_FALSE(log.Contains("left the level")) << "the walls held it";
    EXPECT_FALSE(log.Contains("sank into the level"));
    EXPECT_TRUE(Glows(*key)) << "it glows where it lies";

    // Once the enemy is back on his round, the player takes it from beside
    // it, on the side it came from.
    SceneObject& enemy = g.Obj("Enemy");
    ASSERT_TRUE(g.RunUntil(20.0f, [&] {
        return glm::length(Flat(enemy.transform().position()) - Flat(lies)) > 2.5f;
    })) << "the enemy stayed by the key";
    AimFrom(g, lies, Flat(enemyAtDrop) - Flat(lies), 1.0f);
    g.Tap(Key::E);
    EXPECT_EQ(g.inventory().Key, 1) << "the key was not taken";
    EXPECT_EQ(g.Pref("getKey1"), 1) << "the key is a checkpoint";
}

// --- Tools put down by the player. ----------------------------------------------------------

struct PutDown {
    const char* tool;
    std::vector<const char*> reached;
    Vec2 takeFrom;
    int game::Inventory::*counter;
};

TEST(GameSceneDroppedTool, APutDownToolFallsRestsGlowsLetsThePlayerByAndCanBeTakenAgain) {
    const PutDown cases[] = {
        {"Escape/Cell/Spoon", {}, {-5.9f, -1.2f}, &game::Inventory::Spoon},
        {"Escape/Store/WoodFile", {}, {2.4f, -3.0f}, &game::Inventory::WoodFile},
        {"Escape/Hall/ShovelGone", {"getShovel"}, {5.5f, 1.1f}, &game::Inventory::Shovel},
    };
    for (const PutDown& c : cases) {
        SCOPED_TRACE(c.tool);
        Level g(c.reached);
        g.Obj("Enemy").SetActive(false);
        SceneObject& tool = g.Obj(c.tool);
        g.StandAndLook(c.takeFrom.x, c.takeFrom.y, c.tool);
        g.Tap(Key::E);
        ASSERT_EQ(g.inventory().*c.counter, 1) << "not taken";
        ASSERT_NE(tool.transform().Find("ShineEffect"), nullptr) << "a tool has a glow";
        EXPECT_FALSE(Glows(tool)) << "no glow in the hand";

        // In the middle of the hall, looking ahead and a little down: G lets go.
        g.StandAndLookAt(0.0f, 5.0f, Vec3(0, 0.6f, 7));
        float handHeight = tool.transform().position().y;
        g.Tap(Key::G);
        EXPECT_EQ(g.inventory().*c.counter, 0);
        ASSERT_TRUE(g.RunUntil(3.0f, [&] { return Resting(tool) && tool.transform().position().y < 0.2f; }))
            << "it did not fall to the floor and rest there";
        Vec3 lies = tool.transform().position();
        EXPECT_LT(lies.y, handHeight - 0.8f) << "it fell from the hand";
        EXPECT_LT(glm::length(Flat(lies) - Vec2(0, 5)), 1.5f) << "at the player's feet";
        EXPECT_TRUE(Glows(tool)) << "it glows where it lies";
        ASSERT_NE(tool.GetComponent<Rigidbody>(), nullptr);
        EXPECT_FALSE(tool.GetComponent<Rigidbody>()->isKinematic());

        // He walks on over it and back again.
        SceneObject& player = g.player();
        Vec3 before = player.transform().position();
        g.Hold(Key::W, 1.5f);
        Vec3 ahead = player.transform().position();
        EXPECT_GT(glm::length(Flat(ahead) - Flat(before)), 1.5f) << "the tool stopped him";
        g.Hold(Key::S, 1.5f);
        EXPECT_GT(glm::length(Flat(player.transform().position()) - Flat(ahead)), 1.5f)
            << "trapped on the way back";
        EXPECT_NEAR(glm::length(tool.transform().position() - lies), 0.0f, 0.3f) << "it stays where it fell";

        // And takes it up again.
        AimFrom(g, tool.transform().position(), Vec2(0, -1), 1.0f);
        g.Tap(Key::E);
        EXPECT_EQ(g.inventory().*c.counter, 1) << "could not be taken again";
    }
}

/// Turns the player as the mouse does: his body to `yaw` degrees (0 faces
/// north, +z; 90 east), his view `pitch` degrees down. A pixel of mouse
/// motion turns the view by 0.065 degrees with the scene's sensitivity.
void Face(Level& g, float yaw, float pitch) {
    Eyes(g).SetLocalRotation(Quat(1, 0, 0, 0));
    float turn = yaw - g.player().transform().eulerAngles().y;
    g.e->input().MouseMotion(Vec2(turn / 0.065f, -pitch / 0.065f));
    g.e->RunFrame(kDt);
    g.e->RunFrame(kDt);
}

TEST(GameSceneDroppedTool, TheWoodFilePutDownInTheStoreLandsOnItsFloorAndStaysThere) {
    struct Drop {
        const char* where;
        Vec2 stand;
        float yaw, pitch;
    };
    const Drop drops[] = {
        // From the hand onto the floor: the thin file sank into it for a
        // moment, and was put back up in the air again and again.
        {"in the middle, looking down", {1.1f, -1.8f}, 0.0f, 40.0f},
        {"by the shelf", {1.65f, -2.4f}, 90.0f, 40.0f},
        {"further in, looking down", {1.65f, -1.8f}, 0.0f, 40.0f},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.where);
        Level g;
        g.Obj("Enemy").SetActive(false);
        SceneObject& file = g.Obj("Escape/Store/WoodFile");
        g.StandAndLook(2.4f, -3.0f, "Escape/Store/WoodFile");
        g.Tap(Key::E);
        ASSERT_EQ(g.inventory().WoodFile, 1);
        g.StandAndLookAt(d.stand.x, d.stand.y, Vec3(d.stand.x, 1.7f, d.stand.y + 1.0f));
        Face(g, d.yaw, d.pitch);
        LogCapture log;
        g.Tap(Key::G);
        g.Seconds(3.0f);
        EXPECT_FALSE(log.Contains("sank into the level")) << "it only landed";
        EXPECT_FALSE(log.Contains("left the level"));
        Vec3 lies = file.transform().position();
        EXPECT_TRUE(Resting(file));
        EXPECT_GT(lies.y, 0.0f) << "on the floor, not in it";
        EXPECT_LT(lies.y, 0.05f) << "on the floor";
        EXPECT_TRUE(lies.x > -0.4f && lies.x < 3.5f && lies.z > -4.0f && lies.z < 0.0f) << "in the store";
        AimFrom(g, lies, Vec2(1.5f, -2.0f) - Flat(lies), 0.8f); // from the middle of the store
        g.Tap(Key::E);
        EXPECT_EQ(g.inventory().WoodFile, 1) << "could not be taken again";
    }
}

TEST(GameSceneDroppedTool, ToolLetGoWithItsHandInAWallLiesOnHisSideAndCanBeTakenAgain) {
    struct AtAWall {
        const char* tool;
        std::vector<const char*> reached;
        Vec2 takeFrom;
        Vec2 stand; // a step from the wall, facing it
        float yaw;
        const char* wall;
    };
    const AtAWall cases[] = {
        {"Escape/Cell/Spoon", {}, {-5.9f, -1.2f}, {-6.0f, -1.0f}, 0.0f, "the cell's wall to the hall"},
        {"Escape/Store/WoodFile", {}, {2.4f, -3.0f}, {0.2f, -1.8f}, 270.0f, "the store's wall to the cell"},
        {"Escape/Store/Drawer/ScrewDriver",
         {},
         {0.4f, -2.3f},
         {1.6f, -3.3f},
         180.0f,
         "the store's back wall"},
        {"Escape/Hall/ShovelGone", {"getShovel"}, {5.5f, 1.1f}, {6.4f, 4.5f}, 90.0f, "the hall's east wall"},
        {"Escape/Exit/PickAxeGone",
         {"pickAxe"},
         {-2.3f, 14.1f},
         {-2.3f, 13.5f},
         270.0f,
         "the exit's west wall"},
    };
    // Looking level the hand is in the wall; looking up it reaches through a thin one.
    for (float pitch : {0.0f, -30.0f}) {
        for (const AtAWall& c : cases) {
            SCOPED_TRACE(testing::Message() << c.tool << " at " << c.wall << ", looking " << -pitch << " up");
            Level g(c.reached);
            g.Obj("Enemy").SetActive(false);
            SceneObject& tool = g.Obj(c.tool);
            g.TakeTool(c.takeFrom.x, c.takeFrom.y, c.tool);
            ASSERT_EQ(tool.transform().parent() != nullptr, true) << "not taken";
            g.StandAndLookAt(c.stand.x, c.stand.y, Vec3(c.stand.x, 1.7f, c.stand.y + 1.0f));
            Face(g, c.yaw, pitch);
            g.Hold(Key::W, 0.8f); // up against the wall
            Vec3 at = g.player().transform().position();
            Vec3 facing =
                glm::normalize(Vec3(std::sin(glm::radians(c.yaw)), 0, std::cos(glm::radians(c.yaw))));
            LogCapture log;
            g.Tap(Key::G);
            g.Seconds(0.5f);
            ASSERT_TRUE(g.RunUntil(4.0f, [&] { return Resting(tool); })) << "it did not come to rest";
            Vec3 lies = tool.transform().position();
            EXPECT_LT(lies.y, 0.1f) << "on the floor";
            EXPECT_LT(glm::dot(lies - at, facing), 0.4f) << "short of the wall, not in it or behind it";
            EXPECT_FALSE(log.Contains("sank into the level"));
            EXPECT_FALSE(log.Contains("left the level"));
            EXPECT_TRUE(Glows(tool));
            // A step back from the wall, looking down at it: E takes it.
            Vec3 back = at - facing * 0.6f;
            g.StandAndLookAt(back.x, back.z, lies);
            g.Tap(Key::E);
            EXPECT_EQ(tool.transform().parent() != nullptr, true) << "could not be taken again";
        }
    }
}

// --- Small things within the look ray's reach. ----------------------------------------------

struct SmallThing {
    const char* path;
    std::vector<const char*> reached;
    Vec2 from;                    // the side the player stands on
    std::vector<float> distances; // on the floor plan
};

TEST(GameSceneSmallThings, TheLookRayFindsSmallThingsFromAStandingPoseAimedWithinAFewDegrees) {
    const SmallThing things[] = {
        // The look ray's 2 units from eyes 1.7 above the floor end about 1.05
        // out on the floor: things on the floor are in reach that far.
        {"Escape/Cell/Spoon", {}, {1, 0}, {0.7f, 1.0f}},
        {"Escape/Store/Key1", {"getKey1"}, {0, -1}, {0.7f, 1.0f}},
        {"Escape/Hall/BoxBolts/Bolt0", {"screwDriver"}, {-1, -1}, {1.0f, 1.5f}},
        {"Escape/Hall/WallCage/Bolt0", {"screwDriver"}, {-1, 0}, {1.0f, 1.5f}},
        {"Escape/Hall/WallCage/Bolt2", {"screwDriver"}, {-1, 0}, {1.0f, 1.2f}},
    };
    struct Aim {
        float yaw, pitch;
    };
    const Aim aims[] = {{0, 0}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}};
    for (const SmallThing& t : things) {
        SCOPED_TRACE(t.path);
        Level g(t.reached);
        g.Obj("Enemy").SetActive(false);
        SceneObject& thing = g.Obj(t.path);
        Vec3 centre = thing.transform().position();
        for (float distance : t.distances) {
            for (const Aim& a : aims) {
                SCOPED_TRACE(testing::Message()
                             << distance << " units, " << a.yaw << " right, " << a.pitch << " down");
                AimFrom(g, centre, t.from, distance, a.yaw, a.pitch);
                SceneObject* seen = thing.CompareTag("Tools") ? g.ray().Tool : g.ray().ActionObject;
                EXPECT_EQ(seen, &thing) << "the look ray does not rest on it";
            }
        }
    }
}

} // namespace
