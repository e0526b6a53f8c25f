#include "platform/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

/// The most cells the level's bounds may cover: the build's memory grows
/// with them (some 50 bytes a cell at the peak), so this caps it near 200 MB.
/// A level 200 units across fits at the default cell size of 0.1.
constexpr long long kMaxCells = 4'000'000;
/// Polygon flags of the mesh: every polygon Recast keeps is walkable.
constexpr unsigned short kWalkableFlag = 1;
/// The most corners one polygon may have (Detour's own limit).
constexpr int kVertsPerPoly = 6;

struct RecastParts {
    rcContext context{false};
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polys = nullptr;
    rcPolyMeshDetail* detail = nullptr;

    RecastParts() = default;
    RecastParts(const RecastParts&) = delete;
    RecastParts& operator=(const RecastParts&) = delete;
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

rcConfig MakeConfig(const NavGeometry& g, const NavBuildSettings& s) {
    rcConfig c;
    std::memset(&c, 0, sizeof(c));
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableSlopeAngle = s.agentMaxSlope;
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / c.cs));
    c.maxEdgeLen = static_cast<int>(12.0f / c.cs);
    c.maxSimplificationError = 1.3f;
    c.minRegionArea = 8 * 8;     // cells; islands smaller than this are dropped
    c.mergeRegionArea = 20 * 20; // cells; smaller regions merge into neighbours
    c.maxVertsPerPoly = kVertsPerPoly;
    c.detailSampleDist = 6.0f * c.cs;
    c.detailSampleMaxError = 1.0f * c.ch;
    rcCalcBounds(g.vertices.data(), g.vertexCount(), c.bmin, c.bmax);
    // Room above the highest surface so that an agent standing on it fits.
    c.bmax[1] += s.agentHeight;
    rcCalcGridSize(c.bmin, c.bmax, c.cs, &c.width, &c.height);
    return c;
}

std::string CheckSettings(const NavBuildSettings& s) {
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f)) {
        return "cellSize and cellHeight must be above 0";
    }
    if (!(s.agentRadius >= 0.0f) || !(s.agentHeight > 0.0f) || !(s.agentMaxClimb >= 0.0f)) {
        return "agentRadius and agentMaxClimb must be 0 or more and agentHeight above 0";
    }
    if (!(s.agentMaxSlope >= 0.0f && s.agentMaxSlope < 90.0f)) {
        return "agentMaxSlope must be in [0, 90) degrees";
    }
    return {};
}

/// Steps 1 to 4: voxelise the walkable triangles and filter the spans.
std::string Rasterise(RecastParts& p, const NavGeometry& g, const rcConfig& c) {
    p.solid = rcAllocHeightfield();
    if (!p.solid ||
        !rcCreateHeightfield(&p.context, *p.solid, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) {
        return "the height field could not be created (" + std::to_string(c.width) + " x " +
               std::to_string(c.height) + " cells)";
    }
    std::vector<unsigned char> areas(static_cast<std::size_t>(g.triangleCount()), RC_NULL_AREA);
    rcMarkWalkableTriangles(&p.context, c.walkableSlopeAngle, g.vertices.data(), g.vertexCount(),
                            g.triangles.data(), g.triangleCount(), areas.data());
    if (!rcRasterizeTriangles(&p.context, g.vertices.data(), g.vertexCount(), g.triangles.data(),
                              areas.data(), g.triangleCount(), *p.solid, c.walkableClimb)) {
        return "the triangles could not be rasterised";
    }
    rcFilterLowHangingWalkableObstacles(&p.context, c.walkableClimb, *p.solid);
    rcFilterLedgeSpans(&p.context, c.walkableHeight, c.walkableClimb, *p.solid);
    rcFilterWalkableLowHeightSpans(&p.context, c.walkableHeight, *p.solid);
    return {};
}

/// Steps 5 to 7: compact, erode by the agent's radius, split into regions.
std::string Partition(RecastParts& p, const rcConfig& c) {
    p.compact = rcAllocCompactHeightfield();
    if (!p.compact ||
        !rcBuildCompactHeightfield(&p.context, c.walkableHeight, c.walkableClimb, *p.solid, *p.compact)) {
        return "the compact height field could not be built";
    }
    if (!rcErodeWalkableArea(&p.context, c.walkableRadius, *p.compact)) {
        return "the walkable area could not be eroded by the agent radius";
    }
    if (!rcBuildDistanceField(&p.context, *p.compact)) {
        return "the distance field could not be built";
    }
    if (!rcBuildRegions(&p.context, *p.compact, 0, c.minRegionArea, c.mergeRegionArea)) {
        return "the regions could not be built";
    }
    return {};
}

/// Steps 8 to 10: outlines, polygons, height detail.
std::string Polygonise(RecastParts& p, const rcConfig& c) {
    p.contours = rcAllocContourSet();
    if (!p.contours ||
        !rcBuildContours(&p.context, *p.compact, c.maxSimplificationError, c.maxEdgeLen, *p.contours)) {
        return "the region outlines could not be traced";
    }
    p.polys = rcAllocPolyMesh();
    if (!p.polys || !rcBuildPolyMesh(&p.context, *p.contours, c.maxVertsPerPoly, *p.polys)) {
        return "the polygon mesh could not be built";
    }
    p.detail = rcAllocPolyMeshDetail();
    if (!p.detail || !rcBuildPolyMeshDetail(&p.context, *p.polys, *p.compact, c.detailSampleDist,
                                            c.detailSampleMaxError, *p.detail)) {
        return "the detail mesh could not be built";
    }
    return {};
}

/// Step 11: pack polygons and detail into one Detour tile.
std::string Pack(RecastParts& p, const rcConfig& c, const NavBuildSettings& s, NavBuildResult& out) {
    rcPolyMesh& pm = *p.polys;
    for (int i = 0; i < pm.npolys; ++i) {
        pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    }
    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = pm.verts;
    params.vertCount = pm.nverts;
    params.polys = pm.polys;
    params.polyAreas = pm.areas;
    params.polyFlags = pm.flags;
    params.polyCount = pm.npolys;
    params.nvp = pm.nvp;
    params.detailMeshes = p.detail->meshes;
    params.detailVerts = p.detail->verts;
    params.detailVertsCount = p.detail->nverts;
    params.detailTris = p.detail->tris;
    params.detailTriCount = p.detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = c.cs;
    params.ch = c.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        return "the navigation tile could not be packed (" + std::to_string(pm.npolys) + " polygons)";
    }
    out.tile.assign(data, data + size);
    out.polygonCount = pm.npolys;
    dtFree(data);
    return {};
}

