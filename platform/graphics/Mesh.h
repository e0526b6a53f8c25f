#pragma once
// Meshes by name: the built-in shapes and the content meshes of
// content/meshes/<name>.json. Renderers name the mesh they draw; mesh
// colliders take their triangles from the same place, so what is drawn and
// what is hit are one geometry.
//
// Built-in shapes, centred on the origin, in unit sizes:
//   "Box"      1 x 1 x 1 cube
//   "Plane"    1 x 1 square in the x-z plane, facing up (+y)
//   "Sphere"   diameter 1
//   "Cylinder" diameter 1, height 2 along y (flat caps)
//   "Capsule"  diameter 1, height 2 along y (half-sphere caps)
// A content file of the same name replaces a built-in shape.
//
// Content mesh file (see docs/mesh-format.md):
//   { "positions": [[x, y, z], ...],
//     "normals":   [[x, y, z], ...],          optional; computed when missing
//     "triangles": [[a, b, c], ...] }         or "indices": [a, b, c, ...]
// or a mesh made from parameters, a lathe:
//   { "lathe": [[radius, height], ...], "segments": 24, "axis": "y" }
// or a box with rounded edges and corners, in world units:
//   { "roundedBox": [x, y, z], "radius": 0.05, "segments": 3 }
// Triangles wind counter-clockwise seen from the side they face.

#include "platform/math/Math.h"
#include "platform/render/FrameView.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Engine;

/// Triangles with a normal per vertex (the renderer's plain geometry).
using Mesh = MeshGeometry;

/// Axis-aligned box around a mesh, in the mesh's own space.
struct MeshBounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};
MeshBounds BoundsOf(const Mesh& mesh);

namespace meshes {
Mesh Box();
Mesh Plane();
/// `segments` around, `rings` from pole to pole.
Mesh Sphere(int segments = 24, int rings = 16);
Mesh Cylinder(int segments = 24);
Mesh Capsule(int segments = 24, int capRings = 8);
/// A surface of revolution: `profile` is (radius, height) points from one
/// end to the other, turned about the y axis (or laid along `axis` 'z' or
/// 'x'); a profile whose ends have radius 0 is closed, one whose first and
/// last points meet is a ring.
Mesh Lathe(const std::vector<Vec2>& profile, int segments = 24, char axis = 'y');
/// A box of `size`, centred on the origin, whose edges and corners are
/// rounded with `radius` (at most half the smallest side) in `segments`
/// steps a quarter turn: a mattress, a pillow, a sack of dirt.
Mesh RoundedBox(Vec3 size, float radius, int segments = 3);
} // namespace meshes

/// Builds a mesh from a content file's JSON. Throws ContentError naming
/// `where` (the file) and the place of the first error.
Mesh MeshFromJson(const nlohmann::json& data, const std::string& where);

/// Every mesh the game draws or collides with, made once and kept. The
/// addresses it hands out stay valid while the library lives.
class MeshLibrary {
public:
    /// `contentRoot` is the content folder (meshes are in its "meshes"
    /// folder); empty: built-in shapes only.
    explicit MeshLibrary(std::filesystem::path contentRoot = {});
    /// The engine's library (engine.Require<MeshLibrary>()), reading the
    /// engine's content folder.
    explicit MeshLibrary(Engine& engine);

    /// The mesh of that name, or null when there is none. Throws
    /// ContentError for a broken content file.
    const Mesh* Find(std::string_view name);
    /// Like Find, but an unknown name throws ContentError too.
    const Mesh& Get(std::string_view name);
    /// Whether `name` is one of the built-in shapes.
    static bool IsBuiltIn(std::string_view name);
    /// Adds a mesh made in code (tools, tests), or replaces one in place.
    const Mesh& Add(std::string name, Mesh mesh);

private:
    std::filesystem::path root_;
    std::map<std::string, std::unique_ptr<Mesh>, std::less<>> meshes_;
};

} // namespace platform
