// The on-screen joystick of the player's rig, driven by fingers through the
// interface's event system: its numbers with a base 200 units wide, its axis
// modes, release and a new touch.

#include "tests/player/PlayerRig.h"

#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace player_tests;

namespace {

// Drives the joystick on the phone version of the player's rig by feeding it pointer events and
// reading back its input, knob and base. StickWorld builds a new rig for each case and runs one
// frame after each pointer event, so a check sees the stick after the event has been handled.
// Offsets count from where the finger came down, so a test calls Down before Move. The last two
// tests follow the value further: into the player's walk, and past the moment the stick is
// disabled.
constexpr Vec2 kTouch{300.0f, 250.0f}; // inside the joystick's touch area (left, low)

struct StickWorld {
    PlayerWorld w = MakePlayerWorld(false);
    game::DinamicJoystick* stick = nullptr;

    StickWorld() {
        // One frame runs before the lookup, so the stick is taken from a rig that has already
        // started.
        w.Frames(1);
        stick = w.engine->FindComponent<game::DinamicJoystick>();
    }
    void Down(Vec2 at) {
        w.input().PointerDown(1, at);
        w.Frames(1);
    }
    void Move(Vec2 to) {
        w.input().PointerMove(1, to);
        w.Frames(1);
    }
    void Up(Vec2 at) {
        w.input().PointerUp(1, at);
        w.Frames(1);
    }
    Vec2 knob() const { return stick->Handle->anchoredPosition; }
    bool baseShown() const { return stick->Background->object().activeSelf(); }
};

void ExpectVec(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

// Input is the finger's offset divided by 10, cut to length 1, and the knob sits at input x 50:
// half the base's width, 100, times HandleLimit 0.5. For 3 left 4 up that gives (-0.3, 0.4) and a
// knob at (-15, 20). An offset of (40, 30) is 50 long, so only its direction (0.8, 0.6) remains.
TEST(DinamicJoystick, DeflectionAndKnobWithABase200Wide) {
    struct Case {
        const char* name;
        Vec2 finger; // offset from where it came down
        Vec2 input;
        Vec2 knob;
    };
    const Case cases[] = {
        {"5 right", {5, 0}, {0.5f, 0}, {25, 0}},
        {"10 right: full", {10, 0}, {1, 0}, {50, 0}},
        {"80 right: still full", {80, 0}, {1, 0}, {50, 0}},
        {"40 right 30 up", {40, 30}, {0.8f, 0.6f}, {40, 30}},
        {"3 left 4 up", {-3, 4}, {-0.3f, 0.4f}, {-15, 20}},
        {"2 down", {0, -2}, {0, -0.2f}, {0, -10}},
    };
    for (const Case& c : cases) {
        StickWorld s;
        ASSERT_NE(s.stick, nullptr);
        ASSERT_FLOAT_EQ(s.stick->Background->size().x, 200.0f);
        EXPECT_FLOAT_EQ(s.stick->HandleLimit, 0.5f);
        s.Down(kTouch);
        EXPECT_TRUE(s.baseShown()) << c.name;
        ExpectVec(s.stick->Background->screenPosition(), kTouch, c.name);
        s.Move(kTouch + c.finger);
        ExpectVec(s.stick->input, c.input, c.name);
        ExpectVec(Vec2(s.stick->Horizontal(), s.stick->Vertical()), c.input, c.name);
        ExpectVec(s.knob(), c.knob, c.name);
    }
}

// The length is cut before the unused axis is dropped: Horizontal gives 0.8 for (40, 30), where
// the other order would give 1.
TEST(DinamicJoystick, AxisModesKeepOneComponent) {
    struct Case {
        game::JoyStickDirection mode;
        Vec2 input;
        const char* axis;
    };
    const Case cases[] = {
        {game::JoyStickDirection::Both, {0.8f, 0.6f}, nullptr},
        {game::JoyStickDirection::Horizontal, {0.8f, 0.0f}, "Horizontal"},
        {game::JoyStickDirection::Vertical, {0.0f, 0.6f}, "Vertical"},
    };
    for (const Case& c : cases) {
        StickWorld s;
        s.stick->JoystickDirection = c.mode;
        s.Down(kTouch);
        s.Move(kTouch + Vec2(40, 30));
        s.Move(kTouch + Vec2(41, 30));
        // The last offset, (41, 30), has the direction (0.807, 0.591), hence the wider tolerance
        // around 0.8 and 0.6.
        EXPECT_NEAR(s.stick->Horizontal(), c.input.x, 0.02f);
        EXPECT_NEAR(s.stick->Vertical(), c.input.y, 0.02f);
        if (c.axis) {
            // The axis is offered to the input layer, which keeps the first of the name.
            const VirtualAxis* axis = s.w.input().FindVirtualAxis(c.axis);
            ASSERT_NE(axis, nullptr) << c.axis;
            EXPECT_EQ(axis->value, 0.0f) << "the stick never writes into its axis";
        } else {
            EXPECT_EQ(s.w.input().FindVirtualAxis("Horizontal"), nullptr);
            EXPECT_EQ(s.w.input().FindVirtualAxis("Vertical"), nullptr);
        }
    }
}

TEST(DinamicJoystick, LiftingTheFingerReturnsToZeroAndANewTouchStartsAtZero) {
    StickWorld s;
    s.Down(kTouch);
    s.Move(kTouch + Vec2(30, -40));
    ExpectVec(s.stick->input, Vec2(0.6f, -0.8f), "held");
    s.Up(kTouch + Vec2(30, -40));
    ExpectVec(s.stick->input, Vec2(0.0f), "lifted");
    ExpectVec(s.knob(), Vec2(0.0f), "knob centred");
    EXPECT_FALSE(s.baseShown());

    // A new touch far from the first one: zero input, knob centred, base under the finger.
    Vec2 second = kTouch + Vec2(-150, 120);
    s.w.input().PointerDown(1, second);
    s.w.Frames(1);
    ExpectVec(s.stick->input, Vec2(0.0f), "new touch");
    ExpectVec(s.knob(), Vec2(0.0f), "new touch knob");
    ExpectVec(s.stick->JoyPosition, second, "new centre");
    EXPECT_TRUE(s.baseShown());
}

TEST(DinamicJoystick, WalksThePlayerWithPhoneControls) {
    StickWorld s;
    s.w.Frames(10);
    Vec3 start = s.w.position();
    s.Down(kTouch);
    s.Move(kTouch + Vec2(0, 60)); // full forward
    s.w.Frames(50);
    Vec3 moved = s.w.position() - start;
    // Just over one second has passed since the touch; the factor 0.8 leaves room for getting up
    // to speed.
    EXPECT_GT(moved.z, 0.8f * s.w.fpc->m_WalkSpeed);
    EXPECT_NEAR(moved.x, 0.0f, 0.05f);
    s.Up(kTouch + Vec2(0, 60));
    s.w.Frames(2);
    Vec3 stopped = s.w.position();
    s.w.Frames(10);
    EXPECT_LT(glm::length(s.w.position() - stopped), 1e-3f);
}

// Disabling freezes input at (-1, 0): neither the later move nor the lift reaches it, so a reader
// still gets full left with no finger down.
TEST(DinamicJoystick, ADisabledStickKeepsItsLastValue) {
    StickWorld s;
    s.Down(kTouch);
    s.Move(kTouch + Vec2(-10, 0));
    s.stick->SetEnabled(false);
    s.Move(kTouch + Vec2(0, 10));
    s.Up(kTouch + Vec2(0, 10));
    ExpectVec(s.stick->input, Vec2(-1, 0), "disabled");
}

} // namespace
