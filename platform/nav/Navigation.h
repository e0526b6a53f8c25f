#pragma once
// The navigation service: the running scene's navigation mesh, the queries
// on it, and the per-frame step of the navigation agents.
//
// The mesh is built from the scene's static walkable geometry the first time
// something needs it after a load (the first agent that is enabled, or the
// first query), so it sees the world as the scene's creation hooks left it.
// A scene whose settings or size the mesh cannot be built for is refused at
// its load, as a broken file is.
// Building takes tens of milliseconds; a restart reloads the same scene, so
// every build is kept under a key made of its input triangles and settings,
// and a load whose key is known reuses the mesh instead of building it.
// Given a cache folder, the packed meshes are also written there and read
// back by the next run of the game.
//
// Reached with engine.Require<Navigation>().

#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/scene/Engine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class NavAgent;
class NavMeshSettings;

/// Counts of how meshes were obtained, for tests and the benchmark.
struct NavBuildStats {
    int builds = 0;     ///< Recast ran
    int memoryHits = 0; ///< an identical input was built earlier in this run
    int diskHits = 0;   ///< read back from the cache folder
    int failures = 0;   ///< nothing walkable, or Recast failed (logged)
};

class Navigation final : public EngineSystem {
public:
    /// Fills `out` with the scene's walkable triangles in world space.
    using GeometrySource = std::function<void(Engine&, const NavMeshSettings*, NavGeometry& out)>;

    explicit Navigation(Engine& engine);
    ~Navigation() override;
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    /// The running scene's mesh, built or taken from the cache on first use
    /// after a load. Null when the scene has nothing walkable.
    NavMesh* mesh();
    /// The settings the mesh was (or will be) built with.
    NavBuildSettings settings();
    /// The key of the current mesh's input (0 before the first build).
    std::uint64_t meshKey() const { return key_; }
    /// Forgets the current mesh; the next use gathers the scene again (a
    /// mesh with the same input still comes from the cache).
    void Invalidate();
    /// Empties the in-memory cache (the disk cache is left alone).
    void ClearMemoryCache();
    const NavBuildStats& stats() const { return stats_; }

    /// Where packed meshes are kept between runs (empty: memory only).
    void SetCacheFolder(std::filesystem::path folder) { cacheFolder_ = std::move(folder); }
    /// Replaces how the scene's walkable geometry is gathered (the default
    /// reads the static colliders, see GatherStaticColliders).
    void SetGeometrySource(GeometrySource source);

    // --- Queries (all in world space). -----------------------------------
    /// The nearest walkable point within `maxDistance` of `position`.
    std::optional<Vec3> SamplePosition(Vec3 position, float maxDistance);
    /// The corners of a path between two points (empty when there is none).
    NavPath CalculatePath(Vec3 from, Vec3 to);
    /// A straight walk over the surface from `from` towards `to`.
    NavRayHit Raycast(Vec3 from, Vec3 to);
    /// The height of the scene's walkable geometry under a point of the mesh.
    /// The mesh itself is only accurate to a voxel and runs over stairs as a
    /// ramp; objects an agent places stand on the real surface instead.
    float GroundHeight(Vec3 meshPoint);

    // --- Agents. ---------------------------------------------------------
    void Register(NavAgent& agent);
    void Unregister(NavAgent& agent);

    /// The frame's navigation phase: agents steer and move after the
    /// frame's behaviours, routines and animators have set their destinations.
    void MoveAgents(float dt);

    // EngineSystem
    void onSceneUnloading() override;
    void onSceneBuilt() override;
    /// Refuses a scene whose mesh could not be built for a reason of its own
    /// content (a setting out of range, a level too large for the mesh):
    /// throws ContentError naming the scene file, the settings' object and
    /// the setting to change.
    void onSceneStarted() override;

private:
    void Build();
    /// "FILE: object \"PATH\": component \"NavMeshSettings\": ", where a
    /// message about the scene's navigation settings points.
    std::string SettingsPlace(const NavMeshSettings* s) const;
    /// A static collider came or went since the mesh was built (a dug wall,
    /// a sawn door): the scene is gathered again and, when its walkable
    /// geometry really changed, the mesh is rebuilt before the agents step.
    void KeepUpWithLayout();
    std::shared_ptr<NavMesh> FromDisk(std::uint64_t key);
    void ToDisk(std::uint64_t key, const NavMeshData& mesh);

    Engine& engine_;
    GeometrySource source_;
    std::filesystem::path cacheFolder_;
    bool dirty_ = true;
    std::shared_ptr<NavMesh> mesh_;
    NavGeometry geometry_;
    NavBuildSettings settings_;
    std::uint64_t key_ = 0;
    /// Why the last build failed, with its place, when the content is to
    /// blame; else empty.
    std::string badContent_;
    /// The physics world's count of static collider changes the mesh has seen.
    std::uint64_t layoutSeen_ = 0;
    /// Gather once more at the next step although no collider came or went.
    bool recheck_ = false;
    /// Meshes built earlier in this run, by input key (a restart, a scene
    /// visited again). Bounded: the oldest goes first.
    std::map<std::uint64_t, std::shared_ptr<NavMesh>> cache_;
    std::vector<std::uint64_t> cacheOrder_;
    NavBuildStats stats_;
    std::vector<NavAgent*> agents_;
};

/// The default geometry source: every enabled, non-trigger box and mesh
/// collider on an active object with no rigid body on it or above it, whose
/// layer is in the settings' walkable layers. Moving bodies (doors, crates,
/// the ball) are left out: the mesh is for what never moves; so are little
/// things lower than a step and narrower than an agent, which it steps over.
void GatherStaticColliders(Engine& engine, const NavMeshSettings* settings, NavGeometry& out);

} // namespace platform
