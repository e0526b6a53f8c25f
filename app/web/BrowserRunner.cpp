// The game in a browser page: the page's canvas with WebGL 2, the frame loop
// driven by the browser (one frame each time it repaints), sound on OpenAL
// over Web Audio, and the preference store in the browser's storage. The
// browser's counterpart of the desktop's windowed game (WindowedRunner.cpp):
// no recording, screenshots or demo bot here.

#include "app/Report.h"
#include "app/Runners.h"
#include "app/web/TestHook.h"

#include "platform/audio/Mixer.h"
#include "platform/audio/OpenAlBackend.h"
#include "platform/graphics/Screen.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"
#include "platform/web/BrowserPreferenceStore.h"
#include "platform/web/BrowserWindow.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace app {

namespace {

// A slow frame (the content loading, a tab brought back) counts as at most
// this much time, as on the desktop.
constexpr float kLongestFrame = 0.1f;

struct BrowserGame {
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::BrowserWindow> window;
    std::unique_ptr<platform::Renderer> renderer;
    double last = 0.0; // ms, the page's clock
    long frames = 0;
};

void Frame(void* arg) {
    auto& game = *static_cast<BrowserGame*>(arg);
    double now = emscripten_get_now();
    float dt =
        game.frames == 0 ? 0.0f : std::min(static_cast<float>((now - game.last) / 1000.0), kLongestFrame);
    game.last = now;
    platform::Engine& engine = *game.engine;
    game.window->PumpEvents(engine.input());
    int w = game.window->width();
    int h = game.window->height();
    engine.Require<platform::Screen>().SetSize(w, h);
    engine.RunFrame(dt);
    game.window->ApplyCursor(engine.input().cursor());
    game.renderer->Render(platform::CollectFrame(engine), w, h);
    if (game.frames++ == 0) {
        // When the first picture was drawn, on the page's clock.
        EM_ASM({ Module.unhookedFirstFrame = performance.now(); });
    }
    PublishForTests(engine, dt);
}

// Touch controls when the device has a touch screen and the page did not say.
bool PageHasTouch() {
    return EM_ASM_INT({ return (navigator.maxTouchPoints > 0 || "ontouchstart" in window) ? 1 : 0; }) != 0;
}

} // namespace

int RunWindowed(const AppOptions& commandLine) {
    AppOptions options = commandLine;
    if (!options.controls) {
        options.controls = PageHasTouch() ? "touch" : "desktop";
    }
    // The page's lifetime is the game's: the browser calls Frame until the
    // tab closes, long after this function has returned.
    auto* game = new BrowserGame();
    try {
        std::filesystem::path dataDir = options.dataDir.empty() ? "/data" : options.dataDir;
        game->engine =
            MakeEngine(options, nullptr, std::make_unique<platform::BrowserPreferenceStore>(dataDir));
        platform::BrowserWindowOptions wo;
        wo.touchControls = *options.controls == "touch";
        game->window = std::make_unique<platform::BrowserWindow>(wo);
        game->renderer = std::make_unique<platform::Renderer>();
        if (options.renderScale) {
            game->renderer->SetRenderScale(*options.renderScale);
        }
        // Silent until the page's first tap lets Web Audio play.
        game->engine->Require<platform::Mixer>().SetBackend(std::make_unique<platform::OpenAlBackend>());
        game->engine->LoadSceneNow(options.scene);
    } catch (const platform::ContentError& e) {
        std::fprintf(stderr, "unhooked: %s\n", e.what());
        return 2;
    }
    platform::Log::Info("unhooked in the browser: " + std::to_string(game->window->width()) + "x" +
                        std::to_string(game->window->height()) + ", " + *options.controls + " controls");
    emscripten_set_main_loop_arg(Frame, game, 0, 1);
    return 0;
}

} // namespace app
