// The first-person controller on the player's rig, through the engine's
// physics, input, audio and camera: speeds, crouching, zones, footsteps,
// landing, the field-of-view kick, the look locks and pushing.

#include "tests/player/PlayerRig.h"

#include "platform/graphics/Camera.h"
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace platform;
using namespace player_tests;

namespace {

using testing_support::Flat;

/// Settles the rig on the floor and walks with `keys` held for `frames`
/// frames; returns the ground distance covered per second.
float WalkSpeed(PlayerWorld& w, std::vector<Key> keys, int frames = 50) {
    w.Frames(10);
    for (Key k : keys) {
        w.input().KeyDown(k);
    }
    // The start point is read after these frames, so the average leaves out the time spent getting
    // up to speed.
    w.Frames(5); // up to speed
    Vec2 from = Flat(w.position());
    w.Frames(frames);
    Vec2 to = Flat(w.position());
    // The keys go up after the second position is read, and no frame follows. The controller's
    // fields therefore still describe walking with the keys held, which lets callers check m_Input
    // or m_IsWalking afterwards.
    for (Key k : keys) {
        w.input().KeyUp(k);
    }
    // At a step of 0.02 s, the default 50 frames are one second, so the distance is already the
    // speed.
    return glm::length(to - from) / (frames * kStep);
}

// Two keys at once give a raw input of (1, 1), 1.41 long. Unless it is cut to length 1, the
// diagonal cases would come out about 41% too fast, far beyond the 5% allowed.
TEST(FirstPersonController, DiagonalKeysMoveAsFastAsStraightKeys) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"forward", {Key::W}},
        {"forward right", {Key::W, Key::D}},
        {"back left", {Key::S, Key::A}},
        {"right", {Key::D}},
    };
    for (const Case& c : cases) {
        PlayerWorld w = MakePlayerWorld(true);
        float speed = WalkSpeed(w, c.keys);
        EXPECT_NEAR(speed, w.fpc->m_WalkSpeed, 0.05f * w.fpc->m_WalkSpeed) << c.name;
        EXPECT_LE(glm::length(w.fpc->m_Input), 1.0f + 1e-6f) << c.name;
    }
}

// The stick's vector must arrive bit for bit, hence the exact comparisons. The value (0.05, 0)
// shows that there is no dead zone, and (0.6, 0.8) that a full-length diagonal is not shortened.
TEST(FirstPersonController, JoystickInputPassesUnchanged) {
    const Vec2 sticks[] = {{0.3f, -0.4f}, {0.6f, 0.8f}, {-1.0f, 0.0f}, {0.05f, 0.0f}};
    for (Vec2 stick : sticks) {
        PlayerWorld w = MakePlayerWorld(false);
        w.Frames(2);
        ASSERT_NE(w.fpc->DJstick, nullptr);
        // Written straight into the stick: with no finger events the value stays, and the next
        // frame's controller reads it.
        w.fpc->DJstick->input = stick;
        w.Frames(1);
        EXPECT_EQ(w.fpc->m_Input, stick);
        EXPECT_EQ(w.fpc->horizontal, stick.x);
        EXPECT_EQ(w.fpc->vertical, stick.y);
    }
    // The joystick's full deflection walks at the walking speed, as the keys do.
    PlayerWorld w = MakePlayerWorld(false);
    w.Frames(10);
    w.fpc->DJstick->input = Vec2(0.0f, 1.0f);
    w.Frames(5);
    Vec2 from = Flat(w.position());
    w.Frames(50);
    EXPECT_NEAR(glm::length(Flat(w.position()) - from), w.fpc->m_WalkSpeed, 0.05f * w.fpc->m_WalkSpeed);
}

