// The engine core's own cost: one frame of a scene of 1,000 objects of which
// 200 have a frame hook and 50 run routines, finding an object by tag, and
// one frame of the sandbox level with the player walking and the enemy on
// its round (the physics steps, the player's ground probe, the enemy's
// headroom check), and unloading scenes of 10,000 and 50,000 root objects,
// without and with a routine and a delayed call running on each.

#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

class Spinner : public platform::Behaviour {
public:
    float angle = 0.0f;
    void onFrame() override {
        angle += 90.0f * engine().time().deltaTime;
        transform().SetLocalRotation(platform::Euler(0, angle, 0));
    }
    static void Reflect(platform::TypeBuilder<Spinner>&) {}
};
UNHOOKED_REGISTER(Spinner);

class Waiter : public platform::Behaviour {
public:
    int wakes = 0;
    platform::Routine Loop() {
        for (;;) {
            ++wakes;
            co_await platform::WaitSeconds(0.05f);
        }
    }
    void Wake() { ++wakes; }
    static void Reflect(platform::TypeBuilder<Waiter>& t) { t.Operation("Wake", &Waiter::Wake); }
};
UNHOOKED_REGISTER(Waiter);

class Idle : public platform::Behaviour {
public:
    static void Reflect(platform::TypeBuilder<Idle>&) {}
};
UNHOOKED_REGISTER(Idle);

std::unique_ptr<platform::Engine> BuildScene() {
    platform::EngineOptions o;
    auto engine = std::make_unique<platform::Engine>(std::move(o));
    for (int i = 0; i < 1000; ++i) {
        platform::SceneObject* parent = nullptr;
        if (i % 10 != 0) {
            parent = engine->roots().back(); // groups of ten: one root, nine children
        }
        platform::SceneObject& obj =
            engine->CreateObject("Object" + std::to_string(i), parent ? &parent->transform() : nullptr);
        if (i < 200) {
            obj.AddComponent<Spinner>();
        } else if (i < 250) {
            auto& w = obj.AddComponent<Waiter>();
            w.StartRoutine(w.Loop());
        } else {
            obj.AddComponent<Idle>();
        }
    }
    engine->Find("Object998")->SetTag("Player");
    engine->RunFrame(1.0f / 60.0f); // first-frame hooks out of the way
    return engine;
}

void BM_FrameOf1000Objects(benchmark::State& state) {
    auto engine = BuildScene();
    for (auto _ : state) {
        engine->RunFrame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameOf1000Objects)->Unit(benchmark::kMicrosecond);

void BM_FindWithTagAmong1000(benchmark::State& state) {
    auto engine = BuildScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->FindWithTag("Player"));
    }
}
BENCHMARK(BM_FindWithTagAmong1000)->Unit(benchmark::kMicrosecond);

void BM_SandboxWalkingFrame(benchmark::State& state) {
    platform::Log::SetPrintLevel(platform::LogLevel::Error);
    auto engine = std::make_unique<platform::Engine>();
    engine->LoadSceneNow("Sandbox");
    const float dt = 1.0f / 64.0f; // exact in binary; a physics step on most frames
    for (int i = 0; i < 60; ++i) {
        engine->RunFrame(dt);
    }
    // Forward and back, a second each way, so that he keeps walking in the room.
    int frame = 0;
    platform::Key walking = platform::Key::W;
    engine->input().KeyDown(walking);
    for (auto _ : state) {
        if (++frame % 64 == 0) {
            engine->input().KeyUp(walking);
            walking = walking == platform::Key::W ? platform::Key::S : platform::Key::W;
            engine->input().KeyDown(walking);
        }
        engine->RunFrame(dt);
    }
}
BENCHMARK(BM_SandboxWalkingFrame)->Unit(benchmark::kMicrosecond);

} // namespace

/// Holds a reference to another root, as behaviours hold their collaborators.
class Neighbour : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> next;
    static void Reflect(platform::TypeBuilder<Neighbour>& t) { t.Field("next", &Neighbour::next); }
};
UNHOOKED_REGISTER(Neighbour);

/// Unloading a scene of N root objects, each with a frame hook, a reference
/// to the next root and a child: the load of an empty scene that replaces it.
/// A destroy costs what it destroys, so the time grows with N, not N squared.
void BM_UnloadRoots(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::filesystem::path empty = std::filesystem::temp_directory_path() / "unhooked_bench_empty_scene.json";
    std::ofstream(empty) << R"({"name": "Empty", "objects": []})";
    platform::Log::SetPrintLevel(platform::LogLevel::Error);
    auto engine = std::make_unique<platform::Engine>(platform::EngineOptions{});
    for (auto _ : state) {
        state.PauseTiming();
        platform::SceneObject* previous = nullptr;
        for (int i = 0; i < n; ++i) {
            platform::SceneObject& o = engine->CreateObject("Root" + std::to_string(i));
            o.AddComponent<Spinner>();
            o.AddComponent<Neighbour>().next = previous;
            engine->CreateObject("Child", &o.transform()).AddComponent<Idle>();
            previous = &o;
        }
        engine->RunFrame(1.0f / 60.0f);
        state.ResumeTiming();
        engine->LoadSceneNow(empty.string());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UnloadRoots)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The same, each root waiting in a routine and on a delayed call: stopping a
/// destroyed behaviour's routines costs what it had running, not a look
/// through every routine of the scene.
void BM_UnloadRootsWithRoutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::filesystem::path empty = std::filesystem::temp_directory_path() / "unhooked_bench_empty_scene.json";
    std::ofstream(empty) << R"({"name": "Empty", "objects": []})";
    platform::Log::SetPrintLevel(platform::LogLevel::Error);
    auto engine = std::make_unique<platform::Engine>(platform::EngineOptions{});
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            platform::SceneObject& o = engine->CreateObject("Root" + std::to_string(i));
            auto& w = o.AddComponent<Waiter>();
            w.StartRoutine(w.Loop());
            w.Invoke("Wake", 60.0f);
            engine->CreateObject("Child", &o.transform()).AddComponent<Idle>();
        }
        engine->RunFrame(1.0f / 60.0f);
        state.ResumeTiming();
        engine->LoadSceneNow(empty.string());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UnloadRootsWithRoutines)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