std::uint64_t Mix(std::uint64_t h, const void* data, std::size_t bytes) {
    // FNV-1a, 64 bit.
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

void NavGeometry::AddTriangle(Vec3 a, Vec3 b, Vec3 c) {
    int base = vertexCount();
    for (Vec3 v : {a, b, c}) {
        vertices.insert(vertices.end(), {v.x, v.y, v.z});
    }
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

void NavGeometry::AddBox(const Mat4& toWorld, Vec3 center, Vec3 size) {
    Vec3 h = size * 0.5f;
    std::vector<Vec3> corners;
    corners.reserve(8);
    for (int i = 0; i < 8; ++i) {
        Vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        corners.push_back(center + sign * h);
    }
    // Counter-clockwise seen from outside, so that the top faces point up.
    static const std::vector<int> faces = {
        2, 6, 7, 2, 7, 3, // top (+y)
        0, 1, 5, 0, 5, 4, // bottom (-y)
        1, 3, 7, 1, 7, 5, // +x
        0, 4, 6, 0, 6, 2, // -x
        4, 5, 7, 4, 7, 6, // +z
        0, 2, 3, 0, 3, 1, // -z
    };
    AddMesh(toWorld, corners, faces);
}

void NavGeometry::AddMesh(const Mat4& toWorld, const std::vector<Vec3>& points,
                          const std::vector<int>& indices) {
    int base = vertexCount();
    for (Vec3 p : points) {
        Vec4 w = toWorld * Vec4(p, 1.0f);
        vertices.insert(vertices.end(), {w.x, w.y, w.z});
    }
    // A mirrored transform turns the winding over; flip it back so that
    // walkable faces keep pointing up.
    bool mirrored = glm::determinant(Mat4(toWorld)) < 0.0f;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        int n = static_cast<int>(points.size());
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            continue; // a broken triangle is the mesh collider's to report
        }
        if (mirrored) {
            std::swap(b, c);
        }
        triangles.insert(triangles.end(), {base + a, base + b, base + c});
    }
}

std::uint64_t NavBuildKey(const NavGeometry& geometry, const NavBuildSettings& settings) {
    std::uint64_t h = 14695981039346656037ull;
    const float s[] = {settings.agentRadius,   settings.agentHeight, settings.agentMaxClimb,
                       settings.agentMaxSlope, settings.cellSize,    settings.cellHeight};
    h = Mix(h, s, sizeof(s));
    std::uint64_t counts[] = {geometry.vertices.size(), geometry.triangles.size()};
    h = Mix(h, counts, sizeof(counts));
    h = Mix(h, geometry.vertices.data(), geometry.vertices.size() * sizeof(float));
    h = Mix(h, geometry.triangles.data(), geometry.triangles.size() * sizeof(int));
    return h;
}

NavBuildResult BuildNavTile(const NavGeometry& geometry, const NavBuildSettings& settings) {
    NavBuildResult out;
    if (geometry.empty()) {
        out.error = "no walkable geometry";
        return out;
    }
    out.error = CheckSettings(settings);
    if (!out.error.empty()) {
        return out;
    }
    for (int index : geometry.triangles) {
        if (index < 0 || index >= geometry.vertexCount()) {
            out.error = "a triangle index is out of range";
            return out;
        }
    }
    rcConfig config = MakeConfig(geometry, settings);
    long long cells = static_cast<long long>(config.width) * config.height;
    if (!(cells <= kMaxCells) || config.width <= 0 || config.height <= 0) {
        out.error = "the level covers " + std::to_string(config.width) + " x " + std::to_string(config.height) +
                    " cells at cellSize " + std::to_string(settings.cellSize) + ", more than the " +
                    std::to_string(kMaxCells) + " a navigation mesh may take: raise cellSize in NavMeshSettings";
        return out;
    }
    RecastParts parts;
    out.error = Rasterise(parts, geometry, config);
    if (out.error.empty()) {
        out.error = Partition(parts, config);
    }
    if (out.error.empty()) {
        out.error = Polygonise(parts, config);
    }
    if (!out.error.empty()) {
        return out;
    }
    if (parts.polys->npolys == 0) {
        out.error = "nothing is walkable for an agent of this size";
        return out;
    }
    out.error = Pack(parts, config, settings, out);
    return out;
}

} // namespace platform
