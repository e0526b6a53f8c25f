#pragma once
// The command line of `unhooked` (docs/command-line.md).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

struct AppOptions {
    bool headless = false;
    bool help = false;
    /// A build-list scene name or a scene file path.
    std::string scene = "Menu";
    /// "touch" or "desktop": overrides the player's control-mode flag.
    std::optional<std::string> controls;
    /// Headless: seconds of frame time to run (game time at time scale 1).
    std::optional<double> seconds;
    /// Frames to run (headless, or before a screenshot).
    std::optional<long> frames;
    /// Headless frame time in seconds.
    float dt = 1.0f / 60.0f;
    std::uint32_t seed = 7;
    /// Whether --seed was given (a recording's own seed is used otherwise).
    bool seedGiven = false;
    std::string inputScript;
    /// Windowed play: the file the game is written down to as it is played.
    std::string record;
    std::string dataDir;
    std::string contentDir;
    bool report = false;
    std::string screenshot;
    /// Windowed runs: each frame's real time in milliseconds, one per line.
    std::string frameTimes;
    /// Windowed play: seconds of frame time between two saved views (and one
    /// at each checkpoint the bot records and when it is done).
    std::optional<double> screenshotEvery;
    /// Where those views go.
    std::string screenshotDir = ".";
    /// Windowed --autoplay: close the window a few seconds after the bot is done.
    bool exitWhenDone = false;
    int width = 1280;
    int height = 720;
    /// Whether --size was given (a recording's own view size is used otherwise).
    bool sizeGiven = false;
    bool fullscreen = false;
    /// The 3D view's size as a part of the window's a side (0.25 to 1);
    /// unset: the renderer's own choice for the GPU (lower on a software one).
    std::optional<float> renderScale;
    /// Windowed sound: HRTF "auto", "on" or "off".
    std::string hrtf = "auto";
    /// The escape bot plays (app/Autoplay.h): "escape", or "lose:N" for a
    /// failure run that gets caught for the cause of lose hint N.
    std::optional<std::string> autoplay;
    /// The bot's route file; default content/routes/escape.json.
    std::string route;
    /// Whether --scene was given (the bot starts in GameScene otherwise).
    bool sceneGiven = false;
};

/// The lose hint of a failure run ("lose:3" gives 3), or none for an escape.
std::optional<int> AutoplayLoseHint(const AppOptions& options);

/// A bad command line; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Parses argv[1..]. Throws UsageError.
AppOptions ParseCommandLine(const std::vector<std::string>& args);

/// The text of --help.
std::string HelpText();

} // namespace app
