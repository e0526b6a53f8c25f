// The character mover: walking on the floor, sliding along walls, standing
// still in a corner, the collision flags, step height, slope limit, the hit
// reports and the crouched capsule passing under a low ceiling.

#include "tests/platform/physics/PhysicsFixture.h"

#include <algorithm>
#include <cmath>

namespace physics_test {
namespace {

using collision_flags::Above;
using collision_flags::Below;
using collision_flags::Sides;

// Drives one character through small box scenes and checks where it ends up, which flags its moves
// return and what it reports touching. Each test adds its obstacles to the floor laid in SetUp,
// makes a character with Player, and most then set walker->walk and run Steps; the walker makes
// one Move per step and records the result for the test to read back. Tests that call Move
// themselves switch the walker off first, so that it adds no motion of its own. The expected
// distances fit a fixed step of 0.02 s, which makes Steps(50) one second.
class MoverTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        MakeFloor(*engine);
    }
    // Keeps the new character's walker and mover in the fixture. A second call would point both at
    // the newer character, so tests with two characters make the second through MakePlayer.
    SceneObject& Player(Vec3 at) {
        SceneObject& p = MakePlayer(*engine, at);
        walker = p.GetComponent<Walker>();
        mover = p.GetComponent<CharacterMover>();
        return p;
    }
    Walker* walker = nullptr;
    CharacterMover* mover = nullptr;
};

TEST_F(MoverTest, SettlesOnTheFloorGroundedWithFlagsBelow) {
    SceneObject& p = Player(Vec3(0, 1.5f, 0));
    Steps(50);
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_EQ(walker->flags.back(), Below);
    // The capsule's bottom rests on the floor, a skin width above it at most.
    float bottom = p.transform().position().y - 1.0f;
    EXPECT_GE(bottom, 0.0f);
    EXPECT_LE(bottom, mover->skinWidth() + 1e-3f);
    // The walker still asks for a small downward motion each step while grounded, so this holds
    // only if velocity() tells the motion achieved, not the one requested.
    EXPECT_NEAR(mover->velocity().y, 0.0f, 1e-3f);
}

TEST_F(MoverTest, WalksAtTheRequestedSpeedAndReportsItsVelocity) {
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    walker->walk = Vec3(0, 0, 3);
    Steps(10);
    Vec3 before = p.transform().position();
    Steps(50);
    EXPECT_NEAR(p.transform().position().z - before.z, 3.0f, 1e-3f);
    EXPECT_NEAR(mover->velocity().z, 3.0f, 1e-3f);
    EXPECT_NEAR(p.transform().position().y, before.y, 1e-4f);
    EXPECT_EQ(walker->flags.back(), Below);
}

TEST_F(MoverTest, SlidesAlongAWallWithoutEnteringItFlagsFive) {
    MakeBox(*engine, "Wall", Vec3(2, 2, 0), Vec3(1, 4, 40)); // face at x = 1.5
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    walker->walk = Vec3(2, 0, 2);
    Steps(100);
    Vec3 at = p.transform().position();
    EXPECT_LE(at.x, 1.0f + 1e-4f) << "the capsule stays out of the wall";
    EXPECT_GE(at.x, 1.0f - 2.0f * mover->skinWidth());
    // 100 steps at 2 units/s give about 4.0 along z. The wall is reached after about 0.5 s, so a
    // mover that stuck to it would stay near z = 1.
    EXPECT_GT(at.z, 3.5f) << "it slid along the wall";
    EXPECT_EQ(walker->flags.back(), Sides | Below);
    EXPECT_TRUE(mover->isGrounded());
    // Along the wall it moves at the part of the speed parallel to it.
    EXPECT_NEAR(mover->velocity().z, 2.0f, 1e-3f);
    EXPECT_NEAR(mover->velocity().x, 0.0f, 1e-3f);
}

