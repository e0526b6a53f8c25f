#pragma once
// The JSON summary that --report prints at exit.

#include <nlohmann/json.hpp>

namespace platform {
class Engine;
}

namespace app {

class Autoplay;

/// Scene name and index, frames, game and frame time, the preference store,
/// and for the objects tagged "Player" and "Enemy" (active or not) their
/// position and active flag (null when the scene has none).
/// With the escape bot, its outcome under "autoplay".
nlohmann::json MakeReport(platform::Engine& engine, const Autoplay* bot = nullptr);

} // namespace app
