// The first-person camera's helpers run as routines of a behaviour, in game
// time: the field-of-view kick, the head bob and the landing bob. Also the
// main-camera lookup and the helpers' settings from scene data.

#include "tests/support/EngineFixture.h"

#include "platform/graphics/Camera.h"
#include "platform/graphics/CameraMotion.h"
#include "platform/reflect/Reflect.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace {

/// Owns the helpers the way the player's controller does.
class CameraRig : public Component {
public:
    FovKick kick;
    CurveControlledBob bob;
    LerpControlledBob landing;
    static void Reflect(TypeBuilder<CameraRig>& t) {
        t.Field("kick", &CameraRig::kick);
        t.Field("bob", &CameraRig::bob);
        t.Field("landing", &CameraRig::landing);
    }
};
UNHOOKED_REGISTER(CameraRig);

class CameraMotion : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject& player = engine->CreateObject("FPSController");
        rig = &player.AddComponent<CameraRig>();
        SceneObject& camObject = engine->CreateObject("Camera", &player.transform());
        camObject.SetTag("MainCamera");
        camObject.transform().SetLocalPosition(Vec3(0, 0.8f, 0));
        camera = &camObject.AddComponent<Camera>();
        camera->fieldOfView = 60.0f;
    }
    void Frames(int n) { testing_support::RunFrames(*engine, n, dt); }

    const float dt = 0.02f;
    std::unique_ptr<Engine> engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    CameraRig* rig = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CameraMotion, MainCameraIsTheEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(MainCamera(*engine), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(MainCamera(*engine), nullptr);
    camera->SetEnabled(true);
    camera->object().SetActive(false);
    EXPECT_EQ(MainCamera(*engine), nullptr);
}

TEST_F(CameraMotion, FovKickFollowsItsCurveUpAndBackToRest) {
    rig->kick.FOVIncrease = 10.0f;
    rig->kick.TimeToIncrease = 0.5f;
    rig->kick.TimeToDecrease = 0.25f;
    rig->kick.IncreaseCurve = AnimationCurve::Linear(0, 0, 1, 1);
    rig->kick.Setup(*camera);
    EXPECT_EQ(rig->kick.restFieldOfView(), 60.0f);

    rig->StartRoutine(rig->kick.FOVKickUp());
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f); // moves from the next frame on
    Frames(5);                                   // 0.1 s of 0.5 s
    EXPECT_NEAR(camera->fieldOfView, 62.0f, 1e-3f);
    Frames(20);
    EXPECT_NEAR(camera->fieldOfView, 70.0f, 1e-3f);
    Frames(10); // stays kicked
    EXPECT_NEAR(camera->fieldOfView, 70.0f, 1e-3f);

    rig->StartRoutine(rig->kick.FOVKickDown());
    Frames(5); // 0.1 s of 0.25 s
    EXPECT_NEAR(camera->fieldOfView, 66.0f, 1e-3f);
    Frames(10);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
}

TEST_F(CameraMotion, InterruptedKickReturnsFromWhereItGotAndPausesWithGameTime) {
    rig->kick.FOVIncrease = 8.0f;
    rig->kick.TimeToIncrease = 1.0f;
    rig->kick.TimeToDecrease = 1.0f;
    rig->kick.IncreaseCurve = AnimationCurve::EaseInOut(0, 0, 1, 1);
    rig->kick.Setup(*camera);
    rig->StartRoutine(rig->kick.FOVKickUp());
    Frames(25); // half-way: the ease curve is at 0.5 there
    EXPECT_NEAR(camera->fieldOfView, 64.0f, 1e-3f);

    engine->time().timeScale = 0.0f;
    Frames(10);
    EXPECT_NEAR(camera->fieldOfView, 64.0f, 1e-3f);
    engine->time().timeScale = 1.0f;

    // The controller stops its routines and starts the other kick.
    rig->StopAllRoutines();
    rig->StartRoutine(rig->kick.FOVKickDown());
    Frames(1);
    EXPECT_LT(camera->fieldOfView, 64.0f);
    EXPECT_GT(camera->fieldOfView, 63.0f);
    Frames(24);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
}

