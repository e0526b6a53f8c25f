// Rigid bodies: impulses by mass, drag, frozen rotation, gravity, a teleport
// by code, kinematic children following the hand and falling once let go,
// compound shapes, a body hanging from a joint, fields from a scene file.

#include "tests/platform/physics/PhysicsFixture.h"

#include "platform/physics/Joint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/system/Log.h"

#include <fstream>

namespace physics_test {
namespace {

// Builds small scenes in code, or in one test from JSON text, runs a known number of steps and
// compares the result with values worked out by hand. Objects are made through the shared engine,
// gravity and rays go through the shared world, and time moves on through Steps at 0.02 s a step,
// so 50 steps are one second. Impulses are read back at once, while plain forces, drag, gravity
// and moves made through a Transform are checked after a step. Several tests switch gravity off so
// that a single effect is left to measure.
class BodyTest : public PhysicsTest {
protected:
    Rigidbody& Body(const std::string& name, Vec3 at, float mass) {
        SceneObject& o = MakeBox(*engine, name, at, Vec3(1, 1, 1));
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(mass);
        return rb;
    }
};

TEST_F(BodyTest, ImpulseChangesVelocityByImpulseOverMass) {
    struct Case {
        float mass;
        ForceMode mode;
        Vec3 push;
        Vec3 velocity;
    };
    // Impulse divides by mass: 4 / 2 = 2, and (0, 1, 3) / 0.5 = (0, 2, 6). VelocityChange ignores
    // mass, so 8 kg still gains exactly 1.
    const Case cases[] = {
        {2, ForceMode::Impulse, {4, 0, 0}, {2, 0, 0}},
        {0.5f, ForceMode::Impulse, {0, 1, 3}, {0, 2, 6}},
        {8, ForceMode::VelocityChange, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        Rigidbody& rb = Body("Ball", Vec3(0, 10, 0), c.mass);
        rb.SetUseGravity(false);
        rb.AddForce(c.push, c.mode);
        // No step has run since the push, so the new velocity must be readable straight after
        // AddForce.
        EXPECT_NEAR(glm::length(rb.velocity() - c.velocity), 0.0f, 1e-5f);
        Steps(3);
        EXPECT_NEAR(glm::length(rb.velocity() - c.velocity), 0.0f, 1e-4f)
            << "no drag, no gravity: it keeps it";
        // The next case puts its box at the same spot, so the old one is destroyed and a step run
        // first, or the two would overlap and push each other.
        engine->Destroy(rb.object());
        Steps(1);
    }
}

TEST_F(BodyTest, ForceOverAStepAndImpulseAtAPointThatSpins) {
    Rigidbody& rb = Body("Box", Vec3(0, 10, 0), 2);
    rb.SetUseGravity(false);
    rb.SetAngularDrag(0);
    Steps(1);
    rb.AddForce(Vec3(10, 0, 0)); // 10 N for one 0.02 s step on 2 kg
    Steps(1);
    // The default mode is a force that acts over the step: 10 * 0.02 / 2 = 0.1.
    EXPECT_NEAR(rb.velocity().x, 0.1f, 1e-4f);
    // The lever (0.5, 0, 0) crossed with the push (0, 0, 1) gives (0, -0.5, 0), hence the negative
    // y spin. Pushing off centre takes nothing from the linear part, which is still 1 / 2 = 0.5.
    rb.AddForceAtPosition(Vec3(0, 0, 1), rb.worldCenterOfMass() + Vec3(0.5f, 0, 0), ForceMode::Impulse);
    EXPECT_NEAR(rb.velocity().z, 0.1f + 0.4f, 1e-4f);
    EXPECT_LT(rb.angularVelocity().y, -0.1f) << "a push at +x towards +z turns it about -y";
}

TEST_F(BodyTest, DragSlowsByOneOverOnePlusDragTimesStep) {
    Rigidbody& rb = Body("Box", Vec3(0, 10, 0), 1);
    rb.SetUseGravity(false);
    rb.SetDrag(5);
    Steps(1);
    rb.SetVelocity(Vec3(10, 0, 0));
    Steps(1);
    // This gives 10 / 1.1 = 9.091. The tolerance is tight enough to tell it from 10 * (1 - 0.1) =
    // 9 and from exponential decay, 9.048, so a changed drag formula fails here.
    EXPECT_NEAR(rb.velocity().x, 10.0f / (1.0f + 5.0f * 0.02f), 1e-3f);
}

TEST_F(BodyTest, FrozenRotationIgnoresTorque) {
    Rigidbody& rb = Body("Box", Vec3(0, 10, 0), 1);
    rb.SetUseGravity(false);
    rb.SetFreezeRotation(true);
    rb.AddTorque(Vec3(3, 4, 5), ForceMode::Impulse);
    Steps(5);
    EXPECT_NEAR(glm::length(rb.angularVelocity()), 0.0f, 1e-6f);
    EXPECT_NEAR(Angle(rb.object().transform().rotation(), Identity()), 0.0f, 1e-3f);
    // The three flags are per axis, x, y, z: only y stays frozen, so the same impulse must turn
    // the body about x and leave y at zero. No step follows, so the freeze has to hold at the
    // moment the impulse is applied.
    rb.SetFreezeRotation(false, true, false);
    rb.AddTorque(Vec3(1, 1, 0), ForceMode::Impulse);
    EXPECT_GT(std::abs(rb.angularVelocity().x), 0.1f);
    EXPECT_NEAR(rb.angularVelocity().y, 0.0f, 1e-6f);
}

TEST_F(BodyTest, FallsUnderGravityAndATransformSetByCodeTeleports) {
    Rigidbody& rb = Body("Box", Vec3(0, 100, 0), 1);
    // One second of fall: the speed reaches 9.81 and the drop is about 5 units, to roughly y = 95.
    Steps(50);
    EXPECT_NEAR(rb.velocity().y, -9.81f, 1e-3f);
    Transform& t = rb.object().transform();
    EXPECT_LT(t.position().y, 96.0f);
    t.SetPosition(Vec3(5, 50, 0));
    Steps(1);
    EXPECT_NEAR(t.position().x, 5.0f, 1e-4f);
    // At about 10 units/s one step drops 0.2. Had the teleport zeroed the velocity, the drop would
    // be only about 0.004 and this would fail.
    EXPECT_NEAR(t.position().y, 50.0f - 0.2f, 0.05f) << "kept falling from the new place";
    world->SetGravity(Vec3(0, 0, 0));
    float vy = rb.velocity().y;
    Steps(5);
    EXPECT_NEAR(rb.velocity().y, vy, 1e-4f);
}

TEST_F(BodyTest, KinematicChildFollowsTheHandAndFallsWhenLetGo) {
    MakeFloor(*engine);
    SceneObject& hand = engine->CreateObject("Hand");
    hand.transform().SetPosition(Vec3(0, 3, 0));
    // MakeBox takes a world position even when given a parent, so the tool sits 0.5 in front of
    // the hand along z.
    SceneObject& tool =
        MakeBox(*engine, "Tool", Vec3(0, 3, 0.5f), Vec3(0.2f, 0.2f, 0.6f), false, &hand.transform());
    auto& rb = tool.AddComponent<Rigidbody>();
    rb.SetKinematic(true);
    rb.SetUseGravity(false);
    Steps(20);
    EXPECT_NEAR(tool.transform().position().y, 3.0f, 1e-5f) << "kinematic: gravity does nothing";
    hand.transform().SetPosition(Vec3(4, 2, 0));
    hand.transform().SetRotation(Euler(0, 90, 0));
    Steps(1);
    // The quarter turn about y carries the local offset (0, 0, 0.5) onto +x, so the tool should be
    // at (4.5, 2, 0).
    Vec3 expected = hand.transform().TransformPoint(Vec3(0, 0, 0.5f));
    EXPECT_NEAR(glm::length(rb.position() - expected), 0.0f, 1e-4f);
    // A ray from above shows that the collision shape moved with the hand, not just the reported
    // position.
    auto hit = world->Raycast(Vec3(expected.x, 10, expected.z), Vec3(0, -1, 0), 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &tool);
    // Let go: detached, dynamic, gravity on.
    tool.transform().SetParent(nullptr);
    rb.SetKinematic(false);
    rb.SetUseGravity(true);
    // Two seconds are ample for the fall of about 1.9 units. The tool is 0.2 high, so its centre
    // comes to rest near y = 0.1.
    Steps(100);
    EXPECT_LT(tool.transform().position().y, 0.3f);
    EXPECT_GT(tool.transform().position().y, 0.0f) << "on the floor";
}

TEST_F(BodyTest, ChildCollidersMakeOneBodyWithItsCentreOfMassBetweenThem) {
    SceneObject& o = engine->CreateObject("Dumbbell");
    o.transform().SetPosition(Vec3(0, 10, 0));
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    // The boxes join a body that already exists. They are equal in size at x = -1 and x = 3, so
    // the centre of mass is at x = 1, away from the object's own origin at x = 0.
    MakeBox(*engine, "Left", Vec3(-1, 10, 0), Vec3(1, 1, 1), false, &o.transform());
    MakeBox(*engine, "Right", Vec3(3, 10, 0), Vec3(1, 1, 1), false, &o.transform());
    Steps(1);
    EXPECT_NEAR(glm::length(rb.worldCenterOfMass() - Vec3(1, 10, 0)), 0.0f, 1e-4f);
    // Spinning it about its centre of mass moves both boxes, and the object with them.
    rb.SetAngularVelocity(Vec3(0, kPi, 0)); // half a turn per second
    // Half a turn about x = 1 mirrors every x to 2 - x: the right box goes from 3 to -1 and the
    // object from 0 to 2.
    Steps(50);
    EXPECT_NEAR(engine->Find("Dumbbell/Right")->transform().position().x, -1.0f, 0.05f);
    EXPECT_NEAR(o.transform().position().x, 2.0f, 0.05f);
    auto hit = world->Raycast(Vec3(-1, 20, 0), Vec3(0, -1, 0), 30);
    ASSERT_TRUE(hit);
    // A hit names two things: the collider belongs to the child that was struck, the object is the
    // owner of the body.
    EXPECT_EQ(hit->collider->object().name(), "Right");
    EXPECT_EQ(hit->object, &o);
}

TEST_F(BodyTest, BodyHangsFromAJointAtItsAnchor) {
    SceneObject& body = engine->CreateObject("HangedPlayer");
    body.transform().SetPosition(Vec3(0, 5, 0));
    // The capsule's centre lies 1 below the object's origin, so a body held at its origin hangs
    // and swings like a pendulum.
    body.AddComponent<CapsuleCollider>().SetCenter(Vec3(0, -1, 0));
    auto& rb = body.AddComponent<Rigidbody>();
    rb.SetMass(70);
    // No connected body is set, so the joint holds the body to a fixed place in the world.
    auto& joint = body.AddComponent<Joint>();
    joint.kind = JointKind::Cone;
    joint.swingLimit = 80;
    Steps(2);
    Vec3 hook = body.transform().position();
    // The impulse is mass times 2, a push of 2 units/s. A point mass 1 below the hook would climb
    // 4 / (2 * 9.81) = 0.2 and swing to about 37 degrees; the capsule's own inertia lowers that,
    // so the test asks only for 20.
    rb.AddForce(Vec3(70 * 2.0f, 0, 0), ForceMode::Impulse);
    float widest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        EXPECT_NEAR(glm::length(body.transform().position() - hook), 0.0f, 0.02f) << "held at the hook";
        widest = std::max(widest, Angle(body.transform().rotation(), Identity()));
    }
    EXPECT_GT(widest, 20.0f) << "it swings";
    EXPECT_LT(widest, 85.0f);
}

TEST_F(BodyTest, SceneFileSetsThePhysicsComponents) {
    testing_support::TempDir dir;
    std::filesystem::path file = dir.path() / "Physics.json";
    // The temporary stream closes at the end of this statement, so the text is fully on disk
    // before the scene is loaded. The ramp's indices wind so that both triangles face up.
    std::ofstream(file) << R"({ "name": "Physics", "objects": [
        { "name": "Floor", "position": [0, -0.5, 0],
          "components": [ { "type": "BoxCollider", "size": [20, 1, 20] } ] },
        { "name": "Ramp", "components": [ { "type": "MeshCollider",
            "vertices": [[-1, 0, -1], [1, 0, -1], [1, 0, 1], [-1, 0, 1]], "indices": [0, 2, 1, 0, 3, 2] } ],
          "position": [5, 1, 0] },
        { "name": "Hook", "position": [0, 6, 0],
          "components": [ { "type": "Rigidbody", "isKinematic": true } ] },
        { "name": "Sack", "position": [0, 5, 0], "components": [
            { "type": "SphereCollider", "radius": 0.25, "center": [0, -0.5, 0] },
            { "type": "Rigidbody", "mass": 3, "drag": 0.5, "angularDrag": 2, "freezeRotationY": true,
              "maxAngularVelocity": 3 },
            { "type": "Joint", "kind": "Ball", "connectedBody": "Hook", "anchor": [0, 0, 0] } ] },
        { "name": "Zone", "components": [ { "type": "CapsuleCollider", "isTrigger": true, "radius": 1, "height": 3 } ] },
        { "name": "Player", "position": [0, 1.1, 3],
          "components": [ { "type": "CharacterMover", "radius": 0.4, "height": 1.8, "stepOffset": 0.25,
                            "slopeLimit": 50, "skinWidth": 0.01 } ] } ] })";
    engine->LoadSceneNow(file.string());
    // In these 0.6 s a free sack would drop more than a unit, so staying within 0.02 shows that
    // the joint holds it.
    Steps(30);
    auto* sack = engine->Find("Sack")->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(sack->mass(), 3.0f);
    EXPECT_FLOAT_EQ(sack->drag(), 0.5f);
    EXPECT_TRUE(sack->freezeRotationY());
    EXPECT_FLOAT_EQ(sack->maxAngularVelocity(), 3.0f);
    EXPECT_NEAR(glm::length(engine->Find("Sack")->transform().position() - Vec3(0, 5, 0)), 0.0f, 0.02f)
        << "held by the joint to the kinematic hook";
    auto* mover = engine->Find("Player")->GetComponent<CharacterMover>();
    EXPECT_FLOAT_EQ(mover->radius(), 0.4f);
    EXPECT_FLOAT_EQ(mover->stepOffset(), 0.25f);
    // The ramp lies at y = 1, so a ray from y = 3 travels 2. It lands on the diagonal that both
    // triangles share.
    auto mesh = world->Raycast(Vec3(5.5f, 3, 0.5f), Vec3(0, -1, 0), 5);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->collider->object().name(), "Ramp");
    EXPECT_NEAR(mesh->distance, 2.0f, 1e-4f);
    EXPECT_FALSE(
        world->Raycast(Vec3(5.5f, 0.5f, 0.5f), Vec3(0, 1, 0), 5, LayerMask::All(), QueryTriggers::Ignore))
        << "the mesh's underside does not stop a ray";
    EXPECT_TRUE(world->Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 10, LayerMask::All(), QueryTriggers::Collide));
}

TEST_F(BodyTest, BrokenMeshTrianglesAreLoggedNamingTheObject) {
    LogCapture log;
    SceneObject& o = engine->CreateObject("Bad");
    // Two vertices allow only the indices 0 and 1, so the third entry, 5, is out of range.
    o.AddComponent<MeshCollider>().SetTriangles({Vec3(0), Vec3(1, 0, 0)}, {0, 1, 5});
    // The triangles arrive after the component was added to an active object. Switching the object
    // off and on activates the collider again with them in place.
    o.SetActive(false);
    o.SetActive(true);
    EXPECT_TRUE(log.Contains("\"Bad\": indices[2] = 5 names no vertex"));
    // The world must still step with the broken mesh in the scene.
    Steps(2);
}

} // namespace
} // namespace physics_test
