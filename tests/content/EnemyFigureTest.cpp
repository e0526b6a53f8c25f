// The enemy's figure as its clips move it in the real level: walking, it
// swings its legs in turn and bends its knees; waiting on its round, it looks
// about with its long head; catching, it reaches out with both arms and
// closes its hands. The animator and the clips are what is checked: a clip
// whose paths no longer match the figure leaves the limbs still.

#include "platform/anim/Animator.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace platform;

class EnemyFigure : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = testing_support::MakeEngine();
        engine_->prefs().SetInt("Intro", 1);
        engine_->prefs().SetInt("hookFree", 1);
        engine_->LoadSceneNow("GameScene");
        enemy_ = engine_->FindWithTag("Enemy");
        ASSERT_TRUE(enemy_);
    }
    Transform& Part(const std::string& path) {
        Transform* t = enemy_->transform().Find(path);
        EXPECT_TRUE(t) << "the enemy has no " << path;
        return t ? *t : enemy_->transform();
    }
    // How far a limb hanging down from its joint swings forward (degrees,
    // negative: backward), in its parent's frame.
    static float Swing(const Transform& limb) {
        Vec3 d = limb.localRotation() * Vec3(0.0f, -1.0f, 0.0f);
        return std::atan2(d.z, -d.y) / kDegToRad;
    }
    // Where a part looks, turned about up (degrees, positive to the right).
    static float Yaw(const Transform& part) {
        Vec3 f = part.localRotation() * Vec3(0.0f, 0.0f, 1.0f);
        return std::atan2(f.x, f.z) / kDegToRad;
    }

    std::unique_ptr<Engine> engine_;
    SceneObject* enemy_ = nullptr;
};

struct Range {
    float lo = 1e9f;
    float hi = -1e9f;
    void Add(float v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    float span() const { return hi - lo; }
};

TEST_F(EnemyFigure, WaitingOnItsRoundItLooksAboutWithItsHead) {
    Transform& head = Part("Model/Torso/Head");
    Range yaw;
    for (int i = 0; i < 200; ++i) { // 4 s, one look to each side
        testing_support::RunFrames(*engine_, 1);
        yaw.Add(Yaw(head));
    }
    EXPECT_LT(yaw.lo, -20.0f) << "the head turns left";
    EXPECT_GT(yaw.hi, 20.0f) << "the head turns right";
}

TEST_F(EnemyFigure, WalkingItSwingsItsLegsInTurnAndBendsItsKnees) {
    auto* animator = enemy_->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    ASSERT_TRUE(testing_support::RunUntil(*engine_, 15.0f, [&] { return animator->GetFloat("Forward") > 0.8f; }))
        << "the enemy sets off on its round";
    Transform& legL = Part("Model/LegL");
    Transform& legR = Part("Model/LegR");
    Transform& kneeL = Part("Model/LegL/Shin");
    Transform& armL = Part("Model/Torso/ArmL");
    Range left, right, knee, arm;
    float together = 0.0f; // > 0 when the legs swing the same way
    for (int i = 0; i < 60; ++i) { // 1.2 s: a whole stride
        testing_support::RunFrames(*engine_, 1);
        left.Add(Swing(legL));
        right.Add(Swing(legR));
        knee.Add(-Swing(kneeL));
        arm.Add(Swing(armL));
        together += Swing(legL) * Swing(legR);
    }
    EXPECT_GT(left.span(), 30.0f);
    EXPECT_GT(right.span(), 30.0f);
    EXPECT_LT(together, 0.0f) << "one leg swings forward while the other swings back";
    EXPECT_GT(knee.hi, 25.0f) << "the knee bends as the leg swings through";
    EXPECT_GT(arm.span(), 20.0f) << "the arms swing with the stride";
}

TEST_F(EnemyFigure, CatchingItReachesOutWithBothArmsAndClosesItsHands) {
    auto* animator = enemy_->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    // As the catch does; the looking about (a layer above) gives way to it.
    animator->SetBool("Catch", true);
    testing_support::RunSeconds(*engine_, 1.0f);
    for (const char* side : {"L", "R"}) {
        std::string arm = std::string("Model/Torso/Arm") + side;
        EXPECT_GT(Swing(Part(arm)), 60.0f) << arm << " reaches out";
        EXPECT_GT(Swing(Part(arm + "/Forearm")), 30.0f) << arm << " closes in";
    }
    Vec3 headForward = Part("Model/Torso/Head").localRotation() * Vec3(0.0f, 0.0f, 1.0f);
    EXPECT_LT(headForward.y, -0.2f) << "the head bends down at the player";
}

} // namespace