TEST_F(CameraMotion, HeadBobFollowsItsRepeatingCurveAtTheWalkedRate) {
    CurveControlledBob& bob = rig->bob;
    bob.HorizontalBobRange = 0.2f;
    bob.VerticalBobRange = 0.1f;
    bob.VerticaltoHorizontalRatio = 2.0f;
    bob.Bobcurve = CurveControlledBob::DefaultBobCurve();
    Vec3 rest(0, 0.8f, 0);
    bob.Setup(rest, 5.0f, engine->time());

    // speed 5 with interval 5: one unit of curve time per second.
    const float step = 0.125f;
    EXPECT_EQ(bob.DoHeadBob(5.0f, step), rest); // the first step shows the rest position
    for (int i = 1; i <= 16; ++i) {
        Vec3 p = bob.DoHeadBob(5.0f, step);
        float tx = std::fmod(step * static_cast<float>(i), 2.0f);
        float ty = std::fmod(2.0f * step * static_cast<float>(i), 2.0f);
        EXPECT_NEAR(p.x, bob.Bobcurve.Evaluate(tx) * 0.2f, 1e-5f) << i;
        EXPECT_NEAR(p.y, 0.8f + bob.Bobcurve.Evaluate(ty) * 0.1f, 1e-5f) << i;
        EXPECT_EQ(p.z, 0.0f);
    }
    // After half a curve length sideways the sway is at its peak.
    bob.Setup(rest, 5.0f, engine->time());
    bob.DoHeadBob(5.0f, 0.5f);
    EXPECT_NEAR(bob.DoHeadBob(0.0f, 0.0f).x, 0.2f, 1e-5f);
    // Standing still does not advance the cycle.
    EXPECT_NEAR(bob.DoHeadBob(0.0f, 0.3f).x, 0.2f, 1e-5f);

    // Without an explicit frame time it uses the clock's (the fixed step
    // inside a physics step).
    bob.Setup(rest, 1.0f, engine->time());
    engine->time().deltaTime = 0.25f;
    bob.DoHeadBob(2.0f);
    EXPECT_NEAR(bob.cycleX(), 0.5f, 1e-6f);
    EXPECT_NEAR(bob.cycleY(), 1.0f, 1e-6f);
}

TEST_F(CameraMotion, LandingBobDipsAndComesBackAndIsZeroOutsideACycle) {
    LerpControlledBob& landing = rig->landing;
    landing.BobDuration = 0.2f;
    landing.BobAmount = 0.1f;
    EXPECT_EQ(landing.Offset(), 0.0f);

    RoutineHandle h = rig->StartRoutine(landing.DoBobCycle(engine->time()));
    Frames(5); // 0.1 s: half-way down
    EXPECT_NEAR(landing.Offset(), 0.05f, 1e-4f);
    Frames(5); // at the bottom
    EXPECT_NEAR(landing.Offset(), 0.1f, 1e-4f);
    Frames(5); // half-way up
    EXPECT_NEAR(landing.Offset(), 0.05f, 1e-4f);
    Frames(6);
    EXPECT_EQ(landing.Offset(), 0.0f);

    // A cycle stopped at the bottom leaves no offset behind.
    h = rig->StartRoutine(landing.DoBobCycle(engine->time()));
    Frames(10);
    EXPECT_GT(landing.Offset(), 0.05f);
    rig->StopRoutine(h);
    EXPECT_EQ(landing.Offset(), 0.0f);
}

TEST_F(CameraMotion, SettingsComeFromSceneData) {
    testing_support::TempDir dir;
    std::filesystem::path p = dir.path() / "rig.json";
    std::ofstream(p) << R"({"objects": [{"name": "Rig", "components": [{"type": "CameraRig",
        "kick": {"FOVIncrease": 4, "TimeToIncrease": 2, "TimeToDecrease": 0.5, "IncreaseCurve": [[0, 0], [1, 1]]},
        "bob": {"HorizontalBobRange": 0.3, "VerticalBobRange": 0.2, "VerticaltoHorizontalRatio": 1.5,
                "Bobcurve": {"keys": [[0, 0], [1, 1], [2, 0]], "postWrap": "Loop"}},
        "landing": {"BobDuration": 0.3, "BobAmount": 0.05}}]}]})";
    engine->LoadSceneNow(p.string());
    auto* r = engine->FindComponent<CameraRig>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kick.FOVIncrease, 4.0f);
    EXPECT_EQ(r->kick.TimeToIncrease, 2.0f);
    EXPECT_EQ(r->kick.TimeToDecrease, 0.5f);
    EXPECT_FLOAT_EQ(r->kick.IncreaseCurve.Evaluate(1.0f), 1.0f);
    EXPECT_EQ(r->bob.VerticaltoHorizontalRatio, 1.5f);
    EXPECT_EQ(r->bob.Bobcurve.postWrap, CurveWrap::Loop);
    EXPECT_FLOAT_EQ(r->bob.Bobcurve.Evaluate(3.0f), 1.0f);
    EXPECT_EQ(r->landing.BobDuration, 0.3f);
    EXPECT_EQ(r->landing.BobAmount, 0.05f);
}

} // namespace
