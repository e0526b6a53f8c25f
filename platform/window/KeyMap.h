#pragma once
// SDL's physical key positions (scancodes) to the game's keys, so that W, A,
// S and D sit where they should on any keyboard layout.

#include "platform/input/Input.h"

#include <SDL2/SDL_scancode.h>

namespace platform {

/// Key::None for a key the game does not know.
Key KeyFromScancode(SDL_Scancode code);

} // namespace platform
