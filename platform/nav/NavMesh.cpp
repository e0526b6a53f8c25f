/*
 * Turns packed tiles into a live Detour mesh and answers nearest-point, path and straight-walk
 * queries on it. The constructor lays out the tile grid, adds the tiles, then sizes and attaches
 * the query object. Queries first snap their input to a polygon and give up with an empty or
 * default result when there is none. They are const, yet share the one query object and its search
 * memory, so calls on the same mesh must not overlap.
 */
#include "platform/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {
/// Search nodes of the path finder: up to four a polygon (a polygon on a
/// tile's edge is entered from each side apart), at least this many...
constexpr int kMinSearchNodes = 4096;
/// ...and at most what Detour's node pool can number.
constexpr int kMaxSearchNodes = 65535;
/// Polygons along one path: enough to cross a large floor of tiles.
constexpr int kMaxPathPolys = 4096;
constexpr int kMaxPathCorners = 256;
} // namespace

// Zero or one corner gives 0, as the loop starts at the second. Corners (0,0,0), (3,0,0), (3,0,4)
// give 3 + 4 = 7.
float NavPath::Length() const {
    float sum = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        sum += glm::length(corners[i] - corners[i - 1]);
    }
    return sum;
}

NavMesh::NavMesh(const NavMeshData& data)
    : mesh_(dtAllocNavMesh()), query_(dtAllocNavMeshQuery()), filter_(std::make_unique<dtQueryFilter>()) {
    try {
        Init(data);
    } catch (...) {
        // The destructor does not run when a constructor throws, so both objects are freed here.
        // Tiles already added go with the mesh.
        dtFreeNavMeshQuery(query_);
        dtFreeNavMesh(mesh_);
        throw;
    }
}

void NavMesh::Init(const NavMeshData& data) {
    if (!mesh_ || !query_ || data.tiles.empty()) {
        throw std::runtime_error("navigation mesh: no tile data");
    }
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    params.orig[0] = data.origin.x;
    params.orig[1] = data.origin.y;
    params.orig[2] = data.origin.z;
    params.tileWidth = params.tileHeight = data.tileWidth;
    params.maxTiles = data.maxTiles;
    params.maxPolys = data.maxPolygons;
    // Written as a negated comparison so that a NaN width is refused too. Every tile needs a slot:
    // 5 tiles pass with maxTiles 8 but not with 4.
    if (!(data.tileWidth > 0.0f) || data.maxTiles < static_cast<int>(data.tiles.size()) ||
        dtStatusFailed(mesh_->init(&params))) {
        throw std::runtime_error("navigation mesh: the tile grid is not valid");
    }
    int polygons = 0;
    for (const std::vector<unsigned char>& tile : data.tiles) {
        // Detour takes ownership of a block it allocated itself.
        const int size = static_cast<int>(tile.size());
        auto* block = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        std::memcpy(block, tile.data(), tile.size());
        const auto* header = reinterpret_cast<const dtMeshHeader*>(block);
        // The size test must come first, since the later ones rely on a whole header. Detour owns
        // the block once addTile succeeds; until then it is freed here.
        if (size < static_cast<int>(sizeof(dtMeshHeader)) || header->polyCount > data.maxPolygons ||
            dtStatusFailed(mesh_->addTile(block, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(block);
            throw std::runtime_error("navigation mesh: a tile is not valid");
        }
        polygons += header->polyCount;
    }
    // Enough search nodes for a path across the whole mesh, within what a
    // node pool can number.
    const int nodes = std::clamp(4 * polygons, kMinSearchNodes, kMaxSearchNodes);
    // The pool size needs the polygon total, hence after the loop: 500 polygons ask for 2000 nodes
    // and get 4096, 5000 get 20000, and 20000 are cut to 65535.
    if (dtStatusFailed(query_->init(mesh_, nodes))) {
        throw std::runtime_error("navigation mesh: the query could not be set up");
    }
    // The last term is Detour's tile lookup table: maxTiles 8 gives 2 pointers, and maxTiles 1
    // gives 0, which bit_ceil raises to 1. The query's node pool is not counted.
    bytes_ = data.TileBytes() + static_cast<std::size_t>(mesh_->getMaxTiles()) * sizeof(dtMeshTile) +
             std::bit_ceil(static_cast<std::size_t>(data.maxTiles / 4)) * sizeof(dtMeshTile*);
}

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

int NavMesh::polygonCount() const {
    const dtNavMesh& m = *mesh_;
    int sum = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* tile = m.getTile(i);
        // A slot without a header holds no tile; the grid may have more slots than tiles.
        sum += tile && tile->header ? tile->header->polyCount : 0;
    }
    return sum;
}

int NavMesh::tileCount() const {
    const dtNavMesh& m = *mesh_;
    int count = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* tile = m.getTile(i);
        count += tile && tile->header ? 1 : 0;
    }
    return count;
}

