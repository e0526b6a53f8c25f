// Light, fast bodies stay in the level: the spin cap, the swept sphere that
// stops a small fast body at a thin wall, the put-back of a body that left
// the level anyway, and query-only shapes (seen by rays, touching nothing).

#include "tests/platform/physics/PhysicsFixture.h"

#include "platform/system/Log.h"

namespace physics_test {
namespace {

using testing_support::kStep;

class FastBodyTest : public PhysicsTest {
protected:
    /// A key of the game's size: 0.07 x 0.025 x 0.24, 1 kg unless told.
    Rigidbody& Key(Vec3 at, float mass = 1.0f) {
        SceneObject& o = MakeBox(*engine, "Key", at, Vec3(0.07f, 0.025f, 0.24f));
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(mass);
        rb.SetAngularDrag(0.5f);
        return rb;
    }
    /// A crate half a unit wide.
    Rigidbody& Crate(Vec3 at) {
        SceneObject& o = MakeBox(*engine, "Crate", at, Vec3(0.5f));
        return o.AddComponent<Rigidbody>();
    }
    /// A room corner: a floor 0.2 thick with its top at y = 0 and a wall
    /// whose inner face is at x = -5.9, both standing on nothing below.
    void Room() {
        MakeBox(*engine, "Floor", Vec3(0, -0.1f, 0), Vec3(30, 0.2f, 30));
        MakeBox(*engine, "Wall", Vec3(-6, 1.5f, 0), Vec3(0.2f, 3, 30));
    }
};

TEST_F(FastBodyTest, ATorqueImpulseOnALightBodySpinsItNoFasterThanTheCap) {
    struct Case {
        float mass;
        float cap;
    };
    for (const Case c : {Case{0.2f, 7.0f}, Case{1.0f, 7.0f}, Case{0.2f, 20.0f}}) {
        SCOPED_TRACE(c.mass);
        Rigidbody& key = Key(Vec3(0, 10, 0), c.mass);
        key.SetUseGravity(false);
        key.SetMaxAngularVelocity(c.cap);
        Steps(1);
        // The enemy's key drop: (-10, 0, 0) of torque impulse on a body whose
        // inertia is about a thousandth: uncapped, ten thousand rad/s.
        key.AddTorque(Vec3(-10, 0, 0), ForceMode::Impulse);
        EXPECT_NEAR(glm::length(key.angularVelocity()), c.cap, 1e-3f) << "capped at once";
        EXPECT_LT(key.angularVelocity().x, 0.0f) << "about the axis it was pushed";
        for (int i = 0; i < 20; ++i) {
            key.AddForceAtPosition(Vec3(0, 0, 5), key.worldCenterOfMass() + Vec3(0.1f, 0, 0),
                                   ForceMode::Impulse);
            Steps(1);
            ASSERT_LE(glm::length(key.angularVelocity()), c.cap + 1e-3f) << "step " << i;
        }
        key.SetAngularVelocity(Vec3(0, 100, 0));
        EXPECT_NEAR(key.angularVelocity().y, c.cap, 1e-3f);
        engine->Destroy(key.object());
        Steps(1);
    }
}

TEST_F(FastBodyTest, AKeyFlungAtAWallComesToRestOnTheFloorOnItsSideOfTheWall) {
    struct Case {
        float speed; // units/s, towards the wall and a little along it
        float down;  // share of the speed aimed at the floor
    };
    const Case cases[] = {{3, 0}, {3, 0.5f}, {8, 0}, {8, 0.5f}, {15, 0}, {15, 0.5f}, {25, 0}, {40, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " down " << c.down);
        engine = testing_support::MakeEngine(testing_support::CoreFixtures());
        world = &engine->Require<PhysicsWorld>();
        Room();
        Rigidbody& key = Key(Vec3(0, 1.3f, 0), 0.2f);
        Steps(1);
        key.AddForce(NormalizedOrZero(Vec3(-1, -c.down, -0.9f)) * c.speed * key.mass(), ForceMode::Impulse);
        key.AddTorque(Vec3(-10, 0, 0), ForceMode::Impulse);
        float fastestSpin = 0.0f;
        for (int i = 0; i < 400; ++i) {
            Steps(1);
            fastestSpin = std::max(fastestSpin, glm::length(key.angularVelocity()));
        }
        Vec3 p = key.object().transform().position();
        EXPECT_GT(p.x, -5.9f) << "the key is on the room's side of the wall";
        EXPECT_GT(p.y, -0.005f) << "on the floor, not in it";
        EXPECT_LT(p.y, 0.05f) << "lying on the floor";
        EXPECT_LT(glm::length(key.velocity()), 0.05f) << "at rest";
        EXPECT_LE(fastestSpin, 7.0f + 1e-3f);
    }
}

TEST_F(FastBodyTest, ASmallFastBallIsSweptAndStopsAtAThinWall) {
    // 60 units/s is 1.2 units a step: without the sweep the ball would be on
    // the far side of the 0.1 thick wall from one step to the next.
    MakeBox(*engine, "Pane", Vec3(3, 0, 0), Vec3(0.1f, 4, 4));
    SceneObject& ball = engine->CreateObject("Ball");
    ball.AddComponent<SphereCollider>().SetRadius(0.05f);
    auto& rb = ball.AddComponent<Rigidbody>();
    rb.SetMass(0.05f);
    rb.SetUseGravity(false);
    Steps(1);
    rb.SetVelocity(Vec3(60, 0, 0));
    for (int i = 0; i < 30; ++i) {
        Steps(1);
        ASSERT_LT(ball.transform().position().x, 2.95f) << "passed into or through the pane at step " << i;
    }
}

TEST_F(FastBodyTest, ABodyThatLeavesTheLevelIsPutBackWhereItLastLayAndTheLogSaysSo) {
    MakeBox(*engine, "Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
    Rigidbody& crate = Crate(Vec3(2, 0.25f, 1));
    Steps(30);
    Vec3 rest = crate.object().transform().position();
    ASSERT_NEAR(rest.y, 0.25f, 0.01f) << "lies on the floor";

    // Shoved off the edge where no wall stops it: it falls past the floor.
    LogCapture log;
    crate.SetVelocity(Vec3(12, 0, 0));
    bool leftTheFloor = false;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        leftTheFloor = leftTheFloor || crate.object().transform().position().x > 5.5f;
    }
    ASSERT_TRUE(leftTheFloor);
    EXPECT_EQ(log.Count("\"Crate\" left the level at"), 1) << "once, naming the body";
    EXPECT_TRUE(log.Contains("put back where it last lay, (2.00, 0.25, 1.00)"));
    Vec3 now = crate.object().transform().position();
    EXPECT_NEAR(glm::length(now - rest), 0.0f, 0.02f) << "back where it lay, and lying there again";
    EXPECT_LT(glm::length(crate.velocity()), 0.05f);

    // A body placed by code counts as lying there.
    crate.object().transform().SetPosition(Vec3(-3, 0.25f, -3));
    Steps(5);
    crate.SetVelocity(Vec3(0, 0, -30));
    Steps(100);
    EXPECT_NEAR(glm::length(crate.object().transform().position() - Vec3(-3, 0.25f, -3)), 0.0f, 0.02f);
}

TEST_F(FastBodyTest, AQueryOnlyShapeIsSeenByRaysAndTouchesNothing) {
    MakeFloor(*engine);
    // A small key with a generous pick-up shape on its own layer.
    Rigidbody& key = Key(Vec3(0, 0.0125f, 0));
    auto& pick = key.object().AddComponent<BoxCollider>();
    pick.SetSize(Vec3(0.6f));
    pick.SetQueryOnly(true);
    key.object().SetLayer(9);
    // The player's capsule (0.5 in radius) passes 0.25 from the key's
    // centre: through the pick-up shape, clear of the key itself.
    SceneObject& player = MakePlayer(*engine, Vec3(-2, 1.01f, 0.75f));
    Steps(20);
    Vec3 lying = key.object().transform().position();
    EXPECT_NEAR(lying.y, 0.0125f, 0.005f) << "rests on its own box, not on the pick-up shape";
    EXPECT_NEAR(glm::length(key.worldCenterOfMass() - lying), 0.0f, 1e-4f);

    // A look ray a fifth of a unit beside the key still finds it.
    Vec3 eyes(-1, 1.5f, 0);
    auto hit = world->Raycast(eyes, lying + Vec3(0, 0, 0.2f) - eyes, 3, LayerMask::Of(9));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &key.object()) << "reported as the key";
    EXPECT_EQ(hit->collider, &pick);

    // A ball dropped on it and the player walking over it are not stopped by it.
    SceneObject& ball = engine->CreateObject("Ball");
    ball.transform().SetPosition(lying + Vec3(0.2f, 1, 0.2f));
    ball.AddComponent<SphereCollider>().SetRadius(0.02f);
    ball.AddComponent<Rigidbody>();
    auto* walker = player.GetComponent<Walker>();
    walker->walk = Vec3(2, 0, 0);
    Steps(100);
    EXPECT_LT(ball.transform().position().y, 0.05f) << "fell through the pick-up shape to the floor";
    EXPECT_GT(player.transform().position().x, 1.0f) << "walked on past the key";
    EXPECT_EQ(player.GetComponent<ContactLog>()->Count("hit:Key"), 0);

    // It follows the key at once.
    key.object().transform().SetPosition(Vec3(4, 3, 4));
    Steps(1);
    Vec3 now = key.object().transform().position();
    auto again = world->Raycast(now + Vec3(0.2f, 1, 0), Vec3(0, -1, 0), 2, LayerMask::Of(9));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->object, &key.object());
}

} // namespace
} // namespace physics_test
