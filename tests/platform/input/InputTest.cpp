/*
 * Feeds made-up device events to Input and checks what the game reads back. Key, button, mouse and
 * pointer events are collected first, and BeginFrame then turns them into the state of one frame,
 * so each test feeds events, calls BeginFrame and queries in that order. Virtual axes are
 * different: a value written through the registered pointer shows in GetAxis at once, without a
 * new frame. The last test checks that key names and key values convert both ways.
 */
#include "platform/input/Input.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <functional>

using platform::Input;
using platform::Key;
using platform::MouseButton;
using platform::PointerEvent;
using platform::Vec2;

namespace {

// The three answers about one key, compared together so that a failure shows the whole state of
// the frame and not one flag.
struct Seen {
    bool held, pressed, released;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Seen; without it a failed comparison prints raw bytes.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{held " << s.held << ", pressed " << s.pressed << ", released " << s.released << "}";
}

// Each frame: the events fed before it, then what the frame sees of E.
struct LatchCase {
    const char* name;
    // Entry f runs just before frame f begins. The loop takes its length from this list and
    // indexes expected with it, so both lists need the same length.
    std::vector<std::function<void(Input&)>> beforeFrame;
    std::vector<Seen> expected;
};

TEST(InputLatching, KeysAreLatchedPerFrame) {
    auto down = [](Input& in) { in.KeyDown(Key::E); };
    auto up = [](Input& in) { in.KeyUp(Key::E); };
    auto none = [](Input&) {};
    // Both edges arrive before one BeginFrame. The key ends up, so held is false, yet pressed and
    // released are both true: a quick tap is not lost.
    auto tap = [](Input& in) {
        in.KeyDown(Key::E);
        in.KeyUp(Key::E);
    };
    auto repeat = [](Input& in) { in.KeyDown(Key::E); }; // the system's key repeat
    // Meant for a key that is already held. The frame then reports held, pressed and released
    // together, which sets it apart from key repeat, where held alone is true.
    auto upDown = [](Input& in) {
        in.KeyUp(Key::E);
        in.KeyDown(Key::E);
    };
    const LatchCase cases[] = {
        {"held three frames",
         {down, none, none, up, none},
         {{true, true, false},
          {true, false, false},
          {true, false, false},
          {false, false, true},
          {false, false, false}}},
        {"pressed and released within one frame", {tap, none}, {{false, true, true}, {false, false, false}}},
        {"key repeat is not a new press",
         {down, repeat, repeat, up},
         {{true, true, false}, {true, false, false}, {true, false, false}, {false, false, true}}},
        {"let go and pressed again within one frame",
         {down, upDown, none},
         {{true, true, false}, {true, true, true}, {true, false, false}}},
        {"release of a key never pressed", {up}, {{false, false, false}}},
        {"all released (focus lost)",
         {down, [](Input& in) { in.ReleaseAll(); }, none},
         {{true, true, false}, {false, false, true}, {false, false, false}}},
    };
    for (const LatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Input for each case, so a key left down by one case cannot turn the next case's
        // press into a repeat.
        Input in;
        for (size_t f = 0; f < c.beforeFrame.size(); ++f) {
            c.beforeFrame[f](in);
            in.BeginFrame();
            Seen seen{in.GetKey(Key::E), in.GetKeyDown(Key::E), in.GetKeyUp(Key::E)};
            EXPECT_EQ(seen, c.expected[f]) << "frame " << f;
            // Q gets no event in these cases, so any flag set here would have leaked over from E.
            EXPECT_FALSE(in.GetKey(Key::Q) || in.GetKeyDown(Key::Q) || in.GetKeyUp(Key::Q));
        }
    }
}

TEST(InputLatching, MouseButtonsJumpAndMotion) {
    Input in;
    in.MouseButtonDown(MouseButton::Left);
    in.MouseButtonDown(MouseButton::Right);
    in.MouseButtonUp(MouseButton::Right);
    in.KeyDown(Key::Space);
    // Motion adds up until the frame begins: x is 3 + 2 = 5 and y is -2 + 12 = 10, which the axes
    // report as 0.5 and 1.0, a tenth of the sum. Keeping just the last event would give 0.2 and
    // 1.2.
    in.MouseMotion({3.0f, -2.0f});
    in.MouseMotion({2.0f, 12.0f});
    in.MousePosition({100.0f, 50.0f});
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButton(MouseButton::Left));
    EXPECT_TRUE(in.GetMouseButtonDown(MouseButton::Left));
    EXPECT_FALSE(in.GetMouseButton(MouseButton::Right));
    EXPECT_TRUE(in.GetMouseButtonDown(MouseButton::Right));
    EXPECT_TRUE(in.GetMouseButtonUp(MouseButton::Right));
    EXPECT_FALSE(in.GetMouseButton(MouseButton::Middle));
    // Jump follows the Space key pressed above. Fire1 stays false although the left mouse button
    // is held, so that button does not drive it.
    EXPECT_TRUE(in.GetButton("Jump"));
    EXPECT_TRUE(in.GetButtonDown("Jump"));
    EXPECT_FALSE(in.GetButton("Fire1"));
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), 1.0f);
    EXPECT_EQ(in.mousePosition(), Vec2(100.0f, 50.0f));

    in.MouseButtonUp(MouseButton::Left);
    in.KeyUp(Key::Space);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonUp(MouseButton::Left));
    EXPECT_FALSE(in.GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(in.GetButtonUp("Jump"));
    EXPECT_FALSE(in.GetButton("Jump"));
    // Motion belongs to the frame it arrived before; the position stays.
    EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(in.GetAxis("Mouse Y"), 0.0f);
    EXPECT_EQ(in.mousePosition(), Vec2(100.0f, 50.0f));
}

