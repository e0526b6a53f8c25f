#include "platform/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace platform {

namespace {

/// Polygon flags of the mesh: every polygon Recast keeps is walkable.
constexpr unsigned short kWalkableFlag = 1;
/// The most corners one polygon may have (Detour's own limit).
constexpr int kVertsPerPoly = 6;
/// Detour's polygon references give this many bits to the tile and the
/// polygon number together (the rest tell a reused tile apart).
constexpr int kRefBits = 22;
/// The most tiles a grid may have on a side, whether or not they hold
/// anything: beyond it Detour's tile coordinates would lose precision.
constexpr double kMaxGridSide = 1 << 20;

// --- What Recast holds while it builds. -----------------------------------
// Recast takes all its memory through one pair of functions; counting it
// there shows what one tile's build costs at the peak.
struct RecastMemory {
    std::size_t now = 0;
    std::size_t peak = 0;
};
RecastMemory gRecastMemory;

void* CountedAlloc(std::size_t size, rcAllocHint) {
    auto* block = static_cast<std::max_align_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block) {
        return nullptr;
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    gRecastMemory.now += size;
    gRecastMemory.peak = std::max(gRecastMemory.peak, gRecastMemory.now);
    return block + 1;
}

void CountedFree(void* p) {
    if (!p) {
        return;
    }
    auto* block = static_cast<std::max_align_t*>(p) - 1;
    gRecastMemory.now -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

/// Counts Recast's memory while it lives; everything Recast allocated in
/// that time must be freed before it ends.
struct CountRecastMemory {
    CountRecastMemory() {
        gRecastMemory = {};
        rcAllocSetCustom(CountedAlloc, CountedFree);
    }
    ~CountRecastMemory() { rcAllocSetCustom(nullptr, nullptr); }
    CountRecastMemory(const CountRecastMemory&) = delete;
    CountRecastMemory& operator=(const CountRecastMemory&) = delete;
};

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

std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
    return buf;
}

/// The tile grid over the level: where it starts, how big a tile is.
struct TileGrid {
    float bmin[3];
    float bmax[3];
    int cells = 0;  ///< a tile's side in cells
    int border = 0; ///< cells of the neighbours' ground each tile's build sees
    float width = 0; ///< a tile's side in world units
    int columns = 0; ///< along x
    int rows = 0;    ///< along z
};

/// The triangles that reach into each tile (or its border), by tile.
using TileTriangles = std::map<std::pair<int, int>, std::vector<int>>;

std::string CheckSettings(const NavBuildSettings& s) {
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || !(s.tileSize > 0.0f) || !std::isfinite(s.tileSize)) {
        return "cellSize, cellHeight and tileSize must be above 0";
    }
    if (!(s.agentRadius >= 0.0f) || !(s.agentHeight > 0.0f) || !(s.agentMaxClimb >= 0.0f)) {
        return "agentRadius and agentMaxClimb must be 0 or more and agentHeight above 0";
    }
    if (!(s.agentMaxSlope >= 0.0f && s.agentMaxSlope < 90.0f)) {
        return "agentMaxSlope must be in [0, 90) degrees";
    }
    return {};
}

/// The settings every tile shares; the bounds are the tile's own.
rcConfig BaseConfig(const NavBuildSettings& s) {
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
    // The ground an agent may stand on within its radius of a tile's edge
    // belongs to the neighbour; the build must see it to erode it alike.
    c.borderSize = c.walkableRadius + 3;
    return c;
}

