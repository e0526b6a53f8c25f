#include "platform/nav/Navigation.h"

#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSettings.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/system/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace platform {

namespace {

constexpr std::size_t kMaxCachedMeshes = 8;
constexpr char kDiskMagic[8] = {'U', 'H', 'N', 'A', 'V', 'M', '0', '2'};

// A cached mesh on disk: the magic, the grid (origin x y z and tile width as
// floats, tile and polygon numbers and the count of tiles as 32-bit ints),
// then each tile as its byte count (32-bit) and its bytes.
struct DiskGrid {
    float origin[3];
    float tileWidth;
    std::int32_t maxTiles;
    std::int32_t maxPolygons;
    std::int32_t tileCount;
};

std::vector<char> ToBytes(const NavMeshData& mesh) {
    std::vector<char> out(kDiskMagic, kDiskMagic + sizeof(kDiskMagic));
    auto put = [&out](const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        out.insert(out.end(), c, c + n);
    };
    DiskGrid grid{{mesh.origin.x, mesh.origin.y, mesh.origin.z}, mesh.tileWidth, mesh.maxTiles,
                  mesh.maxPolygons, static_cast<std::int32_t>(mesh.tiles.size())};
    put(&grid, sizeof(grid));
    for (const auto& tile : mesh.tiles) {
        auto size = static_cast<std::int32_t>(tile.size());
        put(&size, sizeof(size));
        put(tile.data(), tile.size());
    }
    return out;
}

/// The mesh in a cache file's bytes; nothing when they are cut short or
/// their counts do not add up.
std::optional<NavMeshData> FromBytes(const std::vector<char>& bytes) {
    std::size_t at = 0;
    auto take = [&](void* p, std::size_t n) {
        if (bytes.size() - at < n) {
            return false;
        }
        std::memcpy(p, bytes.data() + at, n);
        at += n;
        return true;
    };
    char magic[sizeof(kDiskMagic)];
    DiskGrid grid;
    if (!take(magic, sizeof(magic)) || !std::equal(kDiskMagic, kDiskMagic + sizeof(kDiskMagic), magic) ||
        !take(&grid, sizeof(grid)) || grid.tileCount < 0 || grid.tileCount > kMaxTiles) {
        return std::nullopt;
    }
    NavMeshData mesh;
    mesh.origin = Vec3(grid.origin[0], grid.origin[1], grid.origin[2]);
    mesh.tileWidth = grid.tileWidth;
    mesh.maxTiles = grid.maxTiles;
    mesh.maxPolygons = grid.maxPolygons;
    for (int i = 0; i < grid.tileCount; ++i) {
        std::int32_t size = 0;
        if (!take(&size, sizeof(size)) || size <= 0 || bytes.size() - at < static_cast<std::size_t>(size)) {
            return std::nullopt;
        }
        mesh.tiles.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at) + size);
        at += static_cast<std::size_t>(size);
    }
    if (at != bytes.size()) {
        return std::nullopt;
    }
    return mesh;
}

std::string KeyName(std::uint64_t key) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(key));
    return buf;
}

/// Height where a vertical line through (x, z) crosses triangle abc, if it does.
std::optional<float> CrossHeight(const float* a, const float* b, const float* c, float x, float z) {
    float d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
    if (std::abs(d) < 1e-9f) {
        return std::nullopt; // vertical (a wall) or degenerate
    }
    float u = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d;
    float v = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d;
    float w = 1.0f - u - v;
    constexpr float kEdge = -1e-4f;
    if (u < kEdge || v < kEdge || w < kEdge) {
        return std::nullopt;
    }
    return u * a[1] + v * b[1] + w * c[1];
}

} // namespace

Navigation::Navigation(Engine& engine) : engine_(engine), source_(GatherStaticColliders) {}

Navigation::~Navigation() {
    for (NavAgent* a : agents_) {
        a->MeshGone();
    }
}

void Navigation::SetGeometrySource(GeometrySource source) {
    source_ = source ? std::move(source) : GeometrySource(GatherStaticColliders);
    Invalidate();
}

void Navigation::Invalidate() {
    for (NavAgent* a : agents_) {
        a->MeshGone();
    }
    mesh_.reset();
    dirty_ = true;
}

void Navigation::ClearMemoryCache() {
    cache_.clear();
    cacheOrder_.clear();
}

NavMesh* Navigation::mesh() {
    if (dirty_) {
        dirty_ = false;
        Build();
    }
    return mesh_.get();
}

