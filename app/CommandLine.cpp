/*
 * Turns the program's arguments into one AppOptions, or throws UsageError with a message that
 * names the option at fault. ParseCommandLine goes through the arguments once from left to right
 * and checks each value by itself as it is read; combinations are tested only after the last one,
 * so the options may come in whatever order. When an option is repeated, the later value replaces
 * the earlier. AutoplayLoseHint reads back a mode the parser has already checked, and HelpText
 * holds the text for --help.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

// Accepts a number only if it takes up the whole text: for "12x" from_chars stops at the x, so ptr
// is not end and the text is refused. It skips no leading spaces and takes no plus sign, an
// unsigned T refuses a minus, and a value too large for T comes back as an error code instead of
// wrapping round.
template <class T> T ParseNumber(const std::string& option, const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        throw UsageError(option + ": \"" + text + "\" is not a number");
    }
    return value;
}

double ParseDouble(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    double v = 0.0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        // stod throws on text with no number in it and on one out of range, such as 1e999. Zero
        // characters used then fails the length test below, so both end in the same UsageError.
        used = 0;
    }
    // An empty text has to be named here, since its length equals the 0 characters used. The
    // finite test is for "inf" and "nan", which stod reads without complaint and which would slip
    // through range checks such as s < 0.
    if (used != text.size() || text.empty() || !std::isfinite(v)) {
        throw UsageError(option + ": \"" + text + "\" is not a number");
    }
    return v;
}

// The longest run the command line accepts, so that frame counts stay far
// from the limits of the counters they fill.
constexpr long kMaxFrames = 1'000'000'000;

} // namespace

AppOptions ParseCommandLine(const std::vector<std::string>& args) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again as an option. It may be called once per option, and it takes the next argument
        // whatever it looks like, even one that starts with dashes. The reference a still names
        // the option afterwards, because it is bound to the element and not to i.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw UsageError(a + " needs a value");
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option further along still throws even though
            // help was asked for.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--report") {
            o.report = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--scene") {
            o.scene = value();
            // Remembered apart from the name, so that the end of the parse can tell a scene that
            // was asked for from the default one.
            o.sceneGiven = true;
            if (o.scene.empty()) {
                throw UsageError("--scene needs a scene name or file");
            }
        } else if (a == "--autoplay") {
            // An optional mode follows: "escape" or "lose:N".
            o.autoplay = "escape";
            // The mode is optional, so the next argument is only looked at, and taken only if it
            // has the form of a mode. In "--autoplay --headless" the mode stays "escape" and
            // --headless is left for the next round of the loop.
            if (i + 1 < args.size() && (args[i + 1] == "escape" || args[i + 1].starts_with("lose:"))) {
                o.autoplay = args[++i];
                if (o.autoplay != "escape") {
                    std::string n = o.autoplay->substr(5);
                    int hint = -1;
                    auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), hint);
                    // "lose:3" leaves "3" after the five characters of the prefix. A bare "lose:",
                    // "lose:3x" and "lose:7" all fail here, which is what lets AutoplayLoseHint
                    // convert the number later without a check of its own.
                    if (ec != std::errc() || ptr != n.data() + n.size() || hint < 0 || hint > 6) {
                        throw UsageError("--autoplay: \"" + *o.autoplay + "\" is not lose:0 to lose:6");
                    }
                }
            }
        } else if (a == "--route") {
            o.route = value();
        } else if (a == "--hrtf") {
            std::string h = value();
            if (h != "auto" && h != "on" && h != "off") {
                throw UsageError("--hrtf: \"" + h + "\" is not auto, on or off");
            }
            o.hrtf = h;
        } else if (a == "--controls") {
            std::string c = value();
            if (c != "touch" && c != "desktop") {
                throw UsageError("--controls: \"" + c + "\" is neither touch nor desktop");
            }
            o.controls = c;
        } else if (a == "--seconds") {
            double s = ParseDouble(a, value());
            if (s < 0) {
                throw UsageError("--seconds must not be negative");
            }
            o.seconds = s;
        } else if (a == "--frames") {
            long f = ParseNumber<long>(a, value());
            if (f < 0 || f > kMaxFrames) {
                throw UsageError("--frames must be 0 to " + std::to_string(kMaxFrames));
            }
            o.frames = f;
        } else if (a == "--dt") {
            double dt = ParseDouble(a, value());
            // Checked as a double, before the value is narrowed to float. Zero is refused because
            // the frame time is a divisor in the check on --seconds below.
            if (dt <= 0 || dt > 1) {
                throw UsageError("--dt must be above 0 and at most 1 second");
            }
            o.dt = static_cast<float>(dt);
        } else if (a == "--seed") {
            o.seed = ParseNumber<std::uint32_t>(a, value());
            o.seedGiven = true;
        } else if (a == "--record") {
            o.record = value();
            // An empty name has to be refused here, because the checks after the loop take an
            // empty record to mean that nothing is recorded.
            if (o.record.empty()) {
                throw UsageError("--record needs a file to write the game to");
            }
        } else if (a == "--input") {
            o.inputScript = value();
        } else if (a == "--data-dir") {
            o.dataDir = value();
        } else if (a == "--content") {
            o.contentDir = value();
        } else if (a == "--screenshot") {
            o.screenshot = value();
        } else if (a == "--render-scale") {
            double scale = ParseDouble(a, value());
            if (scale < 0.25 || scale > 1) {
                throw UsageError("--render-scale must be 0.25 to 1");
            }
            o.renderScale = static_cast<float>(scale);
        } else if (a == "--screenshot-every") {
            double every = ParseDouble(a, value());
            if (every <= 0) {
                throw UsageError("--screenshot-every must be above 0 seconds");
            }
            o.screenshotEvery = every;
        } else if (a == "--screenshot-dir") {
            o.screenshotDir = value();
        } else if (a == "--exit-when-done") {
            o.exitWhenDone = true;
        } else if (a == "--frame-times") {
            o.frameTimes = value();
        } else if (a == "--size") {
            std::string s = value();
            std::size_t x = s.find('x');
            if (x == std::string::npos) {
                throw UsageError("--size: expected WIDTHxHEIGHT, found \"" + s + "\"");
            }
            // "1280x720" splits at index 4 into "1280" and "720". A missing side gives an empty
            // text and a second x stays in the height, and ParseNumber refuses both.
            o.width = ParseNumber<int>(a, s.substr(0, x));
            o.height = ParseNumber<int>(a, s.substr(x + 1));
            o.sizeGiven = true;
            if (o.width < 64 || o.height < 64 || o.width > 8192 || o.height > 8192) {
                throw UsageError("--size: each side must be 64 to 8192 pixels");
            }
        } else {
            throw UsageError("unknown option \"" + a + "\" (see --help)");
        }
    }
    // Waits until the loop is over because --dt may come after --seconds. With --seconds 10 and
    // --dt 0.5 the quotient is 20 frames. Zero seconds passes, being a value that was given,
    // unlike an unset one.
    if (o.seconds && *o.seconds / o.dt > static_cast<double>(kMaxFrames)) {
        throw UsageError("--seconds: the run would be more than " + std::to_string(kMaxFrames) + " frames of --dt");
    }
    if (o.headless && !o.screenshot.empty()) {
        throw UsageError("--screenshot renders, so it cannot be combined with --headless");
    }
    // Headless together with a screenshot has already been thrown out above, so just one of the
    // two holds here and the message names the right one.
    if (!o.record.empty() && (o.headless || !o.screenshot.empty())) {
        throw UsageError("--record writes down a game played in the window; it cannot be combined with " +
                         std::string(o.headless ? "--headless" : "--screenshot"));
    }
    if (o.screenshotEvery && (o.headless || !o.screenshot.empty())) {
        throw UsageError("--screenshot-every takes pictures of a game played in the window; it cannot be combined with " +
                         std::string(o.headless ? "--headless" : "--screenshot"));
    }
    // Done after the loop so that a scene given by hand wins, whether it stands before or after
    // --autoplay.
    if (o.autoplay && !o.sceneGiven) {
        o.scene = "GameScene";
    }
    return o;
}

// Gives the N of "lose:N", and nothing for the plain escape or when the bot is off. It relies on
// ParseCommandLine having checked the number: stoi would throw its own exception, not a
// UsageError, on an autoplay text set some other way.
std::optional<int> AutoplayLoseHint(const AppOptions& options) {
    if (!options.autoplay || !options.autoplay->starts_with("lose:")) {
        return std::nullopt;
    }
    return std::stoi(options.autoplay->substr(5));
}

// The raw string is printed as it stands, line breaks and indentation included, and starts right
// after the opening bracket so that no blank line comes first. Its ranges and defaults are typed
// by hand: a limit changed in ParseCommandLine has to be changed here as well.
std::string HelpText() {
    return R"(unhooked - a first-person horror escape

Usage:
  unhooked [options]

Options:
  --scene NAME|FILE      start in a scene of the build list ("Menu", "GameScene")
                         or in a scene file (a path ending in .json); default Menu
  --controls touch|desktop
                         override the player's control mode: touch shows the
                         on-screen joystick (the mouse acts as a finger)
  --headless             no window and no sound device; fixed frame time
  --seconds S            headless: run S seconds of frame time (default 10)
  --frames N             run N frames (headless, in the window, or before
                         --screenshot)
  --dt SECONDS           headless frame time (default 0.0166667)
  --seed N               seed of the random generator (default 7)
  --input FILE           an input script (docs/input-script.md), or a recording
                         made with --record, which replays the game as played
  --record FILE          play in the window and write the whole game to FILE
                         (seed, every frame's time and input) for a replay
  --data-dir DIR         where the preference store lives (default
                         $XDG_DATA_HOME/unhooked or ~/.local/share/unhooked)
  --content DIR          the content folder (default: the one built in)
  --autoplay [lose:N]    the escape bot plays GameScene with the player's inputs,
                         from the stored checkpoints to the win screen (headless
                         or in the window); lose:N plays until caught for the
                         cause of lose hint N (0 to 6)
  --route FILE           the bot's route (default content/routes/escape.json)
  --report               print a JSON summary at exit (headless or windowed)
  --screenshot FILE.png  render (see --frames, default 120), save a PNG, quit
  --size WxH             window size (default 1280x720)
  --render-scale S       the 3D view drawn at S of the window a side, 0.25 to 1
                         (default 0.5 on a software renderer, else 1)
  --frame-times FILE     windowed: write each frame's time in ms, one per line
  --screenshot-every S   windowed: save the view every S seconds, at each checkpoint
                         the bot records and on its last screen (the demo's too)
  --screenshot-dir DIR   where --screenshot-every saves them (default: here)
  --exit-when-done       windowed: close the window a few seconds after the bot
                         is done (scripted runs of --autoplay)
  --fullscreen           start fullscreen (F11 toggles)
  --hrtf auto|on|off     windowed: sound placed around the head for headphones
                         (default auto: when the sound library knows headphones
                         are plugged in)
  --help                 this text

Exit codes: 0 success; 2 bad command line or content; 1 anything else.
)";
}

} // namespace app
