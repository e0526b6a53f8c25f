// The mug: its tag follows its speed, a flying mug breaks on contact, leaves
// the broken mug and an alarm point on the ground and calls the enemy.

#include "tests/interaction/ObjectsWorld.h"

#include "interaction/Mug.h"

#include "platform/nav/NavAgent.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;
using namespace objects_tests;

namespace {
// Keeps the loaded world together with pointers into its scene, so the pointers are of use only
// while w lives.
struct MugWorld {
    World w;
    SceneObject* mug;
    game::Mug* behaviour;
    Rigidbody* body;
};

// LoadWorld has already run one frame, so the mug carries its resting tag "Throwing" when a test
// gets it.
MugWorld Load() {
    MugWorld m{LoadWorld(), nullptr, nullptr, nullptr};
    m.mug = &m.w.Obj("Mug");
    m.behaviour = m.mug->GetComponent<game::Mug>();
    m.body = m.mug->GetComponent<Rigidbody>();
    return m;
}

/// Throws the mug down at the floor from `height`, fast.
void Throw(MugWorld& m, float height) {
    m.mug->transform().SetPosition(Vec3(6, height, -6));
    // The transform was moved by hand, so physics is synced before the velocity is set and the
    // fall starts from the new place, not the old one.
    PhysicsOf(m.w.e()).SyncTransforms();
    m.body->SetVelocity(Vec3(0, -6, 0));
}
} // namespace

TEST(Mug, Resting_IsGrabbableAndNeverBreaks) {
    MugWorld m = Load();
    m.w.Frames(30);
    EXPECT_EQ(m.mug->tag(), "Throwing");
    EXPECT_FALSE(m.behaviour->broken());
    EXPECT_TRUE(m.w.Copies("MugBroken").empty());
}

TEST(Mug, AThrownMugBreaksOnceAndCallsTheEnemyToWhereItBroke) {
    MugWorld m = Load();
    auto* brain = m.w.enemy->GetComponent<game::AICharacterControl>();
    Throw(m, 2.5f);
    m.w.Frames(1);
    EXPECT_EQ(m.mug->tag(), "Mug");
    // At 6 units a second the 2.5 units down take at most about 0.42 s. The bound of 50 frames
    // ends the loop even if the mug never breaks, and the assertion after it then reports that.
    for (int i = 0; i < 50 && !m.behaviour->broken(); ++i) {
        m.w.Frames(1);
    }
    ASSERT_TRUE(m.behaviour->broken());
    ASSERT_EQ(m.w.Copies("MugBroken").size(), 1u);
    SceneObject* point = m.behaviour->spawnedAlarmPoint();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->tag(), "AlarmPoint");
    EXPECT_NEAR(point->transform().position().x, 6.0f, 0.5f);
    EXPECT_EQ(brain->target, &point->transform());
    EXPECT_TRUE(m.w.fpc->Active);
    // 0.1 s later the point stays put and the whole mug is gone.
    m.w.Seconds(0.2f);
    EXPECT_FALSE(m.mug->activeSelf());
    EXPECT_FALSE(point->GetComponent<NavAgent>()->enabled());
    // A later contact of the broken mug does nothing more.
    m.mug->SetActive(true);
    // The mug is switched on and tagged as flying again, so neither its inactive state nor its tag
    // can explain why the count stays at one. Only having broken before is left.
    m.mug->SetTag("Mug");
    platform::Collision again;
    m.behaviour->onCollisionEnter(again);
    EXPECT_EQ(m.w.Copies("MugBroken").size(), 1u);
}

TEST(Mug, TheAlarmPointLiesAtHeightZeroWhereverItBreaks) {
    MugWorld m = Load();
    // Setting the tag and calling the handler directly skips the flight. No frame runs in between,
    // so the contact happens at exactly (4, 3.5, -2): the broken mug keeps height 3.5, while the
    // alarm point keeps x and z and gets height 0.
    m.mug->SetTag("Mug");
    m.mug->transform().SetPosition(Vec3(4, 3.5f, -2));
    platform::Collision hit;
    m.behaviour->onCollisionEnter(hit);
    ASSERT_NE(m.behaviour->spawnedAlarmPoint(), nullptr);
    Vec3 p = m.behaviour->spawnedAlarmPoint()->transform().position();
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FLOAT_EQ(p.z, -2.0f);
    Vec3 broken = m.w.Copies("MugBroken")[0]->transform().position();
    EXPECT_FLOAT_EQ(broken.y, 3.5f);
}

TEST(Mug, AnAlarmedEnemyIsNotSentButTheMugStillBreaks) {
    MugWorld m = Load();
    auto* brain = m.w.enemy->GetComponent<game::AICharacterControl>();
    brain->Alarmed = true;
    // The target is remembered before the contact, because an enemy that is already alarmed must
    // keep whatever it was heading for.
    Transform* before = brain->target;
    m.mug->SetTag("Mug");
    platform::Collision hit;
    m.behaviour->onCollisionEnter(hit);
    EXPECT_TRUE(m.behaviour->broken());
    EXPECT_EQ(m.w.Copies("MugBroken").size(), 1u);
    EXPECT_NE(m.behaviour->spawnedAlarmPoint(), nullptr);
    EXPECT_EQ(brain->target, before);
}

TEST(Mug, AContactBeforeAnyFrameSawItFlyDoesNotBreakIt) {
    MugWorld m = Load();
    ASSERT_EQ(m.mug->tag(), "Throwing");
    platform::Collision hit;
    // The body is fast, but no frame has turned the tag to "Mug" yet. The contact goes by the tag
    // and not by the speed, so the mug stays whole.
    m.body->SetVelocity(Vec3(0, 0, 8)); // thrown this step
    m.behaviour->onCollisionEnter(hit);
    EXPECT_FALSE(m.behaviour->broken());
}