// Covers running first in a world of its own, then one crouch and stand cycle in a second world,
// because crouching overwrites the public speed fields.
TEST(FirstPersonController, RunAndCrouchSpeedsAndScale) {
    {
        PlayerWorld w = MakePlayerWorld(true);
        EXPECT_NEAR(WalkSpeed(w, {Key::W, Key::LeftShift}), w.fpc->m_RunSpeed, 0.05f * w.fpc->m_RunSpeed);
        EXPECT_FALSE(w.fpc->m_IsWalking);
    }
    PlayerWorld w = MakePlayerWorld(true);
    w.Frames(2);
    // Copied now, since crouching replaces both fields with 1 and the originals are needed for the
    // checks at the end.
    const float walk = w.fpc->m_WalkSpeed;
    const float run = w.fpc->m_RunSpeed;
    // With a walking speed of 1 the crouched speed could not be told from the normal one.
    ASSERT_NE(walk, 1.0f);
    EXPECT_EQ(w.fpc->normalWalkSpeed, walk);
    EXPECT_EQ(w.fpc->normalRunSpeed, run);

    // Left Control crouches: both speeds 1, the body squashed.
    w.input().KeyDown(Key::LeftControl);
    w.Frames(1);
    w.input().KeyUp(Key::LeftControl);
    EXPECT_TRUE(w.fpc->crouch);
    EXPECT_EQ(w.fpc->m_WalkSpeed, 1.0f);
    EXPECT_EQ(w.fpc->m_RunSpeed, 1.0f);
    EXPECT_EQ(w.player->transform().localScale(), Vec3(1.0f, 0.3f, 1.0f));
    // Shift is held too, so this shows that running gives no extra speed while crouched. Control
    // is already up, so crouching is a switch and doesn't depend on holding the key.
    EXPECT_NEAR(WalkSpeed(w, {Key::W, Key::LeftShift}), 1.0f, 0.05f);

    // Standing up brings back the speeds saved at start, not later changes.
    w.fpc->m_WalkSpeed = 7.0f;
    w.fpc->m_RunSpeed = 9.0f;
    w.fpc->Crouch();
    EXPECT_FALSE(w.fpc->crouch);
    EXPECT_EQ(w.player->transform().localScale(), Vec3(1.0f));
    EXPECT_EQ(w.fpc->m_WalkSpeed, walk);
    EXPECT_EQ(w.fpc->m_RunSpeed, run);
}

// The zone's tag sets crouchLimiter, and while that is set the crouch key can't stand the player
// up. Once the zone has moved off, the same key works again.
TEST(FirstPersonController, DuckLimiterKeepsThePlayerCrouchedUntilHeLeavesIt) {
    PlayerWorld w = MakePlayerWorld(true);
    SceneObject& zone = MakeZone(*w.engine, "LowCeiling", "DuckLimiter", Vec3(0, 1, 0));
    w.Frames(3);
    w.fpc->Crouch();
    w.Frames(2);
    ASSERT_TRUE(w.fpc->crouchLimiter);

    w.input().KeyDown(Key::LeftControl);
    w.Frames(1);
    // Released here so that the later KeyDown counts as a new press.
    w.input().KeyUp(Key::LeftControl);
    EXPECT_TRUE(w.fpc->crouch) << "stood up under a low ceiling";
    EXPECT_EQ(w.player->transform().localScale().y, 0.3f);

    // Moved far outside the player's reach rather than destroyed; the frames after it let physics
    // report the exit that clears the flag.
    zone.transform().SetPosition(Vec3(20, 1, 20));
    w.Frames(2);
    EXPECT_FALSE(w.fpc->crouchLimiter);
    w.input().KeyDown(Key::LeftControl);
    w.Frames(1);
    EXPECT_FALSE(w.fpc->crouch);
    EXPECT_EQ(w.player->transform().localScale().y, 1.0f);
}

/// Counts the trigger reports the player's object receives.
class TriggerCounter : public Behaviour {
public:
    // Sits on the same object as the controller, so both get the same reports. The stay count
    // steers the test, while the enter count only goes into the failure message.
    int enters = 0;
    int stays = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
    void onTriggerStay(Collider&) override { ++stays; }
    static void Reflect(TypeBuilder<TriggerCounter>&) {}
};
UNHOOKED_REGISTER(TriggerCounter);

