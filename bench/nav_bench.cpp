// The navigation mesh of the sandbox: a cold build (gather, Recast, Detour)
// against what a restart costs with the cache (gather, key, lookup), and one
// path query across the level; the cold build of the game's level, and of
// large floors built tile by tile, with the mesh's bytes and the build's peak;
// GameScene's load and the check of the mesh's limits a load makes.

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

std::unique_ptr<Engine> Scene(const char* name) {
    Log::SetPrintLevel(LogLevel::Error);
    auto engine = std::make_unique<Engine>();
    engine->LoadSceneNow(name);
    return engine;
}

std::unique_ptr<Engine> Sandbox() { return Scene("Sandbox"); }

void MeshCounters(benchmark::State& state, const NavMesh* mesh) {
    state.counters["polygons"] = mesh ? mesh->polygonCount() : 0;
    state.counters["tiles"] = mesh ? mesh->tileCount() : 0;
    state.counters["meshKB"] = mesh ? static_cast<double>(mesh->bytes()) / 1024.0 : 0;
}

/// Cold: the scene's geometry gathered and built into a mesh, no cache.
void BuildCold(benchmark::State& state, const char* scene) {
    auto engine = Scene(scene);
    Navigation& nav = engine->Require<Navigation>();
    for (auto _ : state) {
        nav.ClearMemoryCache();
        nav.Invalidate();
        benchmark::DoNotOptimize(nav.mesh());
    }
    MeshCounters(state, nav.mesh());
}

void BM_NavMeshBuildCold(benchmark::State& state) { BuildCold(state, "Sandbox"); }
BENCHMARK(BM_NavMeshBuildCold)->Unit(benchmark::kMillisecond);

/// The game's level, cold.
void BM_NavMeshBuildGameScene(benchmark::State& state) { BuildCold(state, "GameScene"); }
BENCHMARK(BM_NavMeshBuildGameScene)->Unit(benchmark::kMillisecond);

/// GameScene's whole load (objects, creation hooks, the navigation mesh and
/// its check), the mesh built anew each time, as at a launch without a
/// cache folder. `builds` per load stays 1: the enemy asks for the mesh while
/// the scene is set up, and the load's check reads that build's outcome.
void BM_GameSceneLoad(benchmark::State& state) {
    auto engine = Scene("GameScene");
    Navigation& nav = engine->Require<Navigation>();
    const int before = nav.stats().builds;
    for (auto _ : state) {
        nav.ClearMemoryCache();
        engine->LoadSceneNow("GameScene");
    }
    state.counters["buildsPerLoad"] = static_cast<double>(nav.stats().builds - before) /
                                      static_cast<double>(state.iterations());
}
BENCHMARK(BM_GameSceneLoad)->Unit(benchmark::kMillisecond);

/// What the load's check costs in a scene where nothing has asked for the
/// mesh yet: GameScene's static colliders gathered and held to the mesh's
/// limits, without building.
void BM_NavMeshLimitsGameScene(benchmark::State& state) {
    auto engine = Scene("GameScene");
    const NavMeshSettings* settings = engine->FindComponent<NavMeshSettings>();
    for (auto _ : state) {
        NavGeometry g;
        GatherStaticColliders(*engine, settings, g);
        benchmark::DoNotOptimize(CheckNavMeshLimits(g, settings->settings()));
    }
}
BENCHMARK(BM_NavMeshLimitsGameScene)->Unit(benchmark::kMillisecond);

/// A square floor of the first argument's units a side with three long walls
/// across it, at the game's agent and tile settings and a cell size of the
/// second argument's hundredths: Recast and Detour only, no scene.
void BM_NavMeshBuildLargeFloor(benchmark::State& state) {
    const auto side = static_cast<float>(state.range(0));
    NavBuildSettings settings;
    settings.cellSize = static_cast<float>(state.range(1)) / 100.0f;
    const Mat4 identity(1.0f);
    NavGeometry g;
    g.AddBox(identity, Vec3(0, -0.1f, 0), Vec3(side, 0.2f, side));
    for (int i = -1; i <= 1; ++i) {
        const float shift = i == 0 ? side * 0.1f : -side * 0.1f;
        g.AddBox(identity, Vec3(shift, 1, static_cast<float>(i) * side / 4), Vec3(side * 0.8f, 2, 1));
    }
    NavBuildResult r;
    for (auto _ : state) {
        r = BuildNavMesh(g, settings);
        benchmark::DoNotOptimize(r.mesh.tiles.data());
    }
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    NavMesh mesh(r.mesh);
    MeshCounters(state, &mesh);
    state.counters["peakBuildKB"] = static_cast<double>(r.peakBuildBytes) / 1024.0;
}
BENCHMARK(BM_NavMeshBuildLargeFloor)
    ->Args({200, 10})
    ->Args({800, 10})
    ->Args({2000, 50})
    ->Args({2000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
