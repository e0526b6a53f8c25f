// The rotation conventions: y up, z forward, x right; Euler angles applied
// about z, then x, then y; positive yaw turns right, positive pitch looks
// down. Much of the game depends on these.

#include "platform/math/Math.h"
#include "platform/math/Random.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

void ExpectNear(Vec3 a, Vec3 b, const std::string& what, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(Rotation, EulerAnglesTurnTheForwardVectorAsTheGameExpects) {
    const float s = std::sqrt(0.5f);
    struct Case {
        Vec3 euler;
        Vec3 forward;
        Vec3 up;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},   // yaw right
        {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}}, // yaw left
        {{0, 180, 0}, {0, 0, -1}, {0, 1, 0}},
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // pitch down
        {{-45, 0, 0}, {0, s, s}, {0, s, -s}}, // pitch up
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  // roll leaves forward alone
        // z first, then x, then y: roll 90, pitch 90, yaw 90.
        {{90, 90, 90}, {0, -1, 0}, {0, 0, 1}},
        {{45, 90, 0}, {s, -s, 0}, {s, s, 0}},
    };
    for (const Case& c : cases) {
        Quat q = Euler(c.euler);
        std::string what = "euler " + std::to_string(c.euler.x) + "," + std::to_string(c.euler.y) + "," +
                           std::to_string(c.euler.z);
        ExpectNear(q * axis::forward, c.forward, what + " forward");
        ExpectNear(q * axis::up, c.up, what + " up");
    }
}

TEST(Rotation, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 5}, {80, 300, 170}, {0, 270, 0}, {30, 0, 359}};
    for (Vec3 e : cases) {
        Vec3 back = ToEuler(Euler(e));
        // Same rotation, and the same angles where they are unambiguous.
        EXPECT_LT(Angle(Euler(back), Euler(e)), 1e-2f);
        ExpectNear(back, e, "round trip", 2e-2f);
    }
    // Pitch beyond 90 has another set of angles for the same rotation.
    EXPECT_LT(Angle(Euler(ToEuler(Euler(120, 10, 0))), Euler(120, 10, 0)), 1e-2f);
}

TEST(Rotation, LookRotationAndSlerp) {
    ExpectNear(LookRotation(Vec3(1, 0, 0)) * axis::forward, Vec3(1, 0, 0), "look right");
    ExpectNear(LookRotation(Vec3(0, 0, -3)) * axis::up, Vec3(0, 1, 0), "look back keeps up");
    ExpectNear(LookRotation(Vec3(0, -1, 0)) * axis::forward, Vec3(0, -1, 0), "look straight down");
    EXPECT_LT(Angle(LookRotation(Vec3(0)), Identity()), 1e-4f);
    Quat half = Slerp(Identity(), Euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(ToEuler(half).y, 45.0f, 1e-3f);
    EXPECT_LT(Angle(Slerp(Identity(), Euler(0, 90, 0), 2.0f), Euler(0, 90, 0)), 1e-3f); // clamped
    EXPECT_NEAR(Angle(RotateTowards(Identity(), Euler(0, 90, 0), 30.0f), Identity()), 30.0f, 1e-2f);
}

TEST(Rotation, MouseLookClampStopsPitchAtItsLimits) {
    struct Case {
        float pitch;
        float lo;
        float hi;
        float expected;
    };
    const Case cases[] = {
        {0, -90, 90, 0},    {45, -90, 90, 45},  {89.9f, -90, 90, 89.9f}, {-60, -90, 90, -60},
        {100, -90, 90, 90}, {-120, -90, 90, -90}, {50, -40, 40, 40},      {-50, -40, 40, -40},
    };
    for (const Case& c : cases) {
        Quat clamped = glm::normalize(ClampRotationAroundXAxis(AngleAxis(c.pitch, axis::right), c.lo, c.hi));
        float pitch = ToEuler(clamped).x;
        if (pitch > 180) {
            pitch -= 360;
        }
        EXPECT_NEAR(pitch, c.expected, 1e-2f) << c.pitch << " in [" << c.lo << ", " << c.hi << "]";
    }
    // The same clamp about y (the hanging yaw limit).
    Quat yaw = glm::normalize(ClampRotationAroundYAxis(AngleAxis(70, axis::up), -40, 40));
    EXPECT_NEAR(ToEuler(yaw).y, 40.0f, 1e-2f);
}

TEST(Rotation, VectorHelpers) {
    EXPECT_EQ(NormalizedOrZero(Vec3(1e-6f, 0, 0)), Vec3(0));
    ExpectNear(NormalizedOrZero(Vec3(3, 0, 4)), Vec3(0.6f, 0, 0.8f), "normalise");
    ExpectNear(ProjectOnPlane(Vec3(1, 1, 0), Vec3(0, 2, 0)), Vec3(1, 0, 0), "project");
    ExpectNear(ProjectOnPlane(Vec3(1, 1, 0), Vec3(0)), Vec3(1, 1, 0), "zero normal");
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20.0f);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20.0f);
}

TEST(RandomTest, DrawsStayInTheirRangesAndRepeatForASeed) {
    Random a(42);
    Random b(42);
    bool sawLow = false;
    bool sawHigh = false;
    for (int i = 0; i < 5000; ++i) {
        int n = a.Range(1, 4);
        EXPECT_EQ(n, b.Range(1, 4));
        ASSERT_GE(n, 1);
        ASSERT_LT(n, 4); // upper end excluded
        sawLow |= n == 1;
        sawHigh |= n == 3;
        float f = a.Range(2.0f, 6.0f);
        EXPECT_EQ(f, b.Range(2.0f, 6.0f));
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 6.0f);
        Vec3 u = a.OnUnitSphere();
        b.OnUnitSphere();
        ASSERT_NEAR(glm::length(u), 1.0f, 1e-4f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(a.Range(5, 5), 5); // empty range
}

} // namespace