// InHome and crouchLimiter follow the zone's tag, while InShaft follows its name and ignores the
// tag. Each case walks through the same stages: no report yet, first stay, still inside, zone
// gone.
TEST(FirstPersonController, ZoneFlagsComeWithTheFirstStayReportAndGoOnExit) {
    struct Case {
        const char* name;
        const char* tag;
        // A pointer to member, so one loop can check three different flags of the controller.
        bool game::FirstPersonController::*flag;
        bool expected;
    };
    using F = game::FirstPersonController;
    const Case cases[] = {
        {"Home", "Home", &F::InHome, true},
        {"Low", "DuckLimiter", &F::crouchLimiter, true},
        {"ShaftDefeater", nullptr, &F::InShaft, true},
        {"ShaftDefeater", "Home", &F::InShaft, true},
        // Names and tags are not interchangeable.
        {"Home", nullptr, &F::InHome, false},
        {"DuckLimiter", nullptr, &F::crouchLimiter, false},
        {"Shaft", "Untagged", &F::InShaft, false},
    };
    for (const Case& c : cases) {
        PlayerWorld w = MakePlayerWorld(true);
        auto& counter = w.player->AddComponent<TriggerCounter>();
        w.Frames(3);
        SceneObject& zone = MakeZone(*w.engine, c.name, c.tag, Vec3(0, 1, 0));
        auto* trigger = zone.GetComponent<Collider>();
        int steps = 0;
        // Runs frame by frame to stop right at the first stay report, and gives up after 5 frames.
        // Until then the flag must be off, even if an enter report has come.
        while (counter.stays == 0 && steps < 5) {
            w.Frames(1);
            ++steps;
            if (counter.stays == 0) {
                EXPECT_FALSE(w.fpc->*c.flag)
                    << c.name << ": set before any stay report (enters " << counter.enters << ")";
            }
        }
        // Fails both when no stay came within the 5 frames and when one frame delivered several.
        ASSERT_EQ(counter.stays, 1) << c.name;
        EXPECT_EQ(w.fpc->*c.flag, c.expected) << c.name << " after the first stay report";
        w.Frames(3);
        EXPECT_EQ(w.fpc->*c.flag, c.expected) << c.name << " while inside";
        // Switching the collider off ends the overlap without moving anything, and this must count
        // as leaving.
        trigger->SetEnabled(false);
        w.Frames(1);
        EXPECT_FALSE(w.fpc->*c.flag) << c.name << " after the zone went away";
    }
}

TEST(FirstPersonController, WalkingOutOfAZoneClearsItsFlag) {
    // A zone 2 units wide around the start; the player stands in it for a
    // while, walks east and stops with his capsule (radius 0.35) clear of it
    // by the given gap.
    for (float gap : {0.15f, 0.45f, 1.0f, 2.0f}) {
        PlayerWorld w = MakePlayerWorld(true);
        MakeZone(*w.engine, "Cell", "Home", Vec3(0, 1, 0), Vec3(2.0f));
        w.Frames(150);
        ASSERT_TRUE(w.fpc->InHome);
        // Half the zone's width, plus the capsule's radius, plus the gap: for a gap of 0.15 the
        // player walks to x = 1.5.
        float target = 1.0f + 0.35f + gap;
        w.input().KeyDown(Key::D);
        while (w.position().x < target) {
            w.Frames(1);
        }
        w.input().KeyUp(Key::D);
        w.Frames(5);
        EXPECT_FALSE(w.fpc->InHome) << "still in the zone with a gap of " << gap << " at x "
                                    << w.position().x;
    }
}

// Calls the footstep method directly, with no frames between calls, and reads the clip after each.
// With 2 clips the rule forces strict alternation; with 4 there is a real choice.
TEST(FirstPersonController, FootstepsNeverRepeatAClip) {
    for (int clips : {2, 4}) {
        PlayerWorld w = MakePlayerWorld(true);
        w.fpc->m_FootstepSounds.resize(static_cast<std::size_t>(clips));
        w.Frames(5);
        ASSERT_TRUE(w.mover->isGrounded());
        std::vector<AudioClip*> played;
        for (int i = 0; i < 300; ++i) {
            w.fpc->PlayFootStepAudio();
            played.push_back(w.fpc->m_AudioSource->clip);
        }
        std::set<AudioClip*> distinct(played.begin(), played.end());
        // Each clip must turn up at least once, so a picker stuck on two of the four would fail
        // even though it never repeats.
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(clips));
        for (std::size_t i = 1; i < played.size(); ++i) {
            ASSERT_NE(played[i], played[i - 1]) << clips << " clips, step " << i;
        }
    }
}

