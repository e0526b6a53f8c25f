#include "platform/input/DomKeyCodes.h"

#include <gtest/gtest.h>

using platform::Key;

// The browser names a key by its place; each must land on the key the
// desktop's scancode gives for the same place.
TEST(DomKeyCodes, PlacesOnTheKeyboardAreTheGamesKeys) {
    struct Case {
        const char* code;
        Key key;
    };
    const Case cases[] = {
        {"KeyW", Key::W},
        {"KeyA", Key::A},
        {"Digit1", Key::Num1},
        {"Digit0", Key::Num0},
        {"Numpad5", Key::Keypad5},
        {"NumpadEnter", Key::Enter},
        {"NumpadSubtract", Key::KeypadMinus},
        {"Space", Key::Space},
        {"Escape", Key::Escape},
        {"ShiftLeft", Key::LeftShift},
        {"ControlRight", Key::RightControl},
        {"ArrowUp", Key::Up},
        {"ArrowLeft", Key::Left},
        {"F1", Key::F1},
        {"F11", Key::F11},
        {"Minus", Key::Minus},
        {"Equal", Key::Equals},
        {"Quote", Key::Apostrophe},
        {"Backquote", Key::Grave},
        {"BracketLeft", Key::LeftBracket},
        // Keys the game has no name for, and what only looks like a name.
        {"MetaLeft", Key::None},
        {"IntlBackslash", Key::None},
        {"Key", Key::None},
        {"KeyWW", Key::None},
        {"Digit", Key::None},
        {"Num1", Key::None},
        {"W", Key::None},
        {"", Key::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::KeyFromDomCode(c.code), c.key) << '"' << c.code << '"';
    }
}
