#pragma once
// A browser page's names of the keys (KeyboardEvent.code: the key's place on
// the keyboard, whatever the layout prints on it) as the game's keys, for the
// browser build's window.

#include "platform/input/Input.h"

#include <string_view>

namespace platform {

/// The key a page's KeyboardEvent.code names ("KeyW", "Digit1", "Space",
/// "ArrowUp", "Numpad5"), or Key::None for one the game does not use.
Key KeyFromDomCode(std::string_view code);

} // namespace platform