NavBuildSettings Navigation::settings() {
    mesh();
    return settings_;
}

std::string Navigation::SettingsPlace(const NavMeshSettings* s) const {
    // The settings to change are the scene's: name its file and the object
    // that carries them.
    return engine_.sceneFile() + ": " +
           (s ? "object \"" + s->object().path() + "\": component \"NavMeshSettings\": "
              : std::string("no NavMeshSettings in the scene (the defaults are in use): "));
}

void Navigation::Build() {
    badContent_.clear();
    if (auto* physics = engine_.Service<PhysicsWorld>()) {
        layoutSeen_ = physics->staticColliderChanges();
    }
    // A mesh built while the scene is still being set up (the first agent is
    // enabled during the load) may miss what the first frame moves into
    // place, such as boxes that start closed: look once more after it.
    recheck_ = true;
    const NavMeshSettings* s = engine_.FindComponent<NavMeshSettings>();
    settings_ = s ? s->settings() : NavBuildSettings{};
    geometry_ = NavGeometry{};
    source_(engine_, s, geometry_);
    key_ = NavBuildKey(geometry_, settings_);
    mesh_.reset();
    if (auto it = cache_.find(key_); it != cache_.end()) {
        ++stats_.memoryHits;
        mesh_ = it->second;
        return;
    }
    if ((mesh_ = FromDisk(key_))) {
        ++stats_.diskHits;
    } else {
        NavBuildResult r = BuildNavMesh(geometry_, settings_);
        if (!r.error.empty()) {
            ++stats_.failures;
            if (r.badContent) {
                badContent_ = SettingsPlace(s) + "no navigation mesh: " + r.error;
            }
            Log::Warning("navigation: " + SettingsPlace(s) + "no navigation mesh: " + r.error);
            return;
        }
        ++stats_.builds;
        mesh_ = std::make_shared<NavMesh>(r.mesh);
        ToDisk(key_, r.mesh);
    }
    if (cacheOrder_.size() == kMaxCachedMeshes) {
        cache_.erase(cacheOrder_.front());
        cacheOrder_.erase(cacheOrder_.begin());
    }
    cache_[key_] = mesh_;
    cacheOrder_.push_back(key_);
}

std::shared_ptr<NavMesh> Navigation::FromDisk(std::uint64_t key) {
    if (cacheFolder_.empty()) {
        return nullptr;
    }
    std::filesystem::path file = cacheFolder_ / ("navmesh-" + KeyName(key) + ".bin");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<NavMeshData> data = FromBytes(bytes);
    if (!data) {
        Log::Warning("navigation: " + file.string() + ": not a cached navigation mesh; building again");
        return nullptr;
    }
    try {
        return std::make_shared<NavMesh>(*data);
    } catch (const std::exception& e) {
        Log::Warning("navigation: " + file.string() + ": " + e.what() + "; building again");
        return nullptr;
    }
}

void Navigation::ToDisk(std::uint64_t key, const NavMeshData& mesh) {
    if (cacheFolder_.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(cacheFolder_, ec);
    std::filesystem::path file = cacheFolder_ / ("navmesh-" + KeyName(key) + ".bin");
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::vector<char> bytes = ToBytes(mesh);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            Log::Warning("navigation: could not write " + temp.string());
            return;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        Log::Warning("navigation: could not write " + file.string() + ": " + ec.message());
    }
}

std::optional<Vec3> Navigation::SamplePosition(Vec3 position, float maxDistance) {
    NavMesh* m = mesh();
    if (!m) {
        return std::nullopt;
    }
    auto p = m->SamplePosition(position, maxDistance);
    return p ? std::optional<Vec3>(p->position) : std::nullopt;
}

NavPath Navigation::CalculatePath(Vec3 from, Vec3 to) {
    NavMesh* m = mesh();
    return m ? m->FindPath(from, to) : NavPath{};
}

NavRayHit Navigation::Raycast(Vec3 from, Vec3 to) {
    NavMesh* m = mesh();
    return m ? m->Raycast(from, to) : NavRayHit{};
}

