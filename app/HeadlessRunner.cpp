/*
 * Runs the game without a window for a number of frames fixed beforehand and turns the outcome
 * into an exit code. A recording's start data is merged into the options first, because the seed
 * and the preferences go into the engine's constructor. Then the engine, the bot or the demo, and
 * the scene are set up in that order. Each frame takes input from the script, the bot or the demo
 * before the engine steps; afterwards the preferences are flushed and the report is printed if
 * asked for.
 */
#include "app/Autoplay.h"
#include "app/Demo.h"
#include "app/Report.h"
#include "app/Runners.h"

#include "platform/graphics/Screen.h"
#include "platform/input/Input.h"
#include "platform/nav/Navigation.h"
#include "platform/input/InputScript.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace app {

// The preferences come from the recording if it carries any, else from `given`, else from files in
// the data folder. `recording` may be null. `given` is used up only in the second case; otherwise
// it is destroyed when the call ends.
std::unique_ptr<platform::Engine> MakeEngine(const AppOptions& options,
                                             const platform::InputScript::Start* recording,
                                             std::unique_ptr<platform::PreferenceStore> given) {
    platform::EngineOptions eo;
    if (!options.contentDir.empty()) {
        eo.contentDir = options.contentDir;
    }
    eo.seed = options.seed;
    std::filesystem::path dataDir =
        options.dataDir.empty() ? platform::DefaultDataDir() : std::filesystem::path(options.dataDir);
    // Copied into a store in memory, so a replay starts from the recorded values and not from
    // those on disk.
    if (recording && recording->prefs) {
        auto store = std::make_unique<platform::MemoryPreferenceStore>();
        for (const auto& [key, value] : *recording->prefs) {
            store->Set(key, value);
        }
        eo.prefs = std::move(store);
    } else if (given) {
        eo.prefs = std::move(given);
    } else {
        eo.prefs = std::make_unique<platform::FilePreferenceStore>(dataDir);
    }
    auto engine = std::make_unique<platform::Engine>(std::move(eo));
    // The navigation mesh cache lives beside the preferences.
    engine->Require<platform::Navigation>().SetCacheFolder(dataDir / "cache");
    if (options.controls) {
        // Any text but "desktop" sets the field to false; without the option no override is added.
        engine->AddFieldOverride({"FirstPersonController", "PcControls", *options.controls == "desktop"});
    }
    return engine;
}

// The command line wins over the recording: a recorded seed of 7 is taken if no seed was given,
// but a given 3 stays 3.
AppOptions WithRecordingStart(AppOptions options, const platform::InputScript::Start& start) {
    if (start.seed && !options.seedGiven) {
        options.seed = *start.seed;
    }
    if (!start.scene.empty() && !options.sceneGiven) {
        options.scene = start.scene;
    }
    if (!start.controls.empty() && !options.controls) {
        options.controls = start.controls;
    }
    if (start.screen && !options.sizeGiven) {
        options.width = start.screen->x;
        options.height = start.screen->y;
    }
    return options;
}

int RunHeadless(const AppOptions& commandLine) {
    std::unique_ptr<platform::Engine> engine;
    platform::InputScript script;
    std::unique_ptr<Autoplay> bot;
    Demo* demo = nullptr;
    bool haveScript = !commandLine.inputScript.empty();
    AppOptions options = commandLine;
    try {
        if (haveScript) {
            script = platform::InputScript::Load(options.inputScript);
            options = WithRecordingStart(options, script.start());
        }
        engine = MakeEngine(options, &script.start());
        // Set before the scene loads, so that its objects start at the recorded size.
        if (auto screen = script.start().screen) {
            engine->Require<platform::Screen>().SetSize(screen->x, screen->y);
        }
        bot = MakeAutoplay(options, *engine);
        if (!bot) {
            // The title screen's demo, as in the window (a script may press it).
            demo = Demo::Offer(*engine, options);
        }
        engine->LoadSceneNow(options.scene);
    } catch (const platform::ContentError& e) {
        std::fprintf(stderr, "unhooked: %s\n", e.what());
        return 2;
    }
    const float dt = options.dt;
    long frames = 0;
    // An explicit frame count comes first; a given length in seconds beats the recording's own
    // length.
    if (options.frames) {
        frames = *options.frames;
    } else if (script.recordedFrames() > 0 && !options.seconds) {
        // A recording ends where the played game ended.
        frames = static_cast<long>(script.recordedFrames());
    } else {
        double seconds = options.seconds.value_or(bot ? kAutoplaySeconds : 10.0);
        // Rounded, not cut: 10 s at a float dt of 1/60 divides to just under 600, and cutting
        // would lose a frame.
        frames = static_cast<long>(std::llround(seconds / dt));
    }
    for (long i = 0; i < frames && !engine->quitRequested(); ++i) {
        float frameDt = dt;
        if (haveScript) {
            // The script decides the frame's length, which then drives the demo and the engine.
            // With a demo, the script's input goes to the demo and not straight to the engine.
            frameDt = script.FeedFrame(demo ? demo->WindowInput() : engine->input(), dt);
            if (auto screen = script.screen()) {
                engine->Require<platform::Screen>().SetSize(screen->x, screen->y);
            }
        }
        if (bot) {
            bot->Feed(*engine, dt);
            // Leaves before RunFrame, so the frame in which the bot finishes is not run.
            if (bot->finished()) {
                break;
            }
        }
        if (demo) {
            demo->Feed(frameDt);
        }
        engine->RunFrame(frameDt);
    }
    if (demo) {
        demo->Leave();
    }
    // What the run changed in the store reaches the disk, as when a player
    // closes the game: the menu's wipe and the wipe key flush nothing themselves.
    engine->prefs().Flush();
    if (bot) {
        bot->Finish();
    }
    if (options.report) {
        std::cout << MakeReport(*engine, bot ? bot.get() : demo ? demo->bot() : nullptr).dump(2) << std::endl;
    }
    // The demo's bot shows up in the report only; it does not change the exit code.
    return bot ? bot->exitCode() : 0;
}

} // namespace app
