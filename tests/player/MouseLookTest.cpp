// The desktop mouse look with the engine's input and transforms: the pitch
// and yaw limits, the cursor rules and the easing.

#include "tests/support/EngineFixture.h"

#include "player/MouseLook.h"

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

/// A body with a camera child and a look on them. Each Look call latches
/// the given mouse motion in a frame of 0.02 s and runs one look step.
struct LookRig {
    std::unique_ptr<Engine> engine = testing_support::MakeEngine();
    SceneObject& body = engine->CreateObject("Body");
    SceneObject& camera = engine->CreateObject("Camera", &body.transform());
    game::MouseLook look;

    LookRig() { look.Init(body.transform(), camera.transform()); }

    void Frame(Vec2 mousePixels = Vec2(0.0f)) {
        engine->input().MouseMotion(mousePixels);
        engine->RunFrame(0.02f);
    }
    void Look(Vec2 mousePixels) {
        Frame(mousePixels);
        look.LookRotation(body.transform(), camera.transform());
    }
    /// Pitch of the camera in degrees (positive looks down), read from the
    /// quaternion so that +-90 is exact.
    float Pitch() const {
        Quat q = camera.transform().localRotation();
        return 2.0f * std::atan2(q.x, q.w) * kRadToDeg;
    }
    /// Yaw of the body in degrees, in (-180, 180].
    float Yaw() const { return DeltaAngle(0.0f, ToEuler(body.transform().localRotation()).y); }
    const CursorState& cursor() const { return engine->input().cursor(); }
};

TEST(MouseLook, PitchAndYawStopAtTheirLimits) {
    // "Mouse X"/"Mouse Y" see 0.1 per pixel; the sensitivity is 2 degrees per unit.
    struct Case {
        const char* name;
        Vec2 pixelsPerFrame;
        int frames;
        bool clampYaw;
        float pitch;
        float yaw;
    };
    const Case cases[] = {
        {"a little down", {0, -50}, 1, false, 10, 0},
        {"far down", {0, -100}, 30, false, 90, 0},
        {"far up", {0, 100}, 30, false, -90, 0},
        {"right, free", {100, 0}, 4, false, 0, 80},
        {"right, turning round", {100, 0}, 10, false, 0, -160}, // 200 degrees
        {"right, clamped", {100, 0}, 10, true, 0, 40},
        {"left, clamped", {-100, 0}, 10, true, 0, -40},
        // One step past half a turn still stops at the near limit.
        {"one flick down", {0, -1100}, 1, false, 90, 0}, // 220 degrees in one frame
        {"one flick up", {0, 5000}, 1, false, -90, 0},
        {"one flick right, clamped", {1100, 0}, 1, true, 0, 40},
    };
    for (const Case& c : cases) {
        LookRig rig;
        rig.look.clampHorizontalRotation = c.clampYaw;
        for (int i = 0; i < c.frames; ++i) {
            rig.Look(c.pixelsPerFrame);
        }
        EXPECT_NEAR(rig.Pitch(), c.pitch, 1e-3f) << c.name;
        EXPECT_NEAR(rig.Yaw(), c.yaw, 1e-3f) << c.name;
    }
    // A clamped pitch comes back at once: the target stops at the limit.
    LookRig rig;
    for (int i = 0; i < 30; ++i) {
        rig.Look(Vec2(0, -100));
    }
    rig.Look(Vec2(0, 50));
    EXPECT_NEAR(rig.Pitch(), 80.0f, 1e-3f);
    // Without the vertical clamp the pitch goes past straight down.
    LookRig free;
    free.look.clampVerticalRotation = false;
    for (int i = 0; i < 5; ++i) {
        free.Look(Vec2(0, -100));
    }
    EXPECT_NEAR(free.Pitch(), 100.0f, 1e-2f);
}

TEST(MouseLook, ClampAboutAxisUsesTheHalfAngleTangent) {
    struct Case {
        float angle;
        float expected;
    };
    for (Case c : {Case{30, 30}, Case{120, 90}, Case{-120, -90}, Case{-89, -89}}) {
        Quat q = game::MouseLook::ClampAboutAxis(AngleAxis(c.angle, axis::right), 0, -90, 90);
        EXPECT_FLOAT_EQ(q.w, 1.0f) << c.angle;
        EXPECT_NEAR(2.0f * std::atan(q.x) * kRadToDeg, c.expected, 1e-3f) << c.angle;
        Quat y = game::MouseLook::ClampAboutAxis(AngleAxis(c.angle, axis::up), 1, -40, 40);
        EXPECT_NEAR(2.0f * std::atan(y.y) * kRadToDeg, std::clamp(c.expected, -40.0f, 40.0f), 1e-3f)
            << c.angle;
    }
}