float Navigation::GroundHeight(Vec3 meshPoint) {
    // The real surface is within a climb of the mesh: above it on stairs
    // (the mesh runs under the step edges) and a voxel below it elsewhere.
    mesh();
    const float above = settings_.agentMaxClimb + settings_.cellHeight;
    const float below = settings_.agentMaxClimb + 2.0f * settings_.cellHeight;
    float best = -std::numeric_limits<float>::infinity();
    const float* v = geometry_.vertices.data();
    const auto& t = geometry_.triangles;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const float* a = v + 3 * t[i];
        const float* b = v + 3 * t[i + 1];
        const float* c = v + 3 * t[i + 2];
        float top = std::max({a[1], b[1], c[1]});
        float bottom = std::min({a[1], b[1], c[1]});
        if (bottom > meshPoint.y + above || top < meshPoint.y - below || top <= best) {
            continue;
        }
        if (auto h = CrossHeight(a, b, c, meshPoint.x, meshPoint.z)) {
            if (*h <= meshPoint.y + above && *h >= meshPoint.y - below && *h > best) {
                best = *h;
            }
        }
    }
    return std::isfinite(best) ? best : meshPoint.y;
}

void Navigation::Register(NavAgent& agent) {
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) {
        agents_.push_back(&agent);
    }
}

void Navigation::Unregister(NavAgent& agent) {
    std::erase(agents_, &agent);
}

void Navigation::MoveAgents(float dt) {
    KeepUpWithLayout();
    // An agent's step calls no game code, so the list cannot change under us.
    for (NavAgent* a : agents_) {
        a->Step(dt);
    }
}

void Navigation::KeepUpWithLayout() {
    if (dirty_ || !mesh_) {
        return;
    }
    auto* physics = engine_.Service<PhysicsWorld>();
    if (!physics || (!recheck_ && physics->staticColliderChanges() == layoutSeen_)) {
        return;
    }
    recheck_ = false;
    layoutSeen_ = physics->staticColliderChanges();
    NavGeometry now;
    source_(engine_, engine_.FindComponent<NavMeshSettings>(), now);
    if (NavBuildKey(now, settings_) != key_) {
        // The agents drop the old mesh; their next step builds the new one
        // (or takes it from the cache) and plans their paths again on it.
        Invalidate();
    }
}

void Navigation::onSceneUnloading() {
    Invalidate();
}

void Navigation::onSceneBuilt() {
    Invalidate();
}

void Navigation::onSceneStarted() {
    // A level its mesh cannot be built for is as broken as any other bad
    // value in its file, and is refused at its load, not when the enemy first
    // needs a way. Usually an agent has asked for the mesh while the scene was
    // set up; otherwise only the limits are checked, and the build waits for
    // its first use as before.
    if (!dirty_) {
        if (!badContent_.empty()) {
            throw ContentError(badContent_);
        }
        return;
    }
    const NavMeshSettings* s = engine_.FindComponent<NavMeshSettings>();
    NavGeometry geometry;
    source_(engine_, s, geometry);
    std::string error = CheckNavMeshLimits(geometry, s ? s->settings() : NavBuildSettings{});
    if (!error.empty()) {
        throw ContentError(SettingsPlace(s) + "no navigation mesh: " + error);
    }
}

void GatherStaticColliders(Engine& engine, const NavMeshSettings* settings, NavGeometry& out) {
    LayerMask layers = settings ? settings->walkableLayers : LayerMask::All();
    const NavBuildSettings build = settings ? settings->settings() : NavBuildSettings{};
    // Loose little things on the ground (a dug-out piece of dirt, a bolt):
    // an agent steps over them, and leaving them out spares a rebuild each
    // time one is dropped.
    auto pebble = [&build](const Collider& c) {
        Vec3 size = c.bounds().size();
        return size.x < build.agentRadius && size.z < build.agentRadius && size.y < build.agentMaxClimb;
    };
    for (SceneObject* o : engine.AllObjects()) {
        if (!o->activeInHierarchy() || !layers.Contains(o->layer()) || o->GetComponentInParent<Rigidbody>()) {
            continue;
        }
        Mat4 toWorld = o->transform().localToWorld();
        for (Collider* c : o->GetComponents<Collider>()) {
            if (!c->enabled() || c->isTrigger() || c->isQueryOnly() || pebble(*c)) {
                continue;
            }
            if (auto* box = dynamic_cast<BoxCollider*>(c)) {
                out.AddBox(toWorld, box->center(), box->size());
            } else if (auto* m = dynamic_cast<MeshCollider*>(c)) {
                out.AddMesh(toWorld, m->vertices(), m->indices());
            }
        }
    }
}

} // namespace platform
