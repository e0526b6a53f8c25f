// The hanging body in its cell: swinging on the joint from the keys and the
// joystick, its tag by speed, the chain rattle, the action button and E, the
// view hand-over and the end of the sequence, with the game's own animations.

#include "tests/player/HangStart.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace hang_tests;

namespace {

// --- Swinging. ---------------------------------------------------------------

TEST(HangedPlayerSwing, PushDirectionTiltsFromStraightDown) {
    HangWorld w(true);
    w.hp->swingAngle = 30.0f;
    struct Case {
        float t;
        Vec3 forward;
    };
    for (Case c : {Case{0.0f, {0.5f, -0.866f, 0.0f}}, Case{0.5f, {0.0f, -1.0f, 0.0f}},
                   Case{1.0f, {-0.5f, -0.866f, 0.0f}}}) {
        SCOPED_TRACE(c.t);
        ExpectNear(w.hp->SwingRotation(c.t) * axis::forward, c.forward);
    }
}

TEST(HangedPlayerSwing, DesktopKeysPushAlongTheTiltedDirection) {
    struct Case {
        const char* name;
        bool w, s;
        Vec3 impulse; // per step, with swingAngle 30 and swingSpeed 100
        float drag;   // the body's angular drag while (not) pushing
    };
    const Case cases[] = {
        {"W", true, false, {-0.5f, -0.866f, 0.0f}, 0.5f},
        {"S", false, true, {0.5f, -0.866f, 0.0f}, 0.5f},
        {"W and S", true, true, {-0.5f, -0.866f, 0.0f}, 0.5f},
        {"none", false, false, {0.0f, 0.0f, 0.0f}, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HangWorld w(true);
        w.Frames(1);
        w.UseProbe();
        w.bodyRb->SetAngularDrag(1.0f);
        if (c.w)
            w.input().KeyDown(Key::W);
        if (c.s)
            w.input().KeyDown(Key::S);
        w.Frames(1);
        ExpectNear(w.ProbeVelocity(), c.impulse);
        EXPECT_FLOAT_EQ(w.bodyRb->angularDrag(), c.drag);
        if (c.w || c.s) {
            w.Frames(1); // the kinematic target has turned during the step
            Vec3 aim = w.target->GetComponent<Rigidbody>()->rotation() * axis::forward;
            ExpectNear(aim, glm::normalize(c.impulse));
        }
    }
}

TEST(HangedPlayerSwing, JoystickPushesByDeflectionAndAimsBackForAnyBackwardPull) {
    struct Case {
        float v;
        Vec3 aim;       // where the target is turned
        float strength; // impulse length per step with swingSpeed 100
        float drag;
    };
    const Case cases[] = {
        {1.0f, {-0.5f, -0.866f, 0.0f}, 1.0f, 0.5f}, {0.5f, {0.0f, -1.0f, 0.0f}, 0.5f, 0.5f},
        {-0.7f, {0.5f, -0.866f, 0.0f}, 0.7f, 0.5f}, {-0.1f, {0.5f, -0.866f, 0.0f}, 0.1f, 0.5f},
        {0.0f, {0.0f, 0.0f, 0.0f}, 0.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        HangWorld w(false);
        w.Frames(1);
        w.UseProbe();
        w.stick->input = Vec2(0.0f, c.v);
        w.Frames(1);
        EXPECT_NEAR(glm::length(w.ProbeVelocity()), c.strength, 1e-3f);
        EXPECT_FLOAT_EQ(w.bodyRb->angularDrag(), c.drag);
        if (c.v != 0.0f) {
            Vec3 aim = w.target->GetComponent<Rigidbody>()->rotation() * axis::forward;
            ExpectNear(aim, c.aim);
            w.Frames(1); // now the push follows the turned target
            Vec3 before = w.ProbeVelocity();
            w.Frames(1);
            ExpectNear(glm::normalize(w.ProbeVelocity() - before), c.aim);
        }
    }
}

TEST(HangedPlayerSwing, TheJointHoldsTheBodyWhileTheKeysSwingIt) {
    HangWorld w(true);
    w.Frames(1);
    Vec3 start = w.body->transform().position();
    w.input().KeyDown(Key::W);
    w.Frames(40);
    Vec3 swung = w.body->transform().position();
    EXPECT_LT(swung.x, start.x - 0.2f);                             // pushed toward -X
    EXPECT_NEAR(glm::length(swung - Vec3(3, 4.5f, 0)), 1.5f, 0.2f); // still on its hook
}

// --- Tag and chain. ----------------------------------------------------------

TEST(HangedPlayerFrame, FastBodyIsTaggedPlayerSlowOneHangedPlayer) {
    HangWorld w(true);
    w.Frames(1);
    w.bodyRb->SetKinematic(true);
    struct Case {
        float speed;
        const char* tag;
    };
    for (Case c : {Case{0.5f, "HangedPlayer"}, Case{0.98f, "HangedPlayer"}, Case{1.02f, "Player"},
                   Case{3.0f, "Player"}, Case{0.0f, "HangedPlayer"}}) {
        SCOPED_TRACE(c.speed);
        w.bodyRb->SetKinematic(false);
        w.bodyRb->SetUseGravity(false);
        w.body->GetComponent<Joint>()->SetEnabled(false);
        w.bodyRb->SetVelocity(Vec3(c.speed, 0, 0));
        w.bodyRb->SetAngularDrag(0);
        w.hp->SwingAngularDrag = w.hp->InactivAngularDrag = 0.0f;
        w.Frames(1);
        EXPECT_EQ(w.body->tag(), c.tag);
    }
}

TEST(HangedPlayerFrame, OneChainRattlePerMovementBurst) {
    HangWorld w(true);
    w.Frames(1);
    w.body->GetComponent<Joint>()->SetEnabled(false);
    w.bodyRb->SetUseGravity(false);
    auto move = [&](float speed) { w.bodyRb->SetVelocity(Vec3(0, 0, speed)); };
    move(0.5f);
    w.Frames(1);
    ASSERT_EQ(w.ChainSounds(), 1);
    SceneObject* chain = w.engine->Find("ChainSound(Clone)");
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(chain->GetComponent<AudioSource>()->isPlaying());
    EXPECT_EQ(chain->GetComponent<AudioSource>()->clip->name(), "Chain");
    ExpectNear(chain->transform().position(), w.body->transform().position(), 0.05f);
    w.Frames(50); // still moving: no second rattle, and the first is gone after 2 s
    move(0.5f);
    w.Frames(60);
    EXPECT_EQ(w.ChainSounds(), 0);
    EXPECT_TRUE(w.hp->Sounded);
    move(0.1f); // the burst ends
    w.Frames(1);
    EXPECT_FALSE(w.hp->Sounded);
    move(0.3f);
    w.Frames(1);
    EXPECT_EQ(w.ChainSounds(), 1);
}

// --- Controls and animation. --------------------------------------------------

TEST(HangedPlayerControls, DesktopShowsTheHintAndEStartsDo) {
    HangWorld w(true);
    EXPECT_FALSE(w.hint->activeSelf());
    w.Frames(1);
    EXPECT_TRUE(w.hint->activeSelf());
    EXPECT_EQ(w.hp->ActionButton, w.hint);
    EXPECT_TRUE(w.crouchBtn->activeSelf()); // the phone buttons are left alone
    w.input().KeyDown(Key::E);
    w.Frames(2);
    EXPECT_EQ(w.bodyAnimator().GetCurrentStateName(), "Do");
    w.input().KeyUp(Key::E);
    w.Frames(100);
    EXPECT_TRUE(w.hp->done);
    EXPECT_EQ(w.bodyAnimator().GetCurrentStateName(), "Do"); // nothing undoes it
}

TEST(HangedPlayerControls, PhoneReleaseUndoesOnlyBeforeDone) {
    struct Case {
        const char* name;
        int heldFrames;
        bool done;
        const char* state;
    };
    for (Case c : {Case{"early release", 10, false, "Undo"}, Case{"after Done", 80, true, "Do"}}) {
        SCOPED_TRACE(c.name);
        HangWorld w(false);
        w.Frames(1);
        EXPECT_EQ(w.hp->ActionButton, w.actionButton);
        EXPECT_EQ(w.hp->ActionButtonParrent, w.engine->Find("Controls"));
        // The button's own pointer-down event and its click, as the finger gives them.
        auto* trigger = w.actionButton->GetComponent<EventTrigger>();
        ASSERT_NE(trigger, nullptr);
        trigger->onPointerDown(PointerEventData{});
        w.Frames(2);
        EXPECT_EQ(w.bodyAnimator().GetCurrentStateName(), "Do");
        w.Frames(c.heldFrames);
        EXPECT_EQ(w.hp->done, c.done);
        w.actionButton->GetComponent<Button>()->Click();
        w.Frames(2);
        EXPECT_EQ(w.bodyAnimator().GetCurrentStateName(), c.state);
    }
}

TEST(HangedPlayerControls, PhoneButtonsWaitForTheCheckpoint) {
    for (int hookFree : {0, 1}) {
        SCOPED_TRACE(hookFree);
        HangWorld w(false, hookFree);
        w.Frames(1);
        EXPECT_EQ(w.crouchBtn->activeSelf(), hookFree == 1);
        EXPECT_EQ(w.dropBtn->activeSelf(), hookFree == 1);
        EXPECT_FALSE(w.hint->activeSelf());
    }
}

// --- Looks and the hand-over. ----------------------------------------------------

TEST(HangedPlayerLook, RestoreLookThenUnlockViewPerControlMode) {
    // Both modes stand the free player upright facing west with a level
    // camera, and hand that pose to the look that will turn it.
    {
        SCOPED_TRACE("desktop");
        HangWorld w(true);
        w.player->SetActive(true);
        w.Frames(1);
        w.fpc->LockRotateView = false;
        w.fps->transform().SetEulerAngles(Vec3(0, 40, 0));
        w.hp->RestoreLook();
        EXPECT_TRUE(w.fpc->LockRotateView);
        EXPECT_TRUE(SameRotation(w.fps->transform().rotation(), Euler(0, 270, 0)));
        SceneObject* pivot = w.engine->Find("FirstPersonCharacter");
        EXPECT_TRUE(SameRotation(pivot->transform().localRotation(), Identity()));
        EXPECT_TRUE(SameRotation(glm::normalize(w.fpc->m_MouseLook.m_CharacterTargetRot), Euler(0, 270, 0)));
        EXPECT_TRUE(SameRotation(glm::normalize(w.fpc->m_MouseLook.m_CameraTargetRot), Identity()));
        w.hp->UnlockView();
        EXPECT_FALSE(w.fpc->LockRotateView);
    }
    {
        SCOPED_TRACE("phone");
        HangWorld w(false);
        w.player->SetActive(true);
        w.Frames(1);
        game::ForCamRotate* look = w.fps->GetComponent<game::ForCamRotate>();
        look->_RotatingX = 12.0f;
        look->_RotatingY = -30.0f;
        w.hp->RestoreLook();
        EXPECT_EQ(look->_RotatingX, 0.0f);
        EXPECT_EQ(look->_RotatingY, -270.0f);
        EXPECT_FALSE(look->enabled());
        EXPECT_TRUE(SameRotation(look->Pivot->transform().rotation(), Euler(0, 270, 0)));
        w.hp->UnlockView();
        EXPECT_TRUE(look->enabled());
        w.Frames(1); // the touch look keeps the pose
        EXPECT_TRUE(SameRotation(w.fps->transform().rotation(), Euler(0, 270, 0)));
    }
}

TEST(HangedPlayerSequence, FallAnimationHandsOverToTheFreePlayerAndARestartSkipsIt) {
    HangWorld w(false);
    w.Frames(1);
    w.bodyAnimator().SetTrigger("Fall");
    w.Frames(150); // the fall's events: sack, look, unlock, swap
    EXPECT_FALSE(w.body->activeSelf());
    EXPECT_TRUE(w.player->activeSelf());
    EXPECT_NE(w.engine->Find("PlayerMiss"), nullptr) << "PlayerMiss shown";
    EXPECT_NE(w.engine->Find("SackFloor"), nullptr) << "SackFloor shown";
    EXPECT_FALSE(w.actionButton->activeSelf());
    EXPECT_TRUE(w.crouchBtn->activeSelf());
    EXPECT_EQ(w.enemyBody->LoseHints, 1);
    EXPECT_EQ(w.save().hookFree, 1);
    EXPECT_EQ(w.engine->prefs().GetInt("hookFree", 0), 1);

    // A restart rebuilds the cell with the player already free and the enemy moved on.
    w.engine->LoadSceneNow(HangScene());
    w.Bind();
    EXPECT_FALSE(w.body->activeSelf());
    EXPECT_TRUE(w.player->activeSelf());
    EXPECT_NE(w.engine->Find("SackFloor"), nullptr) << "SackFloor shown";
    EXPECT_NEAR(w.enemy->transform().position().x, -20.0f, 1e-4f);
}

} // namespace
