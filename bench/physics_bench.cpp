// The physics layer in the sandbox: our ray query against Bullet's own
// rayTest over the same world and the same rays (their ratio is the cost of
// the layer: the layer-mask and trigger filter, the start-inside rule and
// the hit object), one sphere cast, and one move of the character mover.

#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace platform;

namespace {

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

std::unique_ptr<Engine> Sandbox() {
    Log::SetPrintLevel(LogLevel::Error);
    auto engine = std::make_unique<Engine>();
    engine->LoadSceneNow("Sandbox");
    for (int i = 0; i < 10; ++i) {
        engine->RunFrame(0.02f);
    }
    return engine;
}

/// Rays across the rooms at head height and down at the floor, a fixed fan.
std::vector<Ray> Rays(Engine& engine) {
    std::vector<Ray> rays;
    for (int i = 0; i < 64; ++i) {
        float a = static_cast<float>(i) * 0.39f;
        Vec3 origin(-8.0f + static_cast<float>(i % 8) * 2.2f, 1.6f, 1.0f + static_cast<float>(i / 8) * 1.8f);
        Vec3 dir(std::cos(a), (i % 3 == 0) ? -0.6f : 0.05f, std::sin(a));
        rays.push_back({origin, glm::normalize(dir)});
    }
    (void)engine;
    return rays;
}

constexpr float kLength = 30.0f;

int OurRays(PhysicsWorld& world, const std::vector<Ray>& rays) {
    int hits = 0;
    for (const Ray& r : rays) {
        auto hit = world.Raycast(r.origin, r.direction, kLength);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    return hits;
}

int BulletRays(btDiscreteDynamicsWorld& bullet, const std::vector<Ray>& rays) {
    int hits = 0;
    for (const Ray& r : rays) {
        btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        Vec3 e = r.origin + r.direction * kLength;
        btVector3 to(e.x, e.y, e.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        bullet.rayTest(from, to, cb);
        hits += cb.hasHit() ? 1 : 0;
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    return hits;
}

void BM_RaycastOurs(benchmark::State& state) {
    auto engine = Sandbox();
    PhysicsWorld& world = engine->Require<PhysicsWorld>();
    auto rays = Rays(*engine);
    for (auto _ : state) {
        benchmark::DoNotOptimize(OurRays(world, rays));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_RaycastOurs);

void BM_RaycastBullet(benchmark::State& state) {
    auto engine = Sandbox();
    btDiscreteDynamicsWorld& bullet = engine->Require<PhysicsWorld>().bullet();
    auto rays = Rays(*engine);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BulletRays(bullet, rays));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_RaycastBullet);

/// Both, interleaved in each iteration, so that the ratio is measured under
/// the same conditions; "ratio" is our time over Bullet's.
void BM_RaycastRatio(benchmark::State& state) {
    auto engine = Sandbox();
    PhysicsWorld& world = engine->Require<PhysicsWorld>();
    btDiscreteDynamicsWorld& bullet = world.bullet();
    auto rays = Rays(*engine);
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration raw{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(OurRays(world, rays));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(BulletRays(bullet, rays));
        auto t2 = Clock::now();
        ours += t1 - t0;
        raw += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(raw.count());
    state.counters["hits"] = OurRays(world, rays);
}
BENCHMARK(BM_RaycastRatio);

// The player's ground probe as the game casts it: from the middle of his
// own capsule (a character mover), down half its height.
struct GroundProbe {
    std::unique_ptr<Engine> engine = Sandbox();
    SceneObject* player = nullptr;
    Vec3 origin{1.5f, 1.0f, 5.0f};

    GroundProbe() {
        player = &engine->CreateObject("BenchPlayer");
        player->transform().SetPosition(origin);
        player->AddComponent<CharacterMover>().SetHeight(1.8f);
        engine->RunFrame(0.02f);
    }
    std::optional<RaycastHit> Cast(const SceneObject* caster) {
        return engine->Require<PhysicsWorld>().SphereCast(origin, 0.5f, Vec3(0, -1, 0), 0.9f, LayerMask::All(),
                                                          QueryTriggers::Ignore, caster);
    }
};

void BM_SphereCastGroundProbe(benchmark::State& state) {
    GroundProbe probe;
    for (auto _ : state) {
        benchmark::DoNotOptimize(probe.Cast(probe.player));
    }
    state.counters["hit"] = probe.Cast(probe.player) ? 1 : 0;
}
BENCHMARK(BM_SphereCastGroundProbe);

/// The same probe without leaving the caster out: Bullet solves the sweep
/// against the capsule it starts in, and the hit is thrown away after.
void BM_SphereCastGroundProbeInsideCaster(benchmark::State& state) {
    GroundProbe probe;
    for (auto _ : state) {
        benchmark::DoNotOptimize(probe.Cast(nullptr));
    }
    state.counters["hit"] = probe.Cast(nullptr) ? 1 : 0;
}
BENCHMARK(BM_SphereCastGroundProbeInsideCaster);

void BM_SphereCastGroundProbeBullet(benchmark::State& state) {
    auto engine = Sandbox();
    btDiscreteDynamicsWorld& bullet = engine->Require<PhysicsWorld>().bullet();
    btSphereShape sphere(0.5f);
    btTransform from(btQuaternion::getIdentity(), btVector3(1.5f, 1.0f, 5.0f));
    btTransform to(btQuaternion::getIdentity(), btVector3(1.5f, 0.1f, 5.0f));
    for (auto _ : state) {
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        bullet.convexSweepTest(&sphere, from, to, cb, 0);
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
}
BENCHMARK(BM_SphereCastGroundProbeBullet);

/// One move of the player's mover on the sandbox floor: depenetration,
/// up, side and down passes; it walks back and forth to stay in place.
void BM_MoverMove(benchmark::State& state) {
    auto engine = Sandbox();
    SceneObject& player = engine->CreateObject("BenchPlayer");
    player.transform().SetPosition(Vec3(1.5f, 1.05f, 5.0f));
    auto& mover = player.AddComponent<CharacterMover>();
    mover.SetHeight(1.8f);
    engine->RunFrame(0.02f);
    mover.Move(Vec3(0, -0.2f, 0));
    float side = 0.06f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mover.Move(Vec3(side, -0.2f, 0.0f)));
        side = -side;
    }
    state.counters["grounded"] = mover.isGrounded() ? 1 : 0;
}
BENCHMARK(BM_MoverMove);

} // namespace