TEST_F(MoverTest, StandsStillWhenPushedIntoACorner) {
    MakeBox(*engine, "WallX", Vec3(2, 2, 0), Vec3(1, 4, 10)); // face at x = 1.5
    MakeBox(*engine, "WallZ", Vec3(0, 2, 2), Vec3(10, 4, 1)); // face at z = 1.5
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    for (Vec3 push : {Vec3(3, 0, 3), Vec3(3, 0, 1), Vec3(1, 0, 3)}) {
        SCOPED_TRACE(push.x * 10 + push.z);
        // Each push starts again from the same place, but the walker's lists keep growing across
        // the three, so only their tail belongs to the current push.
        p.transform().SetPosition(Vec3(0, 1.01f, 0));
        walker->walk = push;
        // The slowest component, 1 unit/s over about 1 unit, needs some 50 steps, so the last 20
        // of the 150 lie well after the arrival.
        Steps(150);
        std::size_t n = walker->positions.size();
        Vec3 settled = walker->positions[n - 20];
        float wobble = 0.0f;
        for (std::size_t i = n - 20; i < n; ++i) {
            wobble = std::max(wobble, glm::length(walker->positions[i] - settled));
        }
        EXPECT_LT(wobble, 1e-5f) << "no jitter in the corner";
        EXPECT_LE(settled.x, 1.0f + 1e-4f);
        EXPECT_LE(settled.z, 1.0f + 1e-4f);
        EXPECT_GT(settled.x, 0.9f);
        EXPECT_GT(settled.z, 0.9f);
        EXPECT_EQ(walker->flags.back(), Sides | Below);
        EXPECT_NEAR(glm::length(mover->velocity()), 0.0f, 1e-3f);
    }
}

TEST_F(MoverTest, FlagsAboveUnderACeiling) {
    MakeBox(*engine, "Ceiling", Vec3(0, 3, 0), Vec3(10, 1, 10)); // underside at y = 2.5
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    walker->SetEnabled(false);
    Steps(1);
    int flags = mover->Move(Vec3(0, 1, 0));
    EXPECT_EQ(flags & Above, Above);
    EXPECT_LE(p.transform().position().y + 1.0f, 2.5f);
    EXPECT_GT(p.transform().position().y + 1.0f, 2.5f - 2.0f * mover->skinWidth());
    EXPECT_FALSE(mover->isGrounded());
    // Walking under the ceiling without going up does not touch it.
    mover->Move(Vec3(0, -2, 0));
    // The -2 move before has put the feet back on the floor; the slight downward part here keeps
    // that contact, so Below is the one flag expected.
    EXPECT_EQ(mover->Move(Vec3(0.1f, -0.01f, 0)), Below);
}

TEST_F(MoverTest, CrouchedPassesUnderTheLowPassageItCannotPassStanding) {
    // A lintel from y = 1.4 up, between z = 3 and z = 5.
    MakeBox(*engine, "Lintel", Vec3(0, 2.7f, 4), Vec3(10, 2.6f, 2));
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    walker->walk = Vec3(0, 0, 3);
    Steps(100);
    EXPECT_LT(p.transform().position().z, 2.5f + 1e-4f) << "standing, the lintel stops it";
    EXPECT_EQ(walker->flags.back() & Sides, Sides);
    // A scale of 0.3 asks for a height of 0.6, less than the 1.0 diameter, so the capsule becomes
    // a ball 1.0 high. Its centre is still near y = 1 at first, with the top at 1.5, and it has to
    // drop before it clears the lintel's underside at 1.4.
    p.transform().SetLocalScale(Vec3(1, 0.3f, 1));
    Steps(100);
    EXPECT_GT(p.transform().position().z, 6.0f) << "crouched it passes";
    EXPECT_TRUE(mover->isGrounded());
    float r = 0;
    float half = 0;
    mover->WorldCapsule(r, half);
    EXPECT_NEAR(r * 2 + half * 2, 1.0f, 1e-5f) << "0.3 of 2 is less than the diameter: a sphere";
}