std::optional<NavPoint> NavMesh::SamplePosition(Vec3 position, float maxDistance) const {
    if (!(maxDistance > 0.0f)) {
        return std::nullopt;
    }
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    NavPoint p;
    float nearest[3];
    dtStatus s = query_->findNearestPoly(&position.x, extents, filter_.get(), &p.polygon, nearest);
    // Finding no polygon is not a failure to Detour, so the zero reference is tested as well.
    if (dtStatusFailed(s) || p.polygon == 0) {
        return std::nullopt;
    }
    p.position = Vec3(nearest[0], nearest[1], nearest[2]);
    // The search covers a box, whose corners lie beyond maxDistance: with maxDistance 1, a point
    // 0.8 off on each axis is about 1.39 away and is refused.
    if (glm::length(p.position - position) > maxDistance) {
        return std::nullopt;
    }
    return p;
}

NavPath NavMesh::FindPath(Vec3 from, Vec3 to) const {
    NavPath out;
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    query_->findNearestPoly(&from.x, &kSearchExtents.x, filter_.get(), &startRef, start);
    query_->findNearestPoly(&to.x, &kSearchExtents.x, filter_.get(), &endRef, end);
    // The references start at 0, so a failed search and an empty one both end here, before start
    // or end is read.
    if (!startRef || !endRef) {
        return out;
    }
    dtPolyRef polys[kMaxPathPolys];
    int polyCount = 0;
    dtStatus s =
        query_->findPath(startRef, endRef, start, end, filter_.get(), polys, &polyCount, kMaxPathPolys);
    if (dtStatusFailed(s) || polyCount == 0) {
        return out;
    }
    // A partial path ends in the polygon nearest to the destination: aim at
    // the point of that polygon nearest to it.
    out.partial = dtStatusDetail(s, DT_PARTIAL_RESULT) || polys[polyCount - 1] != endRef;
    // Comparing the last polygon with endRef also catches a route cut short by the full buffer.
    // The end point is overwritten in place, so the corners below lead to the reachable spot.
    if (out.partial) {
        query_->closestPointOnPoly(polys[polyCount - 1], end, end, nullptr);
    }
    float corners[kMaxPathCorners * 3];
    int cornerCount = 0;
    query_->findStraightPath(start, end, polys, polyCount, corners, nullptr, nullptr, &cornerCount,
                             kMaxPathCorners);
    out.corners.reserve(static_cast<std::size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        out.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    }
    return out;
}

NavRayHit NavMesh::Raycast(Vec3 from, Vec3 to) const {
    NavRayHit out;
    dtPolyRef startRef = 0;
    float start[3];
    query_->findNearestPoly(&from.x, &kSearchExtents.x, filter_.get(), &startRef, start);
    if (!startRef) {
        return out;
    }
    float t = 0.0f;
    float normal[3] = {0, 0, 0};
    dtPolyRef visited[kMaxPathPolys];
    int visitedCount = 0;
    query_->raycast(startRef, start, &to.x, filter_.get(), &t, normal, visited, &visitedCount, kMaxPathPolys);
    Vec3 s(start[0], start[1], start[2]);
    // Detour reports t as a fraction of the way from start to the target, and a huge value when no
    // edge stops the walk. On a 10 unit walk, 0.4 stops at 4; without a hit, 1 is used instead.
    out.hit = t <= 1.0f;
    float along = out.hit ? t : 1.0f;
    out.position = s + (to - s) * along;
    // The walk follows the surface; take the height there.
    if (visitedCount > 0) {
        float h = out.position.y;
        // The last polygon visited is the one under the stopping point. If it yields no height,
        // the interpolated one stays.
        if (dtStatusSucceed(query_->getPolyHeight(visited[visitedCount - 1], &out.position.x, &h))) {
            out.position.y = h;
        }
    }
    out.normal = Vec3(normal[0], normal[1], normal[2]);
    // Measured on the ground plane from the snapped start, not from the caller's point: 3 along x
    // with a drop of 4 counts as 3.
    out.distance = glm::length(Vec3(out.position.x - s.x, 0.0f, out.position.z - s.z));
    return out;
}

} // namespace platform