TEST(FirstPersonController, WalkingPlaysFootstepsOnTheStepCycle) {
    PlayerWorld w = MakePlayerWorld(true);
    w.Frames(10);
    ASSERT_TRUE(w.mover->isGrounded());
    // Clears whatever sound settling on the floor left behind, so it isn't counted as the first
    // step.
    w.fpc->m_AudioSource->clip = nullptr;
    w.input().KeyDown(Key::W);
    int changes = 0;
    AudioClip* last = nullptr;
    for (int i = 0; i < 150; ++i) {
        w.Frames(1);
        // Steps are counted as clip changes, which works because two footsteps in a row never use
        // the same clip.
        if (w.fpc->m_AudioSource->clip != last) {
            last = w.fpc->m_AudioSource->clip;
            ++changes;
        }
    }
    // 3 s at walking speed: the cycle gains about 2 x speed per second.
    float expected = 3.0f * 2.0f * w.fpc->m_WalkSpeed / w.fpc->m_StepInterval;
    EXPECT_NEAR(changes, expected, 2.0f);
}

// The player starts 1.5 up, so the first landing comes from a fall and the second from a jump;
// both must end with the landing sound.
TEST(FirstPersonController, JumpAndLandingSounds) {
    PlayerWorld w = MakePlayerWorld(true, Vec3(0, 1.5f, 0));
    w.Frames(1);
    int landed = -1;
    // Stops at the frame of touchdown, because the checks below read the sound and step cycle
    // before later frames can change them.
    for (int i = 0; i < 100 && landed < 0; ++i) {
        w.Frames(1);
        if (w.mover->isGrounded()) {
            landed = i;
        }
    }
    ASSERT_GE(landed, 0) << "never reached the floor";
    // The landing is noticed in the frame, after the physics step that touched down.
    EXPECT_EQ(w.fpc->m_AudioSource->clip, w.fpc->m_LandSound);
    // Landing pushes the next footstep half a unit of the cycle ahead, so it doesn't follow the
    // landing sound at once.
    EXPECT_FLOAT_EQ(w.fpc->m_NextStep, w.fpc->m_StepCycle + 0.5f);
    EXPECT_FALSE(w.fpc->m_Jumping);

    w.input().KeyDown(Key::Space);
    w.Frames(2); // the frame latches the jump, the next step makes it
    w.input().KeyUp(Key::Space);
    EXPECT_EQ(w.fpc->m_AudioSource->clip, w.fpc->m_JumpSound);
    EXPECT_TRUE(w.fpc->m_Jumping);
    // The step that makes the jump also clears the latch, so one press gives one jump.
    EXPECT_FALSE(w.fpc->m_Jump);
    float start = w.position().y;
    w.Frames(10);
    EXPECT_GT(w.position().y, start + 0.2f);
    // Two seconds, enough to come down again.
    w.Frames(100);
    EXPECT_TRUE(w.mover->isGrounded());
    EXPECT_EQ(w.fpc->m_AudioSource->clip, w.fpc->m_LandSound);
}

// Shift alone must not widen the view; the player has to be moving as well. W stays down in the
// walking case, so releasing Shift goes from running back to walking.
TEST(FirstPersonController, FieldOfViewKicksOnlyWhenMoving) {
    struct Case {
        const char* name;
        bool walking;
        bool kicks;
    };
    for (const Case& c : {Case{"standing still", false, false}, Case{"walking", true, true}}) {
        PlayerWorld w = MakePlayerWorld(true);
        w.Frames(10);
        float rest = w.camera->fieldOfView;
        if (c.walking) {
            w.input().KeyDown(Key::W);
            w.Frames(5);
        }
        w.input().KeyDown(Key::LeftShift);
        // The peak is tracked over all 60 frames, so the check doesn't depend on when the kick is
        // at its highest.
        float highest = rest;
        for (int i = 0; i < 60; ++i) {
            w.Frames(1);
            highest = std::max(highest, w.camera->fieldOfView);
        }
        if (c.kicks) {
            EXPECT_GT(highest, rest + 1.0f) << c.name;
        } else {
            // Compared exactly: standing still, the field of view must not rise at all.
            EXPECT_EQ(highest, rest) << c.name;
        }
        // Back to walking: the kick goes back down to rest (or never left it).
        w.input().KeyUp(Key::LeftShift);
        w.Frames(80);
        EXPECT_NEAR(w.camera->fieldOfView, rest, 1e-3f) << c.name;
    }
}

