// The navigation mesh of the sandbox: a cold build (gather, Recast, Detour)
// against what a restart costs with the cache (gather, key, lookup), and one
// path query across the level.

#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshSettings.h"
#include "platform/nav/Navigation.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

using namespace platform;

namespace {

std::unique_ptr<Engine> Sandbox() {
    Log::SetPrintLevel(LogLevel::Error);
    auto engine = std::make_unique<Engine>();
    engine->LoadSceneNow("Sandbox");
    return engine;
}

/// Cold: the scene's geometry gathered and built into a mesh, no cache.
void BM_NavMeshBuildCold(benchmark::State& state) {
    auto engine = Sandbox();
    Navigation& nav = engine->Require<Navigation>();
    for (auto _ : state) {
        nav.ClearMemoryCache();
        nav.Invalidate();
        benchmark::DoNotOptimize(nav.mesh());
    }
    state.counters["polygons"] = nav.mesh() ? nav.mesh()->polygonCount() : 0;
}
BENCHMARK(BM_NavMeshBuildCold)->Unit(benchmark::kMillisecond);

/// Cached: what a restart costs once the mesh is known (gather, key, lookup).
void BM_NavMeshBuildCached(benchmark::State& state) {
    auto engine = Sandbox();
    Navigation& nav = engine->Require<Navigation>();
    nav.mesh();
    for (auto _ : state) {
        nav.Invalidate();
        benchmark::DoNotOptimize(nav.mesh());
    }
    state.counters["builds"] = nav.stats().builds;
}
BENCHMARK(BM_NavMeshBuildCached)->Unit(benchmark::kMillisecond);

/// From the disk cache: the first load of a new run of the game.
void BM_NavMeshBuildFromDisk(benchmark::State& state) {
    auto engine = Sandbox();
    Navigation& nav = engine->Require<Navigation>();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "unhooked-nav-bench";
    std::filesystem::remove_all(dir);
    nav.SetCacheFolder(dir);
    nav.ClearMemoryCache();
    nav.Invalidate();
    nav.mesh(); // writes the file
    for (auto _ : state) {
        nav.ClearMemoryCache();
        nav.Invalidate();
        benchmark::DoNotOptimize(nav.mesh());
    }
    state.counters["diskHits"] = nav.stats().diskHits;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavMeshBuildFromDisk)->Unit(benchmark::kMillisecond);

/// One path from the west of room A, round the pillar, through the door,
/// up the ramp onto the platform in room C.
void BM_NavPathQuery(benchmark::State& state) {
    auto engine = Sandbox();
    NavMesh* mesh = engine->Require<Navigation>().mesh();
    const Vec3 from(-8, 0, 4), to(-7.5f, 1.0f, 14.5f);
    std::size_t corners = 0;
    for (auto _ : state) {
        NavPath p = mesh->FindPath(from, to);
        corners = p.corners.size();
        benchmark::DoNotOptimize(p);
    }
    state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_NavPathQuery)->Unit(benchmark::kMicrosecond);

} // namespace
