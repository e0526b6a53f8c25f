/*
 * Translates a browser's key code into a game key by rewriting it as one of the game's key names
 * and looking that up with KeyFromName. Patterned codes are cut by prefix, differing names go
 * through a table, and shared names are looked up as they are. A code that fits none of these
 * gives Key::None.
 */
#include "platform/input/DomKeyCodes.h"

#include <string>
#include <utility>

namespace platform {

Key KeyFromDomCode(std::string_view code) {
    // Letters and digits by their place: "KeyW", "Digit1", "Numpad5", "F11".
    auto suffix = [&](std::string_view prefix) -> std::string_view {
        // Gives an empty view when the prefix does not match, so the length tests below reject
        // that case too.
        return code.starts_with(prefix) ? code.substr(prefix.size()) : std::string_view{};
    };
    if (std::string_view letter = suffix("Key"); letter.size() == 1) {
        return KeyFromName(letter).value_or(Key::None);
    }
    if (std::string_view digit = suffix("Digit"); digit.size() == 1) {
        return KeyFromName("Num" + std::string(digit)).value_or(Key::None);
    }
    // The length test keeps "NumpadAdd" and other longer codes out of this branch, leaving them
    // for the table.
    if (std::string_view pad = suffix("Numpad"); pad.size() == 1) {
        return KeyFromName("Keypad" + std::string(pad)).value_or(Key::None);
    }
    // Pairs of browser code and game name. The keypad's Enter maps to the ordinary Enter, so the
    // game cannot tell them apart.
    static const std::pair<std::string_view, std::string_view> kOthers[] = {
        {"ShiftLeft", "LeftShift"},
        {"ShiftRight", "RightShift"},
        {"ControlLeft", "LeftControl"},
        {"ControlRight", "RightControl"},
        {"AltLeft", "LeftAlt"},
        {"AltRight", "RightAlt"},
        {"ArrowUp", "Up"},
        {"ArrowDown", "Down"},
        {"ArrowLeft", "Left"},
        {"ArrowRight", "Right"},
        {"Equal", "Equals"},
        {"BracketLeft", "LeftBracket"},
        {"BracketRight", "RightBracket"},
        {"Quote", "Apostrophe"},
        {"Backquote", "Grave"},
        {"NumpadDecimal", "KeypadPeriod"},
        {"NumpadDivide", "KeypadDivide"},
        {"NumpadMultiply", "KeypadMultiply"},
        {"NumpadSubtract", "KeypadMinus"},
        {"NumpadAdd", "KeypadPlus"},
        {"NumpadEnter", "Enter"},
    };
    for (const auto& [dom, name] : kOthers) {
        if (code == dom) {
            return KeyFromName(name).value_or(Key::None);
        }
    }
    // The rest share the game's names.
    static const std::string_view kShared[] = {"Space", "Escape", "Enter", "Tab",       "Backspace", "Minus",
                                               "Comma", "Period", "Slash", "Backslash", "Semicolon"};
    for (std::string_view name : kShared) {
        if (code == name) {
            return KeyFromName(name).value_or(Key::None);
        }
    }
    // Takes F and one or two digits; "F13" passes this test but has no game name, so it ends as
    // Key::None.
    if (std::string_view f = suffix("F");
        !f.empty() && f.size() <= 2 && f.find_first_not_of("0123456789") == f.npos) {
        return KeyFromName(code).value_or(Key::None);
    }
    return Key::None;
}

} // namespace platform