// On the desktop, RestoreLook turns the body and both look targets back to zero and locks the
// view, and UnlockView frees it. With phone controls both calls change nothing.
TEST(FirstPersonController, RestoreLookAndUnlockViewOnlyActInDesktopMode) {
    for (bool pc : {true, false}) {
        PlayerWorld w = MakePlayerWorld(pc);
        w.Frames(2);
        EXPECT_EQ(w.fpc->LockRotateView, !pc) << "phone controls start locked";
        Quat turned = Euler(0, 30, 0);
        w.player->transform().SetRotation(turned);
        w.fpc->m_MouseLook.m_CameraTargetRot = Euler(20, 0, 0);
        // Set to the opposite of what RestoreLook leaves on the desktop, so that a call without
        // effect shows; the lock is set to true before UnlockView for the same reason.
        w.fpc->LockRotateView = false;
        w.fpc->RestoreLook();
        if (pc) {
            EXPECT_TRUE(w.fpc->LockRotateView);
            EXPECT_LT(Angle(w.player->transform().rotation(), Identity()), 1e-3f);
            EXPECT_LT(Angle(w.fpc->m_MouseLook.m_CameraTargetRot, Identity()), 1e-3f);
            EXPECT_LT(Angle(w.fpc->m_MouseLook.m_CharacterTargetRot, Identity()), 1e-3f);
        } else {
            EXPECT_FALSE(w.fpc->LockRotateView);
            EXPECT_LT(Angle(w.player->transform().rotation(), turned), 1e-3f);
            EXPECT_LT(Angle(w.fpc->m_MouseLook.m_CameraTargetRot, Euler(20, 0, 0)), 1e-3f);
        }
        w.fpc->LockRotateView = true;
        w.fpc->UnlockView();
        EXPECT_EQ(w.fpc->LockRotateView, !pc);
    }
}

// A motion of 100 turns the player 20 degrees, 0.2 per unit. The same motion under the lock is
// dropped, not saved up: after unlocking, -50 gives -10 degrees from zero, read as 350.
TEST(FirstPersonController, LockedViewIgnoresTheMouse) {
    PlayerWorld w = MakePlayerWorld(true);
    w.Frames(2);
    w.input().MouseMotion(Vec2(100, 0));
    w.Frames(1);
    EXPECT_NEAR(ToEuler(w.player->transform().rotation()).y, 20.0f, 1e-3f);
    w.fpc->RestoreLook();
    w.input().MouseMotion(Vec2(100, 0));
    w.Frames(1);
    EXPECT_LT(Angle(w.player->transform().rotation(), Identity()), 1e-3f);
    w.fpc->UnlockView();
    w.input().MouseMotion(Vec2(-50, 0));
    w.Frames(1);
    EXPECT_NEAR(ToEuler(w.player->transform().rotation()).y, 350.0f, 1e-3f);
}

// The pointers lead to objects of the engine inside w, so they are good only as long as w is. The
// body stays null when the box is made without one.
struct PushWorld {
    PlayerWorld w;
    SceneObject* box = nullptr;
    Rigidbody* body = nullptr;
};

/// The player walking forward, and a loose box off to the side that the
/// test touches through the controller's mover-hit hook.
PushWorld MakePushWorld(bool kinematic, bool withBody) {
    PushWorld p{MakePlayerWorld(true)};
    SceneObject& box = p.w.engine->CreateObject("Box");
    box.transform().SetPosition(Vec3(5, 0.5f, 0));
    box.AddComponent<BoxCollider>();
    if (withBody) {
        p.body = &box.AddComponent<Rigidbody>();
        p.body->SetKinematic(kinematic);
    }
    p.box = &box;
    p.w.Frames(10);
    // W is still down on return, so the mover has a velocity for the hook to push with.
    p.w.input().KeyDown(Key::W);
    p.w.Frames(5);
    return p;
}

