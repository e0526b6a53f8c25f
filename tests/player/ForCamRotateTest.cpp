// The phone look of the player's rig with fingers on its touch-look area:
// sensitivity from the slider, tilt and hanging limits, taking over turns
// made by others, and doing nothing at all in desktop mode.

#include "tests/player/PlayerRig.h"

#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace player_tests;

namespace {

constexpr Vec2 kLook{900.0f, 360.0f}; // inside the touch-look area (right half)

struct LookWorld {
    PlayerWorld w;
    SceneObject* pivot = nullptr;

    explicit LookWorld(bool pcControls, float slider = 50.0f) : w(MakePlayerWorld(pcControls)) {
        SceneObject& sens = w.engine->CreateObject("LookSensitivity");
        auto& s = sens.AddComponent<Slider>();
        s.SetRange(0, 100);
        s.SetValue(slider);
        w.look->SliderSens = &sens;
        w.Frames(2); // start, and the slider's value taken over
        pivot = w.engine->Find("FirstPersonCharacter");
    }
    void Drag(Vec2 by) {
        w.input().PointerDown(1, kLook);
        w.Frames(1);
        w.input().PointerMove(1, kLook + by);
        w.Frames(1);
        w.input().PointerUp(1, kLook + by);
        w.Frames(1);
    }
    float Yaw() const { return DeltaAngle(0.0f, ToEuler(w.player->transform().rotation()).y); }
    float LocalYaw() const { return DeltaAngle(0.0f, ToEuler(w.player->transform().localRotation()).y); }
    float Pitch() const { return DeltaAngle(0.0f, ToEuler(pivot->transform().localRotation()).x); }
};

TEST(ForCamRotate, SliderFiftyAndATwentyUnitDragTurnTenDegrees) {
    LookWorld l(false);
    ASSERT_EQ(l.w.look->Pivot, l.pivot);
    EXPECT_FLOAT_EQ(l.w.look->_mouseSensivity, 50.0f);
    l.w.input().PointerDown(1, kLook);
    l.w.Frames(1);
    l.w.input().PointerMove(1, kLook + Vec2(20, 0));
    l.w.Frames(1);
    EXPECT_NEAR(l.w.look->_RotatingY, -10.0f, 1e-4f);
    EXPECT_NEAR(l.Yaw(), 0.0f, 1e-4f) << "the yaw shows a frame after the drag is read";
    l.w.Frames(1);
    EXPECT_NEAR(l.Yaw(), 10.0f, 1e-3f) << "dragging right turns right";

    // Upward drags tilt up at once; the pitch is the pivot's.
    l.w.input().PointerMove(1, kLook + Vec2(20, 30));
    l.w.Frames(1);
    EXPECT_NEAR(l.Pitch(), -15.0f, 1e-3f);
    l.w.input().PointerUp(1, kLook + Vec2(20, 30));
    l.w.Frames(2);
    EXPECT_NEAR(l.Yaw(), 10.0f, 1e-3f);
}

TEST(ForCamRotate, TiltStaysWithinItsLimits) {
    struct Case {
        const char* name;
        float dy;
        float pitch;
    };
    for (Case c : {Case{"far down", -2000, 60}, Case{"far up", 2000, -45}, Case{"a little up", 20, -10}}) {
        LookWorld l(false);
        l.w.look->TiltMax = 60;
        l.w.look->TiltMin = 45;
        l.Drag(Vec2(0, c.dy));
        EXPECT_NEAR(l.w.look->_RotatingX, c.pitch, 1e-3f) << c.name;
        EXPECT_NEAR(l.Pitch(), c.pitch, 1e-3f) << c.name;
    }
}

TEST(ForCamRotate, HangingYawStaysWithinForty) {
    struct Case {
        const char* name;
        float dx;
        float yaw;
    };
    for (Case c : {Case{"far right", 400, 40}, Case{"far left", -400, -40}, Case{"a little right", 30, 15}}) {
        LookWorld l(false);
        l.w.look->Hanged = true;
        l.w.look->_RotatingY = 0;
        l.Drag(Vec2(c.dx, 0));
        EXPECT_NEAR(l.w.look->_RotatingY, c.yaw, 1e-3f) << c.name;
        EXPECT_NEAR(l.LocalYaw(), c.yaw, 1e-3f) << c.name;
    }
}

TEST(ForCamRotate, BetweenDragsTheYawBookkeepingFollowsTheBody) {
    LookWorld l(false);
    l.Drag(Vec2(20, 0));
    ASSERT_NEAR(l.Yaw(), 10.0f, 1e-3f);
    EXPECT_NEAR(l.w.look->_RotatingY, -10.0f, 1e-3f);

    // The hanging start hands over by writing the bookkeeping: the body takes it next frame.
    l.w.look->_RotatingY = 0.0f;
    l.w.Frames(1);
    EXPECT_NEAR(l.Yaw(), 0.0f, 1e-3f);

    // The look applies its own yaw before it reads the body's back, so a turn
    // made by someone else between frames while it runs does not last.
    l.w.player->transform().SetRotation(Euler(0, 70, 0));
    l.w.Frames(1);
    EXPECT_NEAR(l.Yaw(), 0.0f, 1e-3f);
    EXPECT_NEAR(l.w.look->_RotatingY, 0.0f, 1e-3f);

    // A full turn round: the bookkeeping is read back from the body, within one turn.
    l.Drag(Vec2(-800, 0)); // 400 degrees left
    l.w.Frames(1);
    EXPECT_NEAR(l.Yaw(), -40.0f, 1e-2f);
    EXPECT_GT(l.w.look->_RotatingY, -360.0f);
    EXPECT_LE(l.w.look->_RotatingY, 0.0f);
    l.Drag(Vec2(20, 0));
    EXPECT_NEAR(l.Yaw(), -30.0f, 1e-2f);
}

TEST(ForCamRotate, ZeroSensitivityStopsThePhoneLookForGood) {
    LookWorld l(false, 0.0f);
    l.w.Frames(1);
    ASSERT_EQ(l.w.look->_mouseSensivity, 0.0f);
    l.w.look->SliderSens->GetComponent<Slider>()->SetValue(50);
    l.Drag(Vec2(40, 40));
    EXPECT_EQ(l.w.look->_mouseSensivity, 0.0f) << "the slider is read only after the zero test";
    EXPECT_NEAR(l.Yaw(), 0.0f, 1e-4f);
}

TEST(ForCamRotate, DoesNothingInDesktopMode) {
    LookWorld l(true);
    float sensitivity = l.w.look->_mouseSensivity;
    float rotatingY = l.w.look->_RotatingY;
    l.w.look->SliderSens->GetComponent<Slider>()->SetValue(80);
    l.w.player->transform().SetRotation(Euler(0, 25, 0));
    l.w.fpc->LockRotateView = true; // keep the mouse look out of it too
    l.Drag(Vec2(60, 60));
    EXPECT_EQ(l.w.look->_mouseSensivity, sensitivity);
    EXPECT_EQ(l.w.look->_RotatingY, rotatingY);
    EXPECT_EQ(l.w.look->_RotatingX, 0.0f);
    EXPECT_NEAR(l.Yaw(), 25.0f, 1e-3f);
}

TEST(Rotation_Panel, StepsAreSinceTheLastReading) {
    LookWorld l(false);
    auto* panel = l.w.look->rotatingPanel.get();
    ASSERT_NE(panel, nullptr);
    l.w.look->SetEnabled(false); // read the panel by hand
    l.w.input().PointerDown(1, kLook);
    l.w.Frames(1);
    EXPECT_TRUE(panel->isDragging);
    l.w.input().PointerMove(1, kLook + Vec2(7, -3));
    l.w.Frames(1);
    EXPECT_EQ(panel->MY_GetAngle(), Vec3(7, -3, 0));
    EXPECT_EQ(panel->MY_GetAngle(), Vec3(0.0f)) << "a second reading in the same frame";
    l.w.input().PointerUp(1, kLook + Vec2(7, -3));
    l.w.Frames(1);
    EXPECT_FALSE(panel->isDragging);
    EXPECT_EQ(panel->_rotateAngle, Vec3(0.0f));
}

} // namespace
