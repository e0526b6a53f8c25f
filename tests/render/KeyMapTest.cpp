// The keyboard's keys as the window hands them to the game (no display needed): every key the
// game names can be pressed (and so bound in the settings), and each reads
// in the settings as it is printed on the keyboard.

#include "platform/window/KeyMap.h"
#include "platform/input/ActionMap.h"

#include <gtest/gtest.h>

#include <set>

using namespace platform;

namespace {

TEST(KeyMap, EveryKeyTheGameNamesComesFromTheKeyboard) {
    std::set<Key> reached;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        Key key = KeyFromScancode(static_cast<SDL_Scancode>(code));
        if (key == Key::None) {
            continue;
        }
        reached.insert(key);
        // What the settings store reads back as the same key.
        auto back = BindingFromName(BindingName(InputBinding::Of(key)));
        ASSERT_TRUE(back.has_value()) << KeyName(key);
        EXPECT_EQ(back->key, key) << KeyName(key);
    }
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        EXPECT_TRUE(reached.count(static_cast<Key>(k)))
            << "no key of the keyboard gives " << KeyName(static_cast<Key>(k));
    }
}

TEST(KeyMap, PunctuationAndThePadReadAsPrinted) {
    struct Case {
        SDL_Scancode code;
        const char* name;  // in the settings store and input scripts
        const char* label; // on the settings panel and in the hints
    };
    const Case cases[] = {
        {SDL_SCANCODE_COMMA, "Comma", ","},
        {SDL_SCANCODE_PERIOD, "Period", "."},
        {SDL_SCANCODE_SLASH, "Slash", "/"},
        {SDL_SCANCODE_MINUS, "Minus", "Minus"}, // "-" is an empty slot
        {SDL_SCANCODE_BACKSLASH, "Backslash", "\\"},
        {SDL_SCANCODE_KP_0, "Keypad0", "Keypad 0"},
        {SDL_SCANCODE_KP_1, "Keypad1", "Keypad 1"},
        {SDL_SCANCODE_KP_9, "Keypad9", "Keypad 9"},
        {SDL_SCANCODE_KP_PLUS, "KeypadPlus", "Keypad +"},
        {SDL_SCANCODE_KP_ENTER, "Enter", "Enter"}, // the menus' Enter
        {SDL_SCANCODE_0, "Num0", "0"},
        {SDL_SCANCODE_LSHIFT, "LeftShift", "Left Shift"},
    };
    for (const Case& c : cases) {
        Key key = KeyFromScancode(c.code);
        EXPECT_EQ(KeyName(key), c.name) << c.name;
        EXPECT_EQ(BindingLabel(InputBinding::Of(key)), c.label) << c.name;
    }
}

} // namespace
