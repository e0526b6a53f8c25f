#pragma once
// Turns the scene's static walkable geometry into a navigation mesh.
//
// The build is Recast's single-tile pipeline: voxelise the triangles, drop
// what an agent cannot stand on or pass under, shrink the walkable area by
// the agent's radius, split it into regions, trace their outlines into
// polygons, add a height detail mesh, and pack the result into one Detour
// tile. The packed tile is a flat block of bytes, which is what the
// navigation service caches (in memory, and on disk when given a folder).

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

/// The outcome of a build: the packed tile (empty on failure) and, on
/// failure, which step failed.
struct NavBuildResult {
    std::vector<unsigned char> tile;
    std::string error;
    int polygonCount = 0;
};

/// Runs the whole pipeline. Never throws; a failure comes back in `error`.
NavBuildResult BuildNavTile(const NavGeometry& geometry, const NavBuildSettings& settings);

} // namespace platform
