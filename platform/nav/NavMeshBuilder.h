#pragma once
// Turns the scene's static walkable geometry into a navigation mesh.
//
// The ground is cut into square tiles of `tileSize` on a grid that starts at
// the corner of the geometry's bounds, and each tile that some triangle
// touches is built on its own with Recast's pipeline: voxelise the triangles
// near it, drop what an agent cannot stand on or pass under, shrink the
// walkable area by the agent's radius, split it into regions, trace their
// outlines into polygons, add a height detail mesh, and pack the result into
// a Detour tile. Tiles where nothing is walkable are dropped. So the build's
// memory is that of one tile at a time, and the mesh's memory follows the
// walkable area instead of the level's bounds; a level as big as ours fits
// in one tile. Each packed tile is a flat block of bytes, which is what the
// navigation service caches (in memory, and on disk when given a folder).
//
// Two limits keep memory bounded, each failing the build with an error that
// names the setting to change: a tile may be at most kMaxTileCells cells a
// side (the build's peak), and the walkable ground may touch at most
// kMaxTiles tiles (the mesh).

#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NavMesh;

/// What the mesh is built for. Defaults suit a person-sized walker in rooms.
struct NavBuildSettings {
    float agentRadius = 0.4f;    ///< world units; walls are kept this far away
    float agentHeight = 1.8f;    ///< world units; lower openings are closed
    float agentMaxClimb = 0.4f;  ///< world units; the highest step walked up
    float agentMaxSlope = 45.0f; ///< degrees; steeper ground is not walkable
    float cellSize = 0.1f;       ///< world units; horizontal voxel size
    float cellHeight = 0.05f;    ///< world units; vertical voxel size
    float tileSize = 40.0f;      ///< world units; the side of a tile, rounded to whole cells

    bool operator==(const NavBuildSettings&) const = default;
};

/// A triangle soup in world space: three floats per vertex, three indices
/// per triangle.
struct NavGeometry {
    std::vector<float> vertices;
    std::vector<int> triangles;

    int vertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    bool empty() const { return triangles.empty(); }

    /// Adds one triangle.
    void AddTriangle(Vec3 a, Vec3 b, Vec3 c);
    /// Adds the twelve triangles of a box of `size` around `center`, both in
    /// the local space of `toWorld`.
    void AddBox(const Mat4& toWorld, Vec3 center, Vec3 size);
    /// Adds triangles given in the local space of `toWorld`.
    void AddMesh(const Mat4& toWorld, const std::vector<Vec3>& points, const std::vector<int>& indices);
};

/// A fingerprint of the input: every vertex, index and setting. Two builds
/// with the same key give the same mesh.
std::uint64_t NavBuildKey(const NavGeometry& geometry, const NavBuildSettings& settings);

/// The most cells a tile may have on a side: one tile's build (some 60 bytes
/// a cell at the peak) stays under about 20 MB.
constexpr int kMaxTileCells = 512;
/// The fewest cells on a side: smaller tiles are mostly border.
constexpr int kMinTileCells = 16;
/// The most tiles a mesh may hold. Detour names a polygon by 22 bits of tile
/// and polygon number; this leaves a tile at least 1024 polygons.
constexpr int kMaxTiles = 4096;

/// A built mesh: the tile grid and the packed Detour tiles on it.
struct NavMeshData {
    Vec3 origin{0.0f};    ///< the grid's corner (the least x, y and z)
    float tileWidth = 0;  ///< world units, the side of a tile
    int maxTiles = 0;     ///< tile numbers the mesh reserves
    int maxPolygons = 0;  ///< polygon numbers each tile may use
    std::vector<std::vector<unsigned char>> tiles;

    /// The bytes of all packed tiles.
    std::size_t TileBytes() const;
};

/// The outcome of a build: the mesh (no tiles on failure) and, on failure,
/// which step failed.
struct NavBuildResult {
    NavMeshData mesh;
    std::string error;
    int polygonCount = 0;
    /// The tiles some triangle reaches into, each built (those that kept
    /// polygons are in `mesh.tiles`).
    int tilesBuilt = 0;
    /// The most bytes Recast held at once: one tile's build.
    std::size_t peakBuildBytes = 0;
    /// The failure is the content's: a setting out of its range, or a level
    /// too large for the mesh at these settings. The error names the setting
    /// to change. Otherwise a failure is that nothing is walkable.
    bool badContent = false;
};

/// What BuildNavMesh would refuse the settings or the level's size for,
/// found without building anything (a pass over the triangles): the error
/// naming the setting to change, or "" when a build may go ahead. Geometry
/// with nothing in it passes: there is no mesh to hold.
std::string CheckNavMeshLimits(const NavGeometry& geometry, const NavBuildSettings& settings);

/// Runs the whole pipeline. Never throws; a failure comes back in `error`.
NavBuildResult BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings);

} // namespace platform
