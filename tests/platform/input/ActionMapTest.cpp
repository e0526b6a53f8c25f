/*
 * Checks how actions are tied to keys and mouse buttons, and how the input state reads through
 * those ties. The first tests change a bare ActionMap with Bind and look at it from both sides:
 * the slots of an action, and the action that a binding belongs to. The later ones rebind through
 * the map inside an Input, where it also decides what the axes and the jump button report. There
 * the order matters: device events go in first, BeginFrame latches them, and only then do the
 * queries show them.
 */
#include "platform/input/ActionMap.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>

using platform::Action;
using platform::ActionMap;
using platform::BindingFromName;
using platform::BindingLabel;
using platform::GamepadButton;
using platform::Input;
using platform::InputBinding;
using platform::Key;
using platform::MouseButton;

namespace {

InputBinding K(Key k) {
    return InputBinding::Of(k);
}

TEST(ActionMap, TheDefaultsAreTheControlsTable) {
    ActionMap map;
    EXPECT_EQ(map.SlotsText(Action::Forward), "W Up");
    EXPECT_EQ(map.SlotsText(Action::Use), "E");
    EXPECT_EQ(map.SlotsText(Action::Put), "G");
    EXPECT_EQ(map.SlotsText(Action::Pause), "Escape");
    EXPECT_EQ(map.SlotsText(Action::Crouch), "LeftControl");
    EXPECT_EQ(map.ActionOf(K(Key::Space)), Action::Jump);
    // A key that no action uses gives an empty optional.
    EXPECT_EQ(map.ActionOf(K(Key::F)), std::nullopt);
}

TEST(ActionMap, BindingAKeyTakesItFromTheActionThatHadIt) {
    ActionMap map;
    // Use held E and Put held G. Writing G into the first slot of Use pushes E out and empties the
    // slot of Put, so a key never serves both.
    map.Bind(Action::Use, 0, K(Key::G));
    EXPECT_EQ(map.ActionOf(K(Key::G)), Action::Use);
    EXPECT_TRUE(map.binding(Action::Put, 0).empty()) << "G no longer puts down";
    EXPECT_EQ(map.ActionOf(K(Key::E)), std::nullopt) << "and E does nothing";

    map.Bind(Action::Forward, 1, InputBinding::Of(MouseButton::Right));
    EXPECT_EQ(map.SlotsText(Action::Forward), "W MouseRight");
    // An empty binding clears the slot in place; the second slot does not move up.
    map.Bind(Action::Forward, 0, {});
    EXPECT_EQ(map.SlotsText(Action::Forward), "- MouseRight") << "the alternate alone";

    map.ResetToDefaults();
    EXPECT_EQ(map.SlotsText(Action::Put), "G");
    EXPECT_EQ(map.SlotsText(Action::Forward), "W Up");
}

TEST(ActionMap, TheStoredTextReadsBackAndRefusesWhatItDoesNotKnow) {
    struct Case {
        const char* text;
        bool good;
        const char* first;
        const char* second;
    };
    // Names are matched exactly, case included, and at most two are accepted. Empty text is good
    // and means two empty slots. The labels checked here are the ones for display, so "Num5" in
    // the text shows as "5".
    const Case cases[] = {
        {"W Up", true, "W", "Up"},
        {"MouseMiddle", true, "Middle mouse button", "-"},
        {"- Num5", true, "-", "5"},
        {"", true, "-", "-"},
        {"LeftShift  RightAlt", true, "Left Shift", "Right Alt"},
        {"Comma Keypad5", true, ",", "Keypad 5"},
        {"- Minus", true, "-", "Minus"}, // an empty slot reads "-", the minus key does not
        {"w", false, "", ""},
        {"W Up Down", false, "", ""},
        {"Mouse4", false, "", ""},
    };
    for (const Case& c : cases) {
        auto slots = ActionMap::SlotsFromText(c.text);
        // Has to stop on a mismatch only for its own case's sake; the slots are read just when
        // there are some.
        ASSERT_EQ(slots.has_value(), c.good) << c.text;
        if (slots) {
            EXPECT_EQ(BindingLabel((*slots)[0]), c.first) << c.text;
            EXPECT_EQ(BindingLabel((*slots)[1]), c.second) << c.text;
        }
    }
    EXPECT_EQ(BindingFromName("MouseLeft")->mouse, MouseButton::Left);
}

TEST(InputActions, ARebindingMovesTheActionTheAxesAndTheJump) {
    Input in;
    in.actions().Bind(Action::Use, 0, K(Key::F));
    in.actions().Bind(Action::Forward, 0, K(Key::I));
    in.actions().Bind(Action::Jump, 0, InputBinding::Of(MouseButton::Right));

    // E and W are the default keys that the bindings above replaced, so pressing them must have no
    // effect.
    in.KeyDown(Key::E);
    in.KeyDown(Key::W);
    in.BeginFrame();
    EXPECT_FALSE(in.GetActionDown(Action::Use)) << "E is free";
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0.0f) << "W walks no more";

    in.KeyDown(Key::F);
    in.KeyDown(Key::I);
    in.MouseButtonDown(MouseButton::Right);
    in.BeginFrame();
    EXPECT_TRUE(in.GetActionDown(Action::Use));
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 1.0f);
    // The query by button name follows the binding as well, here to the right mouse button.
    EXPECT_TRUE(in.GetButtonDown("Jump"));

    in.KeyUp(Key::F);
    in.BeginFrame();
    EXPECT_TRUE(in.GetActionUp(Action::Use));
    EXPECT_FALSE(in.GetAction(Action::Use));
}

TEST(InputActions, TheGamepadPlaysTheActionsWhateverTheKeys) {
    Input in;
    in.actions().Bind(Action::Use, 0, K(Key::F));
    in.GamepadButtonDown(GamepadButton::X);
    in.GamepadButtonDown(GamepadButton::StickLeft);
    in.BeginFrame();
    EXPECT_TRUE(in.GetActionDown(Action::Use));
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), -1.0f);
    // Taking the press removes only the edge of this frame. The held state stays, so the action
    // still counts as down.
    in.TakeGamepadButtonDown(GamepadButton::X);
    EXPECT_FALSE(in.GetActionDown(Action::Use)) << "a press the menus took";
    EXPECT_TRUE(in.GetAction(Action::Use)) << "stays held";

    in.FocusLost();
    // The loss shows up after the next BeginFrame, as a release of what was held, and the flag is
    // gone after the one that follows.
    in.BeginFrame();
    EXPECT_TRUE(in.focusLost());
    EXPECT_TRUE(in.GetActionUp(Action::Use)) << "focus loss lets go of the pad too";
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.0f);
    in.BeginFrame();
    EXPECT_FALSE(in.focusLost()) << "for one frame";
}

} // namespace