/// Lays the grid over the geometry's bounds, within the tile size limits.
std::string MakeGrid(const NavGeometry& g, const NavBuildSettings& s, TileGrid& grid) {
    double cells = std::round(static_cast<double>(s.tileSize) / s.cellSize);
    if (!(cells >= kMinTileCells && cells <= kMaxTileCells)) {
        return "tileSize " + Number(s.tileSize) + " is " + Number(static_cast<float>(cells)) + " cells of cellSize " +
               Number(s.cellSize) + " a side; a tile must be " + std::to_string(kMinTileCells) + " to " +
               std::to_string(kMaxTileCells) + " cells: set tileSize from " + Number(kMinTileCells * s.cellSize) +
               " to " + Number(kMaxTileCells * s.cellSize) + " (or change cellSize)";
    }
    grid.cells = static_cast<int>(cells);
    grid.border = BaseConfig(s).borderSize;
    grid.width = static_cast<float>(grid.cells) * s.cellSize;
    rcCalcBounds(g.vertices.data(), g.vertexCount(), grid.bmin, grid.bmax);
    // Room above the highest surface so that an agent standing on it fits.
    grid.bmax[1] += s.agentHeight;
    double columns = std::max(1.0, std::ceil((static_cast<double>(grid.bmax[0]) - grid.bmin[0]) / grid.width));
    double rows = std::max(1.0, std::ceil((static_cast<double>(grid.bmax[2]) - grid.bmin[2]) / grid.width));
    if (!(columns <= kMaxGridSide && rows <= kMaxGridSide)) {
        return "the level spans " + Number(static_cast<float>(columns)) + " x " + Number(static_cast<float>(rows)) +
               " tiles of tileSize " + Number(s.tileSize) + ": raise tileSize";
    }
    grid.columns = static_cast<int>(columns);
    grid.rows = static_cast<int>(rows);
    return {};
}

/// Hands each triangle to every tile its footprint reaches, borders
/// included; no more than kMaxTiles tiles may get any.
std::string SortIntoTiles(const NavGeometry& g, const NavBuildSettings& s, const TileGrid& grid,
                          TileTriangles& out) {
    const float reach = static_cast<float>(grid.border) * s.cellSize;
    auto tileOf = [&](float v, float origin, int count) {
        double t = std::floor((static_cast<double>(v) - origin) / grid.width);
        return static_cast<int>(std::clamp(t, 0.0, static_cast<double>(count - 1)));
    };
    const float* v = g.vertices.data();
    for (int t = 0; t < g.triangleCount(); ++t) {
        float lo[2] = {v[3 * g.triangles[3 * t]], v[3 * g.triangles[3 * t] + 2]};
        float hi[2] = {lo[0], lo[1]};
        for (int k = 1; k < 3; ++k) {
            const float* p = v + 3 * g.triangles[3 * t + k];
            lo[0] = std::min(lo[0], p[0]);
            hi[0] = std::max(hi[0], p[0]);
            lo[1] = std::min(lo[1], p[2]);
            hi[1] = std::max(hi[1], p[2]);
        }
        const int x0 = tileOf(lo[0] - reach, grid.bmin[0], grid.columns);
        const int x1 = tileOf(hi[0] + reach, grid.bmin[0], grid.columns);
        const int z0 = tileOf(lo[1] - reach, grid.bmin[2], grid.rows);
        const int z1 = tileOf(hi[1] + reach, grid.bmin[2], grid.rows);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                out[{x, z}].push_back(t);
                if (out.size() > static_cast<std::size_t>(kMaxTiles)) {
                    return "the level's ground reaches into more than the " + std::to_string(kMaxTiles) +
                           " tiles a navigation mesh may hold (its bounds span " + std::to_string(grid.columns) +
                           " x " + std::to_string(grid.rows) + " tiles of tileSize " + Number(s.tileSize) +
                           "): raise tileSize (up to " + Number(kMaxTileCells * s.cellSize) +
                           " at this cellSize) or cellSize";
                }
            }
        }
    }
    return {};
}

/// One tile's build settings: its square of the grid and the border around
/// it. A tile of the last column or row stops a border past the level's
/// bounds, where no neighbour joins it and nothing is walkable. A level
/// within one tile has no neighbour to match at all: it is built over its
/// own bounds with no border, cell for cell as a mesh of one tile always was.
rcConfig TileConfig(const TileGrid& grid, const NavBuildSettings& s, int x, int z) {
    rcConfig c = BaseConfig(s);
    if (grid.columns == 1 && grid.rows == 1) {
        c.borderSize = 0;
        rcVcopy(c.bmin, grid.bmin);
        rcVcopy(c.bmax, grid.bmax);
        rcCalcGridSize(c.bmin, c.bmax, c.cs, &c.width, &c.height);
        return c;
    }
    c.tileSize = grid.cells;
    auto cellsUsed = [&](int tile, int axis) {
        const double left = static_cast<double>(grid.bmax[axis]) - grid.bmin[axis] - tile * grid.width;
        return std::clamp(static_cast<int>(std::ceil(left / c.cs)), 1, grid.cells);
    };
    c.width = cellsUsed(x, 0) + 2 * c.borderSize;
    c.height = cellsUsed(z, 2) + 2 * c.borderSize;
    const float border = static_cast<float>(c.borderSize) * c.cs;
    c.bmin[0] = grid.bmin[0] + static_cast<float>(x) * grid.width - border;
    c.bmin[1] = grid.bmin[1];
    c.bmin[2] = grid.bmin[2] + static_cast<float>(z) * grid.width - border;
    c.bmax[0] = c.bmin[0] + static_cast<float>(c.width) * c.cs;
    c.bmax[1] = grid.bmax[1];
    c.bmax[2] = c.bmin[2] + static_cast<float>(c.height) * c.cs;
    return c;
}