TEST_F(MoverTest, ClimbsAStepLowerThanItsStepOffsetButNotAHigherOne) {
    MakeBox(*engine, "Step", Vec3(0, 0.1f, 4), Vec3(4, 0.2f, 2));  // 0.2 high
    MakeBox(*engine, "Block", Vec3(6, 0.3f, 4), Vec3(4, 0.6f, 2)); // 0.6 high
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    walker->walk = Vec3(0, 0, 2);
    // 120 steps at 2 units/s end near z = 4.8, still short of the step's far edge at z = 5, so the
    // height below is read while standing on it.
    Steps(120);
    EXPECT_GT(p.transform().position().z, 4.5f);
    EXPECT_NEAR(p.transform().position().y - 1.0f, 0.2f, 0.03f) << "standing on the step";
    SceneObject& q = MakePlayer(*engine, Vec3(6, 1.01f, 0));
    q.SetName("Other");
    q.GetComponent<Walker>()->walk = Vec3(0, 0, 2);
    Steps(120);
    EXPECT_LT(q.transform().position().z, 2.5f + 1e-4f);
}

TEST_F(MoverTest, WalksUpAGentleRampButNotUpASteepOne) {
    SceneObject& gentle = MakeBox(*engine, "Gentle", Vec3(0, 0, 6), Vec3(4, 0.2f, 8));
    gentle.transform().SetRotation(Euler(-20, 0, 0)); // rises towards +z
    SceneObject& steep = MakeBox(*engine, "Steep", Vec3(8, 0, 6), Vec3(4, 0.2f, 8));
    steep.transform().SetRotation(Euler(-60, 0, 0));
    Player(Vec3(0, 1.01f, 0));
    walker->walk = Vec3(0, 0, 3);
    SceneObject& q = MakePlayer(*engine, Vec3(8, 1.01f, 0));
    q.SetName("Climber");
    auto* climber = q.GetComponent<Walker>();
    climber->walk = Vec3(0, 0, 3);
    Steps(150);
    // Takes the peak over the whole walk, since a climber that got up the ramp and slid back would
    // end low again.
    auto highest = [](const Walker& w) {
        float y = -1e9f;
        for (Vec3 p : w.positions) {
            y = std::max(y, p.y);
        }
        return y;
    };
    // The gentle ramp is 1.2 above the floor where the walk ends.
    EXPECT_GT(highest(*walker), 2.1f) << "up the gentle ramp";
    // The foot of the steep ramp may still be climbed as a step, so the limit allows one step
    // offset above the starting height plus a small margin. The offset is read from the other
    // character, which is built the same way.
    EXPECT_LT(highest(*climber), 1.01f + mover->stepOffset() + 0.05f) << "not up the steep one";
    EXPECT_LT(q.transform().position().z, 6.0f);
}

TEST_F(MoverTest, ReportsEachTouchedColliderWithThePoint) {
    MakeBox(*engine, "Wall", Vec3(2, 2, 0), Vec3(1, 4, 10));
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    auto* log = p.GetComponent<ContactLog>();
    walker->walk = Vec3(3, 0, 0);
    Steps(40);
    ASSERT_GT(log->Count("hit:Wall"), 0);
    ASSERT_GT(log->Count("hit:Floor"), 0);
    const MoverHit* wall = nullptr;
    for (const MoverHit& h : log->hits) {
        if (h.collider->object().name() == "Wall") {
            wall = &h;
        }
    }
    ASSERT_NE(wall, nullptr);
    EXPECT_NEAR(wall->point.x, 1.5f, 1e-3f);
    EXPECT_NEAR(wall->normal.x, -1.0f, 1e-4f);
    // While grounded, a step asks for 0.06 along x and 0.02 down, whose unit vector has an x of
    // about 0.95. A value of 1 therefore means the direction leaves out the downward part.
    EXPECT_NEAR(wall->moveDirection.x, 1.0f, 1e-4f);
    EXPECT_EQ(wall->mover, mover);
    // One report per collider per move: a wall and a floor per step at most.
    EXPECT_LE(log->Count("hit:Wall"), 40);
}

