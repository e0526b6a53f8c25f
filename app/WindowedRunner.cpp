// The windowed game: the SDL window, the frame loop on real frame time, the
// OpenGL renderer, sound through OpenAL Soft, the recording of a
// played game (--record), the screenshot key, and the screenshot mode
// (render a number of frames, write a PNG, quit).

#include "app/Autoplay.h"
#include "app/Demo.h"
#include "app/Report.h"
#include "app/Runners.h"
#include "app/ViewPictures.h"

#include "platform/audio/Mixer.h"
#include "platform/audio/OpenAlBackend.h"
#include "platform/graphics/Screen.h"
#include "platform/input/ActionMap.h"
#include "platform/input/Input.h"
#include "platform/input/InputRecorder.h"
#include "platform/input/InputScript.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/render/PngWriter.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"
#include "platform/ui/InterfaceSystem.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace app {

namespace {

// A slow frame (a scene load, the window being dragged) counts as at most
// this much time, so that the game does not lurch forward afterwards.
constexpr float kLongestFrame = 0.1f;
constexpr long kDefaultScreenshotFrames = 120;

struct FrameClock {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    /// Seconds since the last call.
    float Tick() {
        Clock::time_point now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        return dt;
    }
};

// Where each frame's real time goes (--frame-times), one line per frame in
// milliseconds; scripts/measure-frame-time.sh reads it.
std::optional<std::ofstream> OpenFrameTimes(const AppOptions& options) {
    if (options.frameTimes.empty()) {
        return std::nullopt;
    }
    std::ofstream out(options.frameTimes);
    if (!out) {
        platform::Log::Warning("cannot write frame times to " + options.frameTimes);
        return std::nullopt;
    }
    return out;
}

// The render scale the player set (the settings panel), else the renderer's
// own for this GPU; --render-scale holds it for the whole run.
void FollowRenderScale(platform::Engine& engine, platform::Renderer& renderer, const AppOptions& options) {
    if (!options.renderScale) {
        std::optional<float> chosen = engine.Require<platform::Screen>().renderScale;
        renderer.SetRenderScale(chosen.value_or(renderer.ownRenderScale()));
    }
}

int Screenshot(platform::Engine& engine, platform::Window& window, platform::Renderer& renderer,
               const AppOptions& options, platform::InputScript* script, Autoplay* bot, Demo* demo) {
    // Frames of the fixed frame time, so that a screenshot shows the same
    // moment on every machine; drawn off screen at the asked size.
    platform::OffscreenTarget target(options.width, options.height);
    engine.Require<platform::Screen>().SetSize(options.width, options.height);
    std::optional<std::ofstream> times = OpenFrameTimes(options);
    long frames = std::max(1L, options.frames.value_or(kDefaultScreenshotFrames));
    FrameClock clock;
    for (long i = 0; i < frames; ++i) {
        platform::Input& input = demo ? demo->WindowInput() : engine.input();
        window.PumpEvents(input, options.dt);
        if (window.closeRequested()) {
            std::fputs("unhooked: stopped before the screenshot was taken\n", stderr);
            return 1;
        }
        if (script) {
            // A scripted moment: a finger on the joystick, a chase under way.
            script->FeedFrame(input, options.dt);
        }
        if (bot) {
            bot->Feed(engine, options.dt);
        }
        if (demo) {
            demo->Feed(options.dt);
        }
        engine.RunFrame(options.dt);
        FollowRenderScale(engine, renderer, options);
        target.Bind();
        renderer.Render(platform::CollectFrame(engine), target.width(), target.height());
        target.BlitToWindow(window.width(), window.height());
        window.Present();
        if (times) {
            glFinish();
            *times << clock.Tick() * 1000.0f << '\n';
        }
        if (engine.quitRequested()) {
            break;
        }
    }
    target.Bind();
    std::vector<std::uint8_t> pixels = platform::Renderer::ReadPixels(target.width(), target.height());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!platform::WritePng(options.screenshot, target.width(), target.height(), pixels, true)) {
        std::fprintf(stderr, "unhooked: cannot write the screenshot %s\n", options.screenshot.c_str());
        return 1;
    }
    return 0;
}

// What drives a played game besides the person at the window.
struct PlayDrivers {
    platform::InputScript* script = nullptr;  // --input: a scripted or recorded game
    platform::InputRecorder* recorder = nullptr; // --record
    Autoplay* bot = nullptr;                  // --autoplay: the bot plays from the start
    Demo* demo = nullptr;                     // the title screen's demo, when it is offered
};

// --screenshot-every: the view saved every so often, at each checkpoint the
// bot records and once it is done, so that a demo can be followed afterwards
// picture by picture. Files are named by the seconds of play they show.
class ViewShots {
public:
    /// How long after the bot is done its last screen is saved (the win screen has come up by then).
    static constexpr double kEndAfter = 2.0;

    explicit ViewShots(const AppOptions& options) : options_(options) {
        if (options_.screenshotEvery) {
            std::error_code ec;
            std::filesystem::create_directories(options_.screenshotDir, ec);
        }
    }

