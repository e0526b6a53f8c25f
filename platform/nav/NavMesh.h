#pragma once
// A built navigation mesh and the queries on it: the nearest walkable point,
// a path between two points, and a straight-line walk along the surface.
//
// It wraps a tiled Detour mesh; paths and walks cross from tile to tile. The
// query object keeps a search-node pool (sized with the mesh), so the queries
// are not const; everything runs on the main thread.

#include "platform/math/Math.h"
#include "platform/nav/NavMeshBuilder.h"

#include <memory>
#include <optional>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace platform {

/// A point on the mesh and the polygon it lies on.
struct NavPoint {
    Vec3 position{0.0f};
    unsigned int polygon = 0;
};

/// A path as the straight-line corners an agent walks through, from the
/// start to the end (both included). `partial` when the destination could
/// not be reached and the path ends at the reachable point nearest to it.
struct NavPath {
    std::vector<Vec3> corners;
    bool partial = false;
    /// The length along the corners.
    float Length() const;
};

/// Where a straight walk along the mesh surface stopped.
struct NavRayHit {
    bool hit = false; ///< true: a mesh edge was reached before the end
    Vec3 position{0.0f};
    Vec3 normal{0.0f}; ///< of the edge that was hit
    float distance = 0.0f;
};

class NavMesh {
public:
    /// Builds the Detour mesh from packed tiles (see BuildNavMesh). Throws
    /// std::runtime_error when the grid or a tile is not valid.
    explicit NavMesh(const NavMeshData& data);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// The nearest walkable point within `maxDistance` (horizontally and
    /// vertically) of `position`, if any.
    std::optional<NavPoint> SamplePosition(Vec3 position, float maxDistance) const;

    /// A path from `from` to `to`; both are first moved to the nearest
    /// walkable point (within the search box below). Empty when either has
    /// no walkable point near it.
    NavPath FindPath(Vec3 from, Vec3 to) const;

    /// Walks straight from `from` towards `to` over the surface.
    NavRayHit Raycast(Vec3 from, Vec3 to) const;

    /// The search box around points handed to FindPath and used by the
    /// agents (half extents, world units).
    static constexpr Vec3 kSearchExtents{2.0f, 4.0f, 2.0f};

    int polygonCount() const;
    int tileCount() const;
    /// The mesh's own memory: its packed tiles and Detour's table of them.
    std::size_t bytes() const { return bytes_; }

    // For the agents' path corridors.
    dtNavMesh& detourMesh() const { return *mesh_; }
    dtNavMeshQuery& detourQuery() const { return *query_; }
    const dtQueryFilter& filter() const { return *filter_; }

private:
    void Init(const NavMeshData& data);

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    std::size_t bytes_ = 0;
};

} // namespace platform
