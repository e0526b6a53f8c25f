#include "platform/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstring>
#include <stdexcept>

namespace platform {

namespace {
constexpr int kMaxSearchNodes = 4096;
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 256;
} // namespace

float NavPath::Length() const {
    float sum = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        sum += glm::length(corners[i] - corners[i - 1]);
    }
    return sum;
}

NavMesh::NavMesh(const std::vector<unsigned char>& tile)
    : mesh_(dtAllocNavMesh()), query_(dtAllocNavMeshQuery()), filter_(std::make_unique<dtQueryFilter>()),
      tileBytes_(tile.size()) {
    if (!mesh_ || !query_ || tile.empty()) {
        dtFreeNavMeshQuery(query_);
        dtFreeNavMesh(mesh_);
        throw std::runtime_error("navigation mesh: no tile data");
    }
    // Detour takes ownership of a block it allocated itself.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    std::memcpy(data, tile.data(), tile.size());
    dtStatus status = mesh_->init(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA);
    if (dtStatusFailed(status)) {
        dtFree(data);
    }
    if (dtStatusFailed(status) || dtStatusFailed(query_->init(mesh_, kMaxSearchNodes))) {
        dtFreeNavMeshQuery(query_);
        dtFreeNavMesh(mesh_);
        throw std::runtime_error("navigation mesh: the tile data is not a valid tile");
    }
}

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

int NavMesh::polygonCount() const {
    const dtNavMesh& m = *mesh_;
    const dtMeshTile* tile = m.getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

std::optional<NavPoint> NavMesh::SamplePosition(Vec3 position, float maxDistance) const {
    if (!(maxDistance > 0.0f)) {
        return std::nullopt;
    }
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    NavPoint p;
    float nearest[3];
    dtStatus s = query_->findNearestPoly(&position.x, extents, filter_.get(), &p.polygon, nearest);
    if (dtStatusFailed(s) || p.polygon == 0) {
        return std::nullopt;
    }
    p.position = Vec3(nearest[0], nearest[1], nearest[2]);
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
    if (out.partial) {
        query_->closestPointOnPoly(polys[polyCount - 1], end, end, nullptr);
    }
    float corners[kMaxCorners * 3];
    int cornerCount = 0;
    query_->findStraightPath(start, end, polys, polyCount, corners, nullptr, nullptr, &cornerCount,
                             kMaxCorners);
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
    out.hit = t <= 1.0f;
    float along = out.hit ? t : 1.0f;
    out.position = s + (to - s) * along;
    // The walk follows the surface; take the height there.
    if (visitedCount > 0) {
        float h = out.position.y;
        if (dtStatusSucceed(query_->getPolyHeight(visited[visitedCount - 1], &out.position.x, &h))) {
            out.position.y = h;
        }
    }
    out.normal = Vec3(normal[0], normal[1], normal[2]);
    out.distance = glm::length(Vec3(out.position.x - s.x, 0.0f, out.position.z - s.z));
    return out;
}

} // namespace platform
