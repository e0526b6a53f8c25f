// The escape bot's headless run: the real time one whole run of the bot
// costs (from a fresh data folder, seed 7, the frame time of a headless run),
// whatever its end. The counters say how it ended: escaped (1 or 0), the game
// time it played, and the checkpoints it recorded.

#include "app/AppOptions.h"
#include "app/Autoplay.h"
#include "app/Runners.h"

#include "platform/scene/Engine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

void BM_AutoplayEscapeHeadless(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path data =
            std::filesystem::temp_directory_path() / ("unhooked-autoplay-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(data);
        app::AppOptions options = app::ParseCommandLine({"--headless", "--autoplay", "--seed", "7", "--data-dir",
                                                         data.string()});
        state.ResumeTiming();

        auto engine = app::MakeEngine(options);
        auto bot = app::MakeAutoplay(options, *engine);
        engine->LoadSceneNow(options.scene);
        const long frames = static_cast<long>(app::kAutoplaySeconds / options.dt);
        for (long i = 0; i < frames && !bot->finished(); ++i) {
            bot->Feed(*engine, options.dt);
            engine->RunFrame(options.dt);
        }
        bot->Finish();

        state.PauseTiming();
        const app::AutoplayOutcome& o = bot->outcome();
        state.counters["escaped"] = o.state == "escaped" ? 1.0 : 0.0;
        state.counters["gameTime"] = o.gameTime;
        state.counters["checkpoints"] = static_cast<double>(o.checkpoints.size());
        state.counters["catches"] = static_cast<double>(o.catches.size());
        bot.reset();
        engine.reset();
        std::filesystem::remove_all(data);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutoplayEscapeHeadless)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