    /// After the frame is drawn, before it is shown.
    void Take(const Autoplay* bot, float dt, int w, int h) {
        if (!options_.screenshotEvery) {
            return;
        }
        clock_ += dt;
        std::vector<std::string> names;
        if (clock_ >= next_) {
            names.emplace_back("view");
            next_ += *options_.screenshotEvery;
        }
        if (bot != bot_) {
            // A new demo: its own checkpoints and end.
            bot_ = bot;
            checkpoints_ = 0;
            doneFor_ = -1.0;
        }
        if (bot) {
            const auto& recorded = bot->outcome().checkpoints;
            for (; checkpoints_ < recorded.size(); ++checkpoints_) {
                names.push_back("checkpoint-" + recorded[checkpoints_].key);
            }
            if (bot->finished()) {
                double before = doneFor_;
                doneFor_ = before < 0.0 ? 0.0 : before + dt;
                if (before < kEndAfter && doneFor_ >= kEndAfter) {
                    names.push_back("end-" + bot->outcome().state);
                }
            }
        }
        if (names.empty()) {
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<std::uint8_t> pixels = platform::Renderer::ReadPixels(w, h);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "t%05.0f-", clock_);
        for (const std::string& name : names) {
            std::string file = (std::filesystem::path(options_.screenshotDir) / (stamp + name + ".png")).string();
            if (!platform::WritePng(file, w, h, pixels, true)) {
                platform::Log::Warning("cannot write the view to " + file);
            }
        }
    }

    /// Seconds since the bot was done (below 0 while it plays).
    double doneFor() const { return doneFor_; }

private:
    const AppOptions& options_;
    double clock_ = 0.0;
    double next_ = 0.0;
    const Autoplay* bot_ = nullptr;
    std::size_t checkpoints_ = 0;
    double doneFor_ = -1.0;
};

// --exit-when-done: the window stays this long on the bot's last screen.
constexpr double kExitAfterDone = 3.0;

// The bot's frame in the window: the headless game's own.
constexpr float kBotStep = 1.0f / 60.0f;

// Whether the bot plays this frame (a recording watched keeps its own frame times).
bool BotPlays(const PlayDrivers& drivers) {
    if (drivers.script && drivers.script->recordedFrames() > 0) {
        return false;
    }
    return (drivers.bot && !drivers.bot->finished()) || (drivers.demo && drivers.demo->playing());
}

// The screenshot key (U unless the settings bind another): the view just
// drawn, before it is shown.
void SaveViewOnKey(platform::Engine& engine, int width, int height) {
    if (!engine.input().GetActionDown(platform::Action::Screenshot)) {
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SaveViewPicture(width, height, platform::Renderer::ReadPixels(width, height));
}

int Play(platform::Engine& engine, platform::Window& window, platform::Renderer& renderer,
         const AppOptions& options, const PlayDrivers& drivers) {
    std::optional<std::ofstream> times = OpenFrameTimes(options);
    FrameClock clock;
    ViewShots shots(options);
    double doneFor = -1.0;
    float botClock = 0.0f; // real time not yet played in the bot's steps
    float dt = 0.0f;
    for (long frame = 0; !options.frames || frame < *options.frames; ++frame) {
        // While the demo plays the watcher's keys are his own (Escape leaves it).
        platform::Input& input = drivers.demo ? drivers.demo->WindowInput() : engine.input();
        window.PumpEvents(input, dt);
        if (window.closeRequested() || engine.quitRequested()) {
            break;
        }
        platform::Screen& screen = engine.Require<platform::Screen>();
        window.SetDisplay(screen.fullscreen, screen.vsync);
        FollowRenderScale(engine, renderer, options);
        int w = window.width();
        int h = window.height();
        screen.SetSize(w, h);
        if (drivers.script) {
            // A recording watched in the window runs its own frame times.
            dt = drivers.script->FeedFrame(input, dt);
        }
        // While the bot plays, the game runs in steps of the headless game's
        // frame, as many as the real time calls for: the bot looks and acts
        // once a step, so the window plays what the headless runs prove
        // (at 20 frames a second it was caught three times in a row where the
        // headless game escapes), at the watcher's pace.
        int steps = 1;
        float step = dt;
        if (BotPlays(drivers)) {
            botClock += dt;
            steps = static_cast<int>(botClock / kBotStep);
            botClock -= static_cast<float>(steps) * kBotStep;
            step = kBotStep;
        } else {
            botClock = 0.0f;
        }
        for (int i = 0; i < steps; ++i) {
            if (drivers.bot) {
                // Once it is done the game stays as it left it.
                drivers.bot->Feed(engine, step);
            }
            if (drivers.demo) {
                drivers.demo->Feed(step);
            }
            if (drivers.recorder) {
                drivers.recorder->EndFrame(step, w, h);
            }
            engine.RunFrame(step);
        }
        const Autoplay* bot = drivers.bot ? drivers.bot : drivers.demo ? drivers.demo->bot() : nullptr;
        if (options.exitWhenDone && bot && bot->finished()) {
            doneFor = doneFor < 0.0 ? 0.0 : doneFor + dt;
            if (doneFor >= kExitAfterDone) {
                break;
            }
        }
        // An open menu gets the pointer even where the view has captured it.
        window.ApplyCursor(engine.Require<platform::InterfaceSystem>().ShownCursor());
        renderer.Render(platform::CollectFrame(engine), w, h);
        SaveViewOnKey(engine, w, h);
        shots.Take(bot, dt, w, h);
        window.Present();
        float real = clock.Tick();
        if (times) {
            *times << real * 1000.0f << '\n';
        }
        dt = std::min(real, kLongestFrame);
    }
    return 0;
}

// How the recorded game begins: what a replay needs to start as this one did.
platform::InputScript::Start RecordingStart(const AppOptions& options, platform::Engine& engine) {
    platform::InputScript::Start start;
    start.seed = options.seed;
    start.scene = options.scene;
    start.controls = options.controls.value_or("");
    start.prefs = engine.prefs().values();
    const platform::Screen& screen = engine.Require<platform::Screen>();
    start.screen = glm::ivec2(screen.width, screen.height);
    return start;
}

} // namespace