TEST(InputAxes, KeysGiveMinusOneZeroOrOne) {
    // Keys held together and the axis values they must give. Letter and arrow keys share an axis:
    // two keys for one direction still give 1, and opposite keys cancel even across the pairs, as
    // A with Right gives 0.
    struct Case {
        std::vector<Key> held;
        float horizontal, vertical;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{Key::D}, 1, 0},
        {{Key::A}, -1, 0},
        {{Key::A, Key::D}, 0, 0},
        {{Key::Right}, 1, 0},
        {{Key::Left}, -1, 0},
        {{Key::D, Key::Right}, 1, 0},
        {{Key::A, Key::Right}, 0, 0},
        {{Key::W}, 0, 1},
        {{Key::S}, 0, -1},
        {{Key::Up}, 0, 1},
        {{Key::Down}, 0, -1},
        {{Key::W, Key::S}, 0, 0},
        {{Key::W, Key::Up}, 0, 1},
        {{Key::W, Key::A}, -1, 1},
        {{Key::Down, Key::Right}, 1, -1},
        {{Key::Q, Key::E, Key::Space}, 0, 0},
    };
    for (const Case& c : cases) {
        Input in;
        std::string keys;
        for (Key k : c.held) {
            in.KeyDown(k);
            keys += std::string(platform::KeyName(k)) + " ";
        }
        in.BeginFrame();
        EXPECT_EQ(in.GetAxis("Horizontal"), c.horizontal) << keys;
        EXPECT_EQ(in.GetAxis("Vertical"), c.vertical) << keys;
        // An unknown axis name reads as 0 instead of failing.
        EXPECT_EQ(in.GetAxis("No Such Axis"), 0.0f);
    }
}