/// Steps 1 to 4: voxelise the tile's walkable triangles and filter the spans.
std::string Rasterise(RecastParts& p, const NavGeometry& g, const std::vector<int>& triangles,
                      const std::vector<unsigned char>& areas, const rcConfig& c) {
    p.solid = rcAllocHeightfield();
    if (!p.solid ||
        !rcCreateHeightfield(&p.context, *p.solid, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) {
        return "the height field could not be created (" + std::to_string(c.width) + " x " +
               std::to_string(c.height) + " cells)";
    }
    const int count = static_cast<int>(areas.size());
    if (!rcRasterizeTriangles(&p.context, g.vertices.data(), g.vertexCount(), triangles.data(), areas.data(),
                              count, *p.solid, c.walkableClimb)) {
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
    // The voxels are not needed past this point; free them before the
    // partition's own buffers to lower the tile's peak.
    rcFreeHeightField(p.solid);
    p.solid = nullptr;
    if (!rcErodeWalkableArea(&p.context, c.walkableRadius, *p.compact)) {
        return "the walkable area could not be eroded by the agent radius";
    }
    if (!rcBuildDistanceField(&p.context, *p.compact)) {
        return "the distance field could not be built";
    }
    if (!rcBuildRegions(&p.context, *p.compact, c.borderSize, c.minRegionArea, c.mergeRegionArea)) {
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

/// Step 11: pack the tile's polygons and detail into a Detour tile.
std::string Pack(RecastParts& p, const rcConfig& c, const NavBuildSettings& s, int x, int z,
                 std::vector<unsigned char>& out) {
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
    params.tileX = x;
    params.tileY = z;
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
    out.assign(data, data + size);
    dtFree(data);
    return {};
}

/// Steps 1 to 11 for the tile at column x, row z. No polygons (nothing
/// walkable there) leaves `out` empty.
std::string BuildTile(const NavGeometry& g, const NavBuildSettings& s, const TileGrid& grid,
                      const std::vector<unsigned char>& walkable, int x, int z, const std::vector<int>& near,
                      int maxPolygons, std::vector<unsigned char>& out, int& polygons) {
    std::vector<int> triangles;
    std::vector<unsigned char> areas;
    triangles.reserve(near.size() * 3);
    areas.reserve(near.size());
    for (int t : near) {
        triangles.insert(triangles.end(), g.triangles.begin() + 3 * t, g.triangles.begin() + 3 * t + 3);
        areas.push_back(walkable[static_cast<std::size_t>(t)]);
    }
    const rcConfig c = TileConfig(grid, s, x, z);
    RecastParts parts;
    std::string error = Rasterise(parts, g, triangles, areas, c);
    if (error.empty()) {
        error = Partition(parts, c);
    }
    if (error.empty()) {
        error = Polygonise(parts, c);
    }
    if (!error.empty() || parts.polys->npolys == 0) {
        return error;
    }
    if (parts.polys->npolys > maxPolygons) {
        return "the tile at " + Number(c.bmin[0] + c.borderSize * c.cs) + ", " +
               Number(c.bmin[2] + c.borderSize * c.cs) + " holds " + std::to_string(parts.polys->npolys) +
               " polygons, more than the " + std::to_string(maxPolygons) +
               " a tile may hold in a mesh of this many tiles: raise cellSize";
    }
    polygons = parts.polys->npolys;
    return Pack(parts, c, s, x, z, out);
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
    const float s[] = {settings.agentRadius, settings.agentHeight, settings.agentMaxClimb, settings.agentMaxSlope,
                       settings.cellSize,    settings.cellHeight,  settings.tileSize};
    h = Mix(h, s, sizeof(s));
    std::uint64_t counts[] = {geometry.vertices.size(), geometry.triangles.size()};
    h = Mix(h, counts, sizeof(counts));
    h = Mix(h, geometry.vertices.data(), geometry.vertices.size() * sizeof(float));
    h = Mix(h, geometry.triangles.data(), geometry.triangles.size() * sizeof(int));
    return h;
}

std::size_t NavMeshData::TileBytes() const {
    std::size_t sum = 0;
    for (const auto& t : tiles) {
        sum += t.size();
    }
    return sum;
}

namespace {

/// Lays the tiles over the geometry and sorts its triangles into them: all
/// a build does before Recast runs, and where every limit of the settings
/// and of the level's size is met or refused.
std::string PlanTiles(const NavGeometry& geometry, const NavBuildSettings& settings, TileGrid& grid,
                      TileTriangles& tiles) {
    std::string error = MakeGrid(geometry, settings, grid);
    return error.empty() ? SortIntoTiles(geometry, settings, grid, tiles) : error;
}

bool IndicesInRange(const NavGeometry& geometry) {
    return std::all_of(geometry.triangles.begin(), geometry.triangles.end(),
                       [n = geometry.vertexCount()](int index) { return index >= 0 && index < n; });
}

} // namespace

std::string CheckNavMeshLimits(const NavGeometry& geometry, const NavBuildSettings& settings) {
    std::string error = CheckSettings(settings);
    if (!error.empty() || geometry.empty() || !IndicesInRange(geometry)) {
        return error;
    }
    TileGrid grid;
    TileTriangles tiles;
    return PlanTiles(geometry, settings, grid, tiles);
}

NavBuildResult BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings) {
    NavBuildResult out;
    out.error = CheckSettings(settings);
    if (!out.error.empty()) {
        out.badContent = true;
        return out;
    }
    if (geometry.empty()) {
        out.error = "no walkable geometry";
        return out;
    }
    if (!IndicesInRange(geometry)) {
        out.error = "a triangle index is out of range";
        return out;
    }
    TileGrid grid;
    TileTriangles tiles;
    out.error = PlanTiles(geometry, settings, grid, tiles);
    if (!out.error.empty()) {
        out.badContent = true;
        return out;
    }
    // Detour's polygon references: as many bits for the tile number as the
    // tiles need, the rest of the 22 for the polygon number within a tile.
    NavMeshData& mesh = out.mesh;
    mesh.maxTiles = static_cast<int>(std::bit_ceil(tiles.size()));
    mesh.maxPolygons = 1 << (kRefBits - std::countr_zero(static_cast<unsigned>(mesh.maxTiles)));
    mesh.origin = Vec3(grid.bmin[0], grid.bmin[1], grid.bmin[2]);
    mesh.tileWidth = grid.width;

    std::vector<unsigned char> walkable(static_cast<std::size_t>(geometry.triangleCount()), RC_NULL_AREA);
    rcContext context(false);
    rcMarkWalkableTriangles(&context, settings.agentMaxSlope, geometry.vertices.data(), geometry.vertexCount(),
                            geometry.triangles.data(), geometry.triangleCount(), walkable.data());
    CountRecastMemory counting;
    for (const auto& [at, near] : tiles) {
        std::vector<unsigned char> tile;
        int polygons = 0;
        out.error = BuildTile(geometry, settings, grid, walkable, at.first, at.second, near, mesh.maxPolygons,
                              tile, polygons);
        ++out.tilesBuilt;
        if (!out.error.empty()) {
            mesh.tiles.clear();
            out.polygonCount = 0;
            return out;
        }
        if (!tile.empty()) {
            mesh.tiles.push_back(std::move(tile));
            out.polygonCount += polygons;
        }
    }
    out.peakBuildBytes = gRecastMemory.peak;
    if (mesh.tiles.empty()) {
        out.error = "nothing is walkable for an agent of this size";
    }
    return out;
}

} // namespace platform
