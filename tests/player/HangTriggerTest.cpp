// The hook holder: which arrivals of the hanging body count, and taking the
// swing controls away and giving them back.

#include "tests/player/HangStart.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace hang_tests;

namespace {

// --- The holder and the swing controls. ----------------------------------------

// Off its joint and out of gravity's pull, the body keeps whatever velocity
// the test gives it.
void LetTheBodyFloat(HangWorld& w) {
    w.Frames(1);
    w.body->GetComponent<Joint>()->SetEnabled(false);
    w.bodyRb->SetUseGravity(false);
    w.hp->SwingAngularDrag = w.hp->InactivAngularDrag = 0.0f;
}

TEST(HangTriggerZone, OnlySlowArrivalsCountFirstOpensThenDrops) {
    HangWorld w(false);
    LetTheBodyFloat(w);
    Animator& holderAnim = *w.holder->object().GetComponent<Animator>();
    // Enters the holder's zone (at x = 6) from x = 4.8 at the given speed.
    auto arrive = [&](float speed) {
        w.bodyRb->SetVelocity(Vec3(0.0f));
        w.body->transform().SetPosition(Vec3(4.6f, 3, 0));
        w.Frames(2);
        w.bodyRb->SetVelocity(Vec3(speed, 0, 0));
        w.Frames(static_cast<int>(1.0f / (speed * kStep)) + 2);
    };
    arrive(3.0f); // fast: tagged "Player", ignored
    EXPECT_EQ(w.holder->Phase, 1);
    EXPECT_EQ(holderAnim.GetCurrentStateName(), "Closed");
    arrive(0.5f);
    EXPECT_EQ(w.holder->Phase, 2);
    EXPECT_EQ(holderAnim.GetCurrentStateName(), "Do");
    EXPECT_FALSE(w.bodyRb->isKinematic());
    w.hp->animatorOff();
    arrive(0.5f);
    EXPECT_TRUE(w.bodyRb->isKinematic());
    EXPECT_TRUE(w.bodyAnimator().enabled());
    EXPECT_EQ(w.bodyAnimator().GetCurrentStateName(), "Fall");
}

TEST(HangTriggerZone, ASwingThatTopsOutInsideCountsAtItsTopOncePerVisit) {
    HangWorld w(false);
    LetTheBodyFloat(w);
    // Comes in fast (the zone spans x 5.5..6.5, the body's radius 0.3), and
    // stops inside as a swing does at its top.
    auto visit = [&] {
        w.bodyRb->SetVelocity(Vec3(0.0f));
        w.body->transform().SetPosition(Vec3(4.6f, 3, 0));
        w.Frames(2);
        w.bodyRb->SetVelocity(Vec3(3.0f, 0, 0));
        w.Frames(12); // at about x 5.3: inside, still fast
        ASSERT_EQ(w.body->tag(), "Player");
        w.bodyRb->SetVelocity(Vec3(0.0f));
        w.Frames(10); // a long top: one step only
    };
    visit();
    EXPECT_EQ(w.holder->Phase, 2);
    EXPECT_FALSE(w.bodyRb->isKinematic()) << "the same visit does not drop the body";
    visit();
    EXPECT_TRUE(w.bodyRb->isKinematic()) << "the next visit does";
    EXPECT_EQ(w.bodyAnimator().GetCurrentStateName(), "Fall");
}

TEST(HangTriggerControls, JoystickOffTakesTheSwingAwayAndOnGivesItBack) {
    HangWorld w(false);
    w.Frames(1);
    w.stick->input = Vec2(0.3f, 0.8f);
    w.stick->Handle->anchoredPosition = Vec2(20.0f, 30.0f);
    w.holder->JoystickOff();
    EXPECT_EQ(w.stick->input, Vec2(0.0f));
    EXPECT_EQ(w.stick->Handle->anchoredPosition, Vec2(0.0f));
    EXPECT_FALSE(w.stick->enabled());
    EXPECT_FALSE(w.hp->enabled());
    EXPECT_FALSE(w.joystickObject->activeSelf());
    EXPECT_FLOAT_EQ(w.bodyRb->angularDrag(), 10.0f);
    // No more tagging while the controls are off, even when the body is thrown about.
    w.body->GetComponent<Joint>()->SetEnabled(false);
    w.bodyRb->SetVelocity(Vec3(4, 0, 0));
    w.Frames(2);
    EXPECT_EQ(w.body->tag(), "HangedPlayer");
    EXPECT_FLOAT_EQ(w.bodyRb->angularDrag(), 10.0f);

    w.holder->JoystickOn();
    EXPECT_TRUE(w.hp->enabled());
    EXPECT_TRUE(w.joystickObject->activeSelf());
    EXPECT_TRUE(w.stick->enabled());
    w.Frames(1);
    EXPECT_EQ(w.body->tag(), "Player");
}

} // namespace