TEST(InputVirtualAxes, FirstRegistrationWinsAndEachLaterOneIsLogged) {
    platform::LogCapture log;
    Input in;
    platform::VirtualAxis* first = in.RegisterVirtualAxis("Throttle");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "Throttle");
    EXPECT_TRUE(log.Lines().empty());
    // Each refused registration logs its own error; repeats are not merged, hence three lines for
    // three attempts.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.RegisterVirtualAxis("Throttle"), nullptr);
    }
    ASSERT_EQ(log.Lines().size(), 3u);
    for (const platform::LogLine& l : log.Lines()) {
        EXPECT_EQ(l.level, platform::LogLevel::Error);
        EXPECT_NE(l.text.find("\"Throttle\""), std::string::npos) << l.text;
    }
    // The refused attempts leave the first axis in place, so the pointer its owner holds still
    // drives the value.
    EXPECT_EQ(in.FindVirtualAxis("Throttle"), first);
    first->value = 0.25f;
    EXPECT_EQ(in.GetAxis("Throttle"), 0.25f);

    in.UnregisterVirtualAxis("Throttle");
    EXPECT_EQ(in.FindVirtualAxis("Throttle"), nullptr);
    EXPECT_EQ(in.GetAxis("Throttle"), 0.0f);
    // Drops the three errors from above, so the check below sees just what the new registration
    // logs. The name is free again after UnregisterVirtualAxis.
    log.Clear();
    EXPECT_NE(in.RegisterVirtualAxis("Throttle"), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(InputVirtualAxes, AxisNamedLikeADeviceAxisAddsToIt) {
    Input in;
    platform::VirtualAxis* stick = in.RegisterVirtualAxis("Horizontal");
    ASSERT_NE(stick, nullptr);
    in.BeginFrame();
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.0f); // an axis nobody writes changes nothing
    in.KeyDown(Key::D);
    in.BeginFrame();
    EXPECT_EQ(in.GetAxis("Horizontal"), 1.0f);
    // The key gives 1 and the stick 0.5; the sum of 1.5 is cut to 1. With -0.5 below, the sum is
    // 0.5 and needs no cut.
    stick->value = 0.5f;
    EXPECT_EQ(in.GetAxis("Horizontal"), 1.0f); // stays within -1..1
    stick->value = -0.5f;
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.5f);
}

TEST(InputPointers, FrameEventsInOrderAndLivePositions) {
    Input in;
    in.PointerDown(1, {10, 20});
    in.PointerMove(1, {15, 25});
    in.PointerDown(2, {300, 40});
    in.BeginFrame();
    ASSERT_EQ(in.pointerEvents().size(), 3u);
    EXPECT_EQ(in.pointerEvents()[0].kind, PointerEvent::Kind::Down);
    EXPECT_EQ(in.pointerEvents()[1].kind, PointerEvent::Kind::Move);
    EXPECT_EQ(in.pointerEvents()[1].position, Vec2(15, 25));
    EXPECT_EQ(in.pointerEvents()[2].id, 2);
    ASSERT_EQ(in.pointers().size(), 2u);
    EXPECT_EQ(in.pointers().at(1), Vec2(15, 25));

    // The lifted pointer still shows up as an Up event in this frame, but its entry in the
    // position map is already gone.
    in.PointerUp(1, {16, 26});
    in.BeginFrame();
    ASSERT_EQ(in.pointerEvents().size(), 1u);
    EXPECT_EQ(in.pointerEvents()[0].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(in.pointers().count(1), 0u);
    EXPECT_EQ(in.pointers().at(2), Vec2(300, 40));

    // Events last one frame, while pointer 2 stays in the map because it is still down.
    in.BeginFrame();
    EXPECT_TRUE(in.pointerEvents().empty());
    EXPECT_EQ(in.pointers().size(), 1u);

    // A lost focus lifts the remaining finger where it was.
    in.ReleaseAll();
    in.BeginFrame();
    ASSERT_EQ(in.pointerEvents().size(), 1u);
    EXPECT_EQ(in.pointerEvents()[0].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(in.pointerEvents()[0].position, Vec2(300, 40));
    EXPECT_TRUE(in.pointers().empty());
}

TEST(InputKeyNames, EveryKeyHasANameThatReadsBack) {
    // Relies on the key values running without gaps from 1 to Count - 1; a value without a name
    // stops the test.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        Key k = static_cast<Key>(i);
        std::string_view name = platform::KeyName(k);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(platform::KeyFromName(name), k) << name;
    }
    // The loop would still pass if two keys had swapped names, so a few spellings are pinned here.
    EXPECT_EQ(platform::KeyFromName("LeftShift"), Key::LeftShift);
    EXPECT_EQ(platform::KeyFromName("F11"), Key::F11);
    EXPECT_EQ(platform::KeyFromName("Num7"), Key::Num7);
    EXPECT_EQ(platform::KeyFromName("w"), std::nullopt); // names are case-sensitive
    EXPECT_EQ(platform::KeyFromName("None"), std::nullopt);
    EXPECT_EQ(platform::KeyFromName(""), std::nullopt);
}

} // namespace