TEST(MouseLook, EscapeFreesTheCursorAndALeftClickTakesItBack) {
    LookRig rig;
    rig.Look(Vec2(0.0f));
    EXPECT_TRUE(rig.cursor().locked);
    EXPECT_FALSE(rig.cursor().visible);

    // Pressing Escape does nothing yet; releasing it frees the cursor.
    rig.engine->input().KeyDown(Key::Escape);
    rig.Look(Vec2(0.0f));
    EXPECT_TRUE(rig.cursor().locked);
    rig.engine->input().KeyUp(Key::Escape);
    rig.Look(Vec2(0.0f));
    EXPECT_FALSE(rig.cursor().locked);
    EXPECT_TRUE(rig.cursor().visible);
    rig.Look(Vec2(0.0f));
    EXPECT_FALSE(rig.look.m_cursorIsLocked) << "stays free";

    rig.engine->input().MouseButtonDown(MouseButton::Left);
    rig.Look(Vec2(0.0f));
    EXPECT_FALSE(rig.cursor().locked) << "the press alone does not capture";
    rig.engine->input().MouseButtonUp(MouseButton::Left);
    rig.Frame();
    rig.look.UpdateCursorLock(); // the physics step's cursor step does it too
    EXPECT_TRUE(rig.cursor().locked);
    EXPECT_FALSE(rig.cursor().visible);

    // Escape released and a click released in the same frame: Escape wins.
    rig.engine->input().KeyDown(Key::Escape);
    rig.engine->input().KeyUp(Key::Escape);
    rig.engine->input().MouseButtonDown(MouseButton::Left);
    rig.engine->input().MouseButtonUp(MouseButton::Left);
    rig.Look(Vec2(0.0f));
    EXPECT_FALSE(rig.cursor().locked);
}

TEST(MouseLook, WithoutLockCursorTheCursorIsLeftAlone) {
    LookRig rig;
    rig.Look(Vec2(0.0f));
    rig.look.SetCursorLock(false);
    EXPECT_FALSE(rig.cursor().locked);
    EXPECT_TRUE(rig.cursor().visible);

    // Neither a click nor Escape changes anything now, in the look step or the cursor step.
    rig.engine->input().MouseButtonDown(MouseButton::Left);
    rig.engine->input().MouseButtonUp(MouseButton::Left);
    rig.Look(Vec2(0.0f));
    rig.look.UpdateCursorLock();
    EXPECT_FALSE(rig.cursor().locked);
    EXPECT_TRUE(rig.cursor().visible);
    EXPECT_TRUE(rig.look.m_cursorIsLocked);

    rig.engine->input().cursor() = CursorState{true, false}; // someone else captured it
    rig.engine->input().KeyDown(Key::Escape);
    rig.engine->input().KeyUp(Key::Escape);
    rig.Look(Vec2(0.0f));
    EXPECT_TRUE(rig.cursor().locked);
    EXPECT_TRUE(rig.look.m_cursorIsLocked);
}

TEST(MouseLook, SmoothingClosesTheFractionSmoothTimeTimesFrameTime) {
    LookRig rig;
    rig.look.smooth = true;
    rig.look.smoothTime = 5.0f; // 5 x 0.02 s: a tenth of the remaining turn per frame
    rig.Look(Vec2(100, -50));   // targets: yaw 20, pitch 10
    EXPECT_NEAR(rig.Yaw(), 2.0f, 1e-3f);
    EXPECT_NEAR(rig.Pitch(), 1.0f, 1e-3f);
    rig.Look(Vec2(0.0f));
    EXPECT_NEAR(rig.Yaw(), 2.0f + 0.1f * 18.0f, 1e-3f);
    for (int i = 0; i < 200; ++i) {
        rig.Look(Vec2(0.0f));
    }
    EXPECT_NEAR(rig.Yaw(), 20.0f, 1e-2f);
    EXPECT_NEAR(rig.Pitch(), 10.0f, 1e-2f);

    LookRig sharp;
    sharp.Look(Vec2(100, -50));
    EXPECT_NEAR(sharp.Yaw(), 20.0f, 1e-3f) << "without smoothing the view follows in the same frame";
    EXPECT_NEAR(sharp.Pitch(), 10.0f, 1e-3f);
}

} // namespace