int RunWindowed(const AppOptions& commandLine) {
    platform::InstallShutdownSignals();
    const bool screenshot = !commandLine.screenshot.empty();
    std::unique_ptr<platform::Engine> engine;
    std::optional<platform::InputScript> script;
    std::unique_ptr<Autoplay> bot;
    Demo* demo = nullptr;
    AppOptions options = commandLine;
    try {
        if (!options.inputScript.empty()) {
            script = platform::InputScript::Load(options.inputScript);
            options = WithRecordingStart(options, script->start());
        }
        engine = MakeEngine(options, script ? &script->start() : nullptr);
        bot = MakeAutoplay(options, *engine);
        if (!bot && options.record.empty()) {
            // The title screen offers the demo; not while a game is recorded,
            // whose replay would have no bot to play it.
            demo = Demo::Offer(*engine, options);
        }
    } catch (const platform::ContentError& e) {
        std::fprintf(stderr, "unhooked: %s\n", e.what());
        return 2;
    }

    platform::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen && !screenshot;
    wo.hidden = screenshot;
    wo.vsync = !screenshot;
    wo.touchControls = options.controls && *options.controls == "touch";
    platform::Window window(wo);
    std::optional<platform::DriverAllocations> driver(std::in_place);
    platform::Renderer renderer;
    if (options.renderScale) {
        renderer.SetRenderScale(*options.renderScale);
    }
    driver.reset();
    if (renderer.font().builtIn()) {
        platform::Log::Info("the system font (fonts-dejavu-core) is missing: labels use the built-in font");
    }
    platform::Screen& screen = engine->Require<platform::Screen>();
    screen.SetSize(screenshot ? options.width : window.width(), screenshot ? options.height : window.height());
    // The settings may change both once the scene starts.
    screen.fullscreen = wo.fullscreen;
    screen.vsync = wo.vsync;
    if (!screenshot) {
        // Screenshots stay silent; a missing sound device leaves the game silent too.
        auto& mixer = engine->Require<platform::Mixer>();
        mixer.SetHrtf(options.hrtf == "on" ? platform::Hrtf::On
                                           : options.hrtf == "off" ? platform::Hrtf::Off : platform::Hrtf::Auto);
        mixer.SetBackend(std::make_unique<platform::OpenAlBackend>());
    }
    std::ofstream recordFile;
    std::optional<platform::InputRecorder> recorder;
    if (!options.record.empty()) {
        recordFile.open(options.record, std::ios::binary | std::ios::trunc);
        if (!recordFile) {
            std::fprintf(stderr, "unhooked: cannot write the recording %s\n", options.record.c_str());
            return 1;
        }
        recorder.emplace(recordFile, RecordingStart(options, *engine));
        engine->input().SetObserver(&*recorder);
    }
    try {
        engine->LoadSceneNow(options.scene);
    } catch (const platform::ContentError& e) {
        std::fprintf(stderr, "unhooked: %s\n", e.what());
        return 2;
    }
    PlayDrivers drivers{script ? &*script : nullptr, recorder ? &*recorder : nullptr, bot.get(), demo};
    int code = screenshot ? Screenshot(*engine, window, renderer, options, drivers.script, bot.get(), demo)
                          : Play(*engine, window, renderer, options, drivers);
    if (recorder) {
        engine->input().SetObserver(nullptr);
        recorder->Flush();
        platform::Log::Info("the game was recorded to " + options.record + " (" +
                            std::to_string(recorder->frames()) + " frames)");
    }
    if (demo) {
        // Closed while the demo played: the player's store is the one kept.
        demo->Leave();
    }
    // Closing the window keeps what the session changed (a wipe included).
    engine->prefs().Flush();
    if (bot) {
        bot->Finish();
    }
    if (options.report) {
        std::printf("%s\n", MakeReport(*engine, bot ? bot.get() : demo ? demo->bot() : nullptr).dump(2).c_str());
    }
    if (auto* mixer = engine->Service<platform::Mixer>()) {
        // Stop the device's thread before the engine and its clips go away.
        mixer->SetBackend(std::make_unique<platform::SilentAudioBackend>());
    }
    engine.reset();
    return code;
}

} // namespace app
