#pragma once
// Opening a web address in the user's browser (the game's links to its
// store page and privacy policy).

#include <string>
#include <string_view>

namespace platform {

/// True for an address the game may hand to the system: it starts with
/// "http://" or "https://" (in any case), names something after that, and
/// holds no control characters.
bool IsOpenableUrl(std::string_view url);

/// Hands an openable address to the desktop's opener (xdg-open) as a single
/// argument, never through a shell, with the opener's output discarded.
/// Returns whether the opener was started; an address that is not openable
/// (the empty one included) does nothing and returns false.
bool OpenUrlWithSystem(const std::string& url);

} // namespace platform