// The push is skipped only when the previous flags are exactly Below. Ground plus side or ceiling
// still pushes, and so does no contact at all.
TEST(FirstPersonController, PushesOnlyLooseBodiesAndNotWhenThePreviousMoveOnlyTouchedTheGround) {
    struct Case {
        const char* name;
        int previousFlags;
        bool kinematic;
        bool withBody;
        bool pushed;
    };
    const Case cases[] = {
        {"ground only", collision_flags::Below, false, true, false},
        {"ground and side", collision_flags::Below | collision_flags::Sides, false, true, true},
        {"side only, airborne", collision_flags::Sides, false, true, true},
        {"nothing", collision_flags::None, false, true, true},
        {"ground and ceiling", collision_flags::Below | collision_flags::Above, false, true, true},
        {"kinematic body", collision_flags::Sides, true, true, false},
        {"no body", collision_flags::Sides, false, false, false},
    };
    for (const Case& c : cases) {
        PushWorld p = MakePushWorld(c.kinematic, c.withBody);
        Vec3 moverVelocity = p.w.mover->velocity();
        // Near zero speed the expected push would vanish, and pushed and unpushed cases would look
        // alike.
        ASSERT_GT(glm::length(moverVelocity), 1.0f) << c.name;
        Vec3 before = p.body ? p.body->velocity() : Vec3(0.0f);

        // The hit is filled in by hand and passed straight to the hook. No frame runs after the
        // flags are set, so the hook sees just the flags of the case.
        MoverHit hit;
        hit.mover = p.w.mover;
        hit.collider = p.box->GetComponent<Collider>();
        hit.rigidbody = hit.collider->attachedRigidbody();
        hit.object = p.box;
        hit.point = p.box->transform().position();
        p.w.fpc->m_CollisionFlags = c.previousFlags;
        p.w.fpc->onMoverHit(hit);

        // Only the difference counts, which leaves out any velocity the box already had. A mover
        // speed of 5 would add 0.5.
        Vec3 change = p.body ? p.body->velocity() - before : Vec3(0.0f);
        if (c.pushed) {
            // An impulse of velocity x 0.1 on a 1 kg body at its centre.
            EXPECT_NEAR(change.z, moverVelocity.z * 0.1f, 1e-3f) << c.name;
        } else {
            EXPECT_LT(glm::length(change), 1e-6f) << c.name;
        }
    }
}

// Here the contact comes from the physics and not from a hand-made hit. The box is 0.8 wide and
// rests on the floor with its near face at z = 1.6, in the player's path.
TEST(FirstPersonController, WalkingIntoALooseBoxPushesIt) {
    PlayerWorld w = MakePlayerWorld(true);
    SceneObject& box = w.engine->CreateObject("Box");
    box.transform().SetPosition(Vec3(0, 0.4f, 2.0f));
    box.transform().SetLocalScale(Vec3(0.8f));
    box.AddComponent<BoxCollider>();
    box.AddComponent<Rigidbody>().SetMass(0.3f);
    w.Frames(10);
    Vec3 start = box.transform().position();
    w.input().KeyDown(Key::W);
    w.Frames(150);
    EXPECT_GT(box.transform().position().z - start.z, 0.5f);
}

// With the mover off, the controller still reads the keys each frame, so m_Input shows full
// forward although the position doesn't change.
TEST(FirstPersonController, DisabledMoverLeavesThePlayerInPlace) {
    PlayerWorld w = MakePlayerWorld(true);
    w.Frames(10);
    w.mover->SetEnabled(false);
    Vec3 start = w.position();
    w.input().KeyDown(Key::W);
    w.Frames(20);
    EXPECT_LT(glm::length(w.position() - start), 1e-4f);
    EXPECT_EQ(w.fpc->m_Input, Vec2(0, 1)); // the steps around the move still run
}

} // namespace
