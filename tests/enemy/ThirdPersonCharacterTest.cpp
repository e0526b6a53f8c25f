// The enemy's body through the engine: how Move turns a desired velocity
// into animator parameters, turning and root-motion walking, the ground and
// headroom checks, and what the animations ask of it (footsteps, the key,
// the black screen).

#include "tests/enemy/EnemyArena.h"

#include "platform/audio/AudioSource.h"
#include "platform/ui/Graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace platform;
using namespace enemy_tests;

namespace {

/// The arena with the brain switched off, so that the test drives the body.
Arena BodyArena() {
    // The two frames let the body's first-frame setup finish before a test touches it.
    // FirstFrameFreezesTheBodyAndSavesTheCapsule depends on this, because it reads the saved
    // values straight away.
    Arena a = LoadArena();
    a.brain->SetEnabled(false);
    a.Frames(2);
    return a;
}

// Heading in degrees, measured from +z towards +x: a forward of (1, 0, 0) gives 90. The result
// jumps between 180 and -180 behind the body, so subtracting two yaws is valid only while the turn
// does not cross that seam.
float YawOf(const Transform& t) {
    Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

using testing_support::Flat;

TEST(ThirdPersonCharacter, MoveDrivesTheBlendAndRootMotionWalksAtThatSpeed) {
    struct Case {
        const char* name;
        Vec3 move;
        float animSpeed;
        float forward;     // where "Forward" settles
        float playback;    // the animator's speed while moving
        float groundSpeed; // what the root motion gives, units/s
    };
    // The multiplier counts only while moving: "standing" sets it to 1.5 and still expects a
    // playback of 1. In the last row a forward amount of 1 played at 1.5 covers 1.5 units/s, while
    // "Forward" itself stays at 1.
    const Case cases[] = {
        {"length 5 is cut to 1", {0, 0, 5}, 1.0f, 1.0f, 1.0f, 1.0f},
        {"length 3 is kept", {0, 0, 3}, 1.0f, 3.0f, 1.0f, 3.0f},
        {"a slow walk", {0, 0, 0.5f}, 1.0f, 0.5f, 1.0f, 0.5f},
        {"standing", {0, 0, 0}, 1.5f, 0.0f, 1.0f, 0.0f},
        {"the playback multiplier speeds the walk up", {0, 0, 1}, 1.5f, 1.0f, 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        Arena a = BodyArena();
        a.body->m_AnimSpeedMultiplier = c.animSpeed;
        Vec3 from{0.0f};
        // Move is repeated before each frame because "Forward" approaches its target over time.
        // The first 75 frames let it settle and only the last 25 are measured, so the start-up
        // does not drag the average down.
        for (int i = 0; i < 100; ++i) {
            a.body->Move(c.move, false, false);
            a.Frames(1);
            if (i == 74) {
                from = a.enemy->transform().position();
            }
        }
        // 25 frames of 0.02 s are half a second, so the row with length 3 should cover about 1.5
        // units here.
        float speed = glm::length(Flat(a.enemy->transform().position() - from)) / (25 * kStep);
        EXPECT_NEAR(a.animator->GetFloat("Forward"), c.forward, 0.02f) << c.name;
        EXPECT_NEAR(a.animator->GetFloat("Turn"), 0.0f, 0.01f) << c.name;
        EXPECT_FLOAT_EQ(a.animator->speed, c.playback) << c.name;
        // The fixed 0.05 keeps a usable margin when the expected speed is 0, where ten percent
        // would be nothing. At a speed of 3 the margin is 0.35.
        EXPECT_NEAR(speed, c.groundSpeed, 0.1f * c.groundSpeed + 0.05f) << c.name;
        EXPECT_TRUE(a.body->m_IsGrounded) << c.name;
        EXPECT_NEAR(a.rigidbody->velocity().y, 0.0f, 0.2f) << c.name;
    }
}

TEST(ThirdPersonCharacter, TurnsFasterTheMoreItMovesForward) {
    struct Case {
        Vec3 move;
        float degrees; // turn of one Move at a 0.02 s frame
    };
    const float dt = kStep;
    // Each expected turn is the angle to the target in radians, times a rate that rises from 180
    // at forward amount 0 to 360 at 1, times the frame. For {0.5, 0, 0.5} that is 0.785 x 270 x
    // 0.02, about 4.24 degrees. A target straight behind gives atan2(0, -1) = pi, hence a positive
    // turn of about 11.3 degrees.
    const Case cases[] = {
        {{1, 0, 0}, 0.5f * kPi * 180.0f * dt}, // sideways: standing rate
        {{-1, 0, 0}, -0.5f * kPi * 180.0f * dt},
        {{1, 0, 1}, 0.25f * kPi * 360.0f * dt},            // forward amount 1: moving rate
        {{0.5f, 0, 0.5f}, 0.25f * kPi * 270.0f * dt},      // forward amount 0.5: halfway
        {{0, 0, -1}, kPi * 180.0f * dt},                   // behind: standing rate
        {{1, 0, 3}, std::atan2(1.0f, 3.0f) * 360.0f * dt}, // forward amount above 1 is clamped
    };
    for (const Case& c : cases) {
        Arena a = BodyArena();
        float before = YawOf(a.enemy->transform());
        // No frame runs between the two yaw readings, so the whole difference comes from this
        // single call, which must turn the transform itself.
        a.body->Move(c.move, false, false);
        float turned = YawOf(a.enemy->transform()) - before;
        EXPECT_NEAR(turned, c.degrees, 1e-3f) << c.move.x << "," << c.move.z;
        EXPECT_NEAR(a.body->m_TurnAmount, std::atan2(c.move.x, c.move.z), 1e-5f);
        // Only the turning rate is clamped. The stored amount keeps its full value, 3 for the last
        // row and -1 for the target behind.
        EXPECT_FLOAT_EQ(a.body->m_ForwardAmount, c.move.z);
    }
}

TEST(ThirdPersonCharacter, GroundCheckFindsTheFloorUnderTheFeet) {
    Arena a = BodyArena();
    SceneObject& slope = a.e().CreateObject("Slope");
    slope.transform().SetPosition(Vec3(10, 1, 10));
    slope.transform().SetEulerAngles(Vec3(20, 0, 0));
    slope.transform().SetLocalScale(Vec3(4, 0.2f, 4));
    slope.AddComponent<BoxCollider>();
    // Read after the rotation is set, so it is the tilted surface normal, with a y part of about
    // 0.94 at 20 degrees. It serves both to place the enemy and as the expected result.
    Vec3 slopeUp = slope.transform().up();
    struct Case {
        const char* name;
        Vec3 at;
        bool grounded;
        Vec3 normal;
    };
    // Without a hit the normal must fall back to straight up, not keep an earlier value. On the
    // slope, 0.12 along the normal is half of the 0.2 thickness plus a gap of 0.02, which leaves
    // the ray a short way to the surface.
    const Case cases[] = {
        {"on the floor", {0, 0.01f, 0}, true, {0, 1, 0}},
        {"just above the reach of the ray", {0, 0.25f, 0}, false, {0, 1, 0}},
        {"a metre up", {0, 1.0f, 0}, false, {0, 1, 0}},
        {"on a slope", Vec3(10, 1, 10) + slopeUp * 0.12f, true, slopeUp},
    };
    for (const Case& c : cases) {
        a.PlaceEnemy(c.at);
        // Called directly, with no frame after the placement, so gravity cannot pull the raised
        // cases down before the check.
        a.body->CheckGroundStatus();
        EXPECT_EQ(a.body->m_IsGrounded, c.grounded) << c.name;
        EXPECT_NEAR(glm::length(a.body->m_GroundNormal - c.normal), 0.0f, 1e-3f) << c.name;
        EXPECT_EQ(a.animator->applyRootMotion, c.grounded) << c.name;
    }
}

// While the body rises the ray is cut to 0.01, so that a jump is not taken for standing on the
// ground it has just left. Once it falls, the original length has to return or the landing would
// be missed.
TEST(ThirdPersonCharacter, AirborneTheGroundRayShortensWhileRising) {
    Arena a = BodyArena();
    a.PlaceEnemy(Vec3(0, 3, 0));
    a.rigidbody->SetVelocity(Vec3(0, 2, 0));
    a.body->Move(Vec3(0), false, false);
    EXPECT_FALSE(a.body->m_IsGrounded);
    EXPECT_FLOAT_EQ(a.body->m_GroundCheckDistance, 0.01f);
    EXPECT_FLOAT_EQ(a.animator->GetFloat("Jump"), a.rigidbody->velocity().y);
    a.rigidbody->SetVelocity(Vec3(0, -1, 0));
    a.body->Move(Vec3(0), false, false);
    EXPECT_FLOAT_EQ(a.body->m_GroundCheckDistance, a.body->m_OrigGroundCheckDistance);
    EXPECT_FALSE(a.animator->GetBool("OnGround"));
}

TEST(ThirdPersonCharacter, CrouchIsSetExactlyWhileSomethingIsOverhead) {
    Arena a = BodyArena();
    SceneObject& ceiling = a.e().CreateObject("Ceiling");
    // The slab is 0.2 thick around 1.6, so its underside is at 1.5, too low for the enemy to stand
    // under.
    ceiling.transform().SetPosition(Vec3(0, 1.6f, 0));
    ceiling.transform().SetLocalScale(Vec3(3, 0.2f, 3));
    auto& box = ceiling.AddComponent<BoxCollider>();
    a.PlaceEnemy(Vec3(0, 0.01f, 0));
    float height = a.body->m_Capsule->height();
    // The crouch argument is false in both calls, so the flag can come only from the headroom
    // check. Switching the collider off is the single change between them.
    a.body->Move(Vec3(0), false, false);
    EXPECT_TRUE(a.body->m_Crouching);
    EXPECT_TRUE(a.animator->GetBool("Crouch"));
    EXPECT_FLOAT_EQ(a.body->m_Capsule->height(), height); // never asked to crouch: the capsule stays
    box.SetEnabled(false);
    a.body->Move(Vec3(0), false, false);
    EXPECT_FALSE(a.body->m_Crouching);
    EXPECT_FALSE(a.animator->GetBool("Crouch"));
}

TEST(ThirdPersonCharacter, StepPlaysAClipFromTheFootstepList) {
    Arena a = BodyArena();
    std::set<AudioClip*> list(a.body->FootStep.begin(), a.body->FootStep.end());
    // Building a set drops duplicates, so this also proves that the three entries are distinct
    // clips. The final comparison of picked with list needs that.
    ASSERT_EQ(list.size(), 3u);
    std::set<AudioClip*> picked;
    // Sixty picks make a missed clip very unlikely: with even odds, a given one of three is absent
    // with a chance of (2/3)^60, below one in a billion.
    for (int i = 0; i < 60; ++i) {
        a.body->Step();
        AudioClip* clip = a.body->m_AudioSource->clip;
        EXPECT_TRUE(list.count(clip)) << i;
        picked.insert(clip);
    }
    EXPECT_EQ(picked, list);
    EXPECT_TRUE(a.body->m_AudioSource->isPlaying());
}

TEST(ThirdPersonCharacter, KeyDropThrowsAKeyOutOfTheSpawner) {
    Arena a = BodyArena();
    // Facing +x sets the spawner's forward apart from the world z axis, so a key thrown along a
    // fixed world direction would fail the velocity checks.
    a.enemy->transform().SetEulerAngles(Vec3(0, 90, 0)); // the spawner faces +x
    PhysicsOf(a.e()).SyncTransforms();
    Transform& spawner = a.e().Find("KeySpawner")->transform();
    Vec3 at = spawner.position();
    Vec3 forward = spawner.forward();
    a.body->KeyDrop();
    SceneObject* key = a.e().Find("Key(Clone)");
    ASSERT_NE(key, nullptr);
    EXPECT_NEAR(glm::length(key->transform().position() - at), 0.0f, 1e-4f);
    auto* rb = key->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    // The impulses show in the velocities after a physics step. That step also applies gravity,
    // which is why only x and z of the velocity are compared.
    a.Frames(1);
    // An impulse of forward x 3 changes the velocity by that over the mass.
    Vec3 v = rb->velocity();
    Vec3 expected = forward * (3.0f / rb->mass());
    EXPECT_NEAR(v.x, expected.x, 0.05f);
    EXPECT_NEAR(v.z, expected.z, 0.05f);
    // The torque impulse (-10, 0, 0) spins it about the world x axis, backwards.
    Vec3 w = rb->angularVelocity();
    EXPECT_LT(w.x, -1.0f);
    EXPECT_NEAR(w.y, 0.0f, 0.05f * std::abs(w.x));
    EXPECT_NEAR(w.z, 0.0f, 0.05f * std::abs(w.x));
}

TEST(ThirdPersonCharacter, BlackScreenOnFadesTheScreenToBlack) {
    Arena a = BodyArena();
    ASSERT_EQ(a.body->BlackScreen, a.blackScreen);
    auto* fade = a.blackScreen->transform().Find("Fade")->object().GetComponent<Image>();
    EXPECT_FLOAT_EQ(fade->color.w, 0.0f);
    a.body->BlackScreenOn();
    EXPECT_TRUE(a.blackScreen->GetComponent<Animator>()->GetBool("BlackScreen"));
    // The call only sets the animator's flag; the alpha rises as the animation plays, so the test
    // has to let time pass before reading it.
    a.Seconds(2.0f);
    EXPECT_NEAR(fade->color.w, 1.0f, 1e-3f);
}

TEST(ThirdPersonCharacter, AngryDelaySetsAngryOnTheNextFrame) {
    Arena a = BodyArena();
    // The operation is started by name and must not act within the call: layer 2 is still "Calm"
    // until a frame has run.
    ASSERT_TRUE(a.body->CallOperation("AngryDelay"));
    EXPECT_FALSE(a.animator->GetBool("Angry"));
    EXPECT_EQ(a.animator->GetCurrentStateName(2), "Calm");
    a.Frames(1);
    EXPECT_EQ(a.animator->GetCurrentStateName(2), "Angry"); // the trigger fired the reaction
}

TEST(ThirdPersonCharacter, FirstFrameFreezesTheBodyAndSavesTheCapsule) {
    Arena a = BodyArena();
    EXPECT_TRUE(a.rigidbody->freezeRotationX() && a.rigidbody->freezeRotationY() &&
                a.rigidbody->freezeRotationZ());
    // Nothing has crouched or left the ground yet, so the live values still equal the saved ones.
    // The ray length must be saved before Move first shortens it to 0.01, or the original would be
    // lost.
    EXPECT_FLOAT_EQ(a.body->m_CapsuleHeight, a.body->m_Capsule->height());
    EXPECT_EQ(a.body->m_CapsuleCenter, a.body->m_Capsule->center());
    EXPECT_FLOAT_EQ(a.body->m_OrigGroundCheckDistance, a.body->m_GroundCheckDistance);
}

} // namespace