/// Once armed, switches off its targets at the first report it hears.
class SwitchOffOnHit : public Behaviour {
public:
    std::vector<SceneObject*> targets;
    int reports = 0; ///< since armed
    // The test for empty targets comes first, so reports before arming are not counted. The first
    // armed report finds 0 and switches the targets off; later ones raise the count and do nothing
    // else, which lets a test see whether any came.
    void onMoverHit(const MoverHit&) override {
        if (!targets.empty() && reports++ == 0) {
            for (SceneObject* t : targets) {
                t->SetActive(false);
            }
        }
    }
    static void Reflect(TypeBuilder<SwitchOffOnHit>&) {}
};
UNHOOKED_REGISTER(SwitchOffOnHit);

TEST_F(MoverTest, ColliderSwitchedOffByAHitReportIsNotReportedAfterIt) {
    // Pushed into a corner, one move touches both walls and the floor; the
    // first report switches all three off (their physics slots go with them).
    SceneObject& wallX = MakeBox(*engine, "WallX", Vec3(2, 2, 0), Vec3(1, 4, 10));
    SceneObject& wallZ = MakeBox(*engine, "WallZ", Vec3(0, 2, 2), Vec3(10, 4, 1));
    SceneObject& p = Player(Vec3(0.9f, 1.01f, 0.9f));
    auto* log = p.GetComponent<ContactLog>();
    auto& off = p.AddComponent<SwitchOffOnHit>();
    walker->walk = Vec3(3, 0, 3);
    Steps(5);
    int last = log->entries.back().step;
    int touches = static_cast<int>(
        std::count_if(log->entries.begin(), log->entries.end(), [last](const auto& e) { return e.step == last; }));
    ASSERT_GE(touches, 3) << "one move reports both walls and the floor";
    off.targets = {&wallX, &wallZ, engine->Find("Floor")};
    Steps(1);
    EXPECT_EQ(off.reports, 1) << "the move's other touches went with their colliders";
    EXPECT_FALSE(wallX.activeSelf());
    Steps(5);
    EXPECT_EQ(off.reports, 1);
}

TEST_F(MoverTest, DisabledMoverStaysAndIsNoCollider) {
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    walker->SetEnabled(false);
    mover->SetEnabled(false);
    EXPECT_EQ(mover->Move(Vec3(1, 0, 0)), 0);
    EXPECT_EQ(p.transform().position(), Vec3(0, 1.01f, 0));
    // The ray runs at height 1 through the character's place with nothing else in its way, so a
    // hit can only be the mover's own capsule.
    EXPECT_FALSE(world->Raycast(Vec3(0, 1, -3), Vec3(0, 0, 1), 5));
    mover->SetEnabled(true);
    EXPECT_TRUE(world->Raycast(Vec3(0, 1, -3), Vec3(0, 0, 1), 5));
}

TEST_F(MoverTest, IsNotPushedByADynamicBody) {
    SceneObject& p = Player(Vec3(0, 1.01f, 0));
    SceneObject& ball = engine->CreateObject("Ball");
    ball.transform().SetPosition(Vec3(-3, 1, 0));
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    auto& rb = ball.AddComponent<Rigidbody>();
    rb.SetMass(50);
    rb.SetVelocity(Vec3(6, 0, 0));
    Steps(1);
    Vec3 at = p.transform().position();
    // The ball has 2 units to go before the surfaces meet at x = -1, about 17 steps at 6 units/s,
    // so 50 steps include the impact.
    Steps(50);
    EXPECT_NEAR(glm::length(p.transform().position() - at), 0.0f, 1e-3f);
    EXPECT_LT(ball.transform().position().x, -0.99f) << "the ball stopped at the capsule";
}

} // namespace
} // namespace physics_test
