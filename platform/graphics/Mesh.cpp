/*
 * Builds triangle meshes from formulas or JSON and keeps them in a library by name. The shapes
 * share a few helpers that append vertices and indices to one mesh, with front faces wound
 * counter-clockwise seen from outside. JSON data either gives the parameters of a lathe or a
 * rounded box, or lists vertices and triangles, and is checked before it is used, with errors
 * naming the source and the place in it. A lookup goes to the stored meshes first, then to a
 * content file, then to the built-in shapes, and stores what it made so that later lookups return
 * the same object.
 */
#include "platform/graphics/Mesh.h"

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/ContentLibrary.h"
#include "platform/scene/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

std::uint32_t VertexCount(const Mesh& m) {
    return static_cast<std::uint32_t>(m.positions.size());
}

void AddVertex(Mesh& m, Vec3 p, Vec3 n) {
    m.positions.push_back(p);
    m.normals.push_back(n);
}

void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // a b c d counter-clockwise seen from the front.
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

/// One flat face of a box: `n` its normal, `u` and `v` its in-plane axes
/// (u x v = n, so the quad winds counter-clockwise from outside).
void AddBoxFace(Mesh& m, Vec3 n, Vec3 u, Vec3 v) {
    // Taken before the vertices are added, so it is the index of the first of them. Faces share no
    // vertices, because a shared corner could hold only one normal and the edges would look
    // rounded.
    std::uint32_t base = VertexCount(m);
    Vec3 c = n * 0.5f;
    AddVertex(m, c - u * 0.5f - v * 0.5f, n);
    AddVertex(m, c + u * 0.5f - v * 0.5f, n);
    AddVertex(m, c + u * 0.5f + v * 0.5f, n);
    AddVertex(m, c - u * 0.5f + v * 0.5f, n);
    AddQuad(m, base, base + 1, base + 2, base + 3);
}

/// Rings of a surface of revolution about y. `profile(i)` gives ring i's
/// radius, height and normal's (radial, y) parts; rings run bottom to top.
template <class Profile> void AddRevolved(Mesh& m, int segments, int ringCount, Profile profile) {
    std::uint32_t base = VertexCount(m);
    for (int i = 0; i < ringCount; ++i) {
        auto [radius, y, nr, ny] = profile(i);
        // The last column repeats the position of the first to close the ring, so a row has
        // segments + 1 vertices. With 24 segments and 2 rings that makes 50 vertices and 144
        // indices. segments must be above 0, as the angle divides by it.
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 dir(std::sin(a), 0.0f, std::cos(a));
            AddVertex(m, Vec3(dir.x * radius, y, dir.z * radius),
                      NormalizedOrZero(dir * nr + Vec3(0, ny, 0)));
        }
    }
    auto row = static_cast<std::uint32_t>(segments + 1);
    // Each pair of neighbouring rings is joined by a band of quads, so one ring alone gives no
    // triangles.
    for (int i = 0; i + 1 < ringCount; ++i) {
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = base + static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(s);
            std::uint32_t b = a + 1;
            // Going up a ring and round the segments (angle grows from +z to
            // +x): outside faces wind counter-clockwise as (a, b, b+row).
            m.indices.insert(m.indices.end(), {a, b, b + row, a, b + row, a + row});
        }
    }
}

// Fills a circle with a fan of triangles around a centre vertex. The rim gets vertices of its own,
// because its normals point along y while those of the side point outwards.
void AddCap(Mesh& m, int segments, float y, float radius, bool up) {
    Vec3 n(0, up ? 1.0f : -1.0f, 0);
    std::uint32_t centre = VertexCount(m);
    AddVertex(m, Vec3(0, y, 0), n);
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        AddVertex(m, Vec3(std::sin(a) * radius, y, std::cos(a) * radius), n);
    }
    for (int s = 0; s < segments; ++s) {
        std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(s);
        // The rim angle grows from +z to +x, which is counter-clockwise seen from above. The
        // underside is seen from below, so its triangles take the rim points in reverse.
        if (up) {
            m.indices.insert(m.indices.end(), {centre, a, a + 1});
        } else {
            m.indices.insert(m.indices.end(), {centre, a + 1, a});
        }
    }
}

// AddRevolved unpacks this by position and not by name, so the order of the fields must stay
// radius, height, radial normal, y normal.
struct RingPoint {
    float radius, y, nr, ny;
};

} // namespace

MeshBounds BoundsOf(const Mesh& mesh) {
    MeshBounds b;
    if (mesh.positions.empty()) {
        return b;
    }
    // Starting from a real vertex and not from 0 keeps the origin out of the bounds of a mesh that
    // lies away from it.
    b.min = b.max = mesh.positions.front();
    for (Vec3 p : mesh.positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

namespace meshes {

// A cube of side 1 around the origin, with 24 vertices and 36 indices. A changed face must keep u
// x v = n, or it turns inside out.
Mesh Box() {
    Mesh m;
    AddBoxFace(m, axis::right, Vec3(0, 0, -1), axis::up);
    AddBoxFace(m, -axis::right, axis::forward, axis::up);
    AddBoxFace(m, axis::up, axis::right, Vec3(0, 0, -1));
    AddBoxFace(m, -axis::up, axis::right, axis::forward);
    AddBoxFace(m, axis::forward, axis::right, axis::up);
    AddBoxFace(m, -axis::forward, -axis::right, axis::up);
    return m;
}

// A unit square at y = 0 that faces up. Its corners run counter-clockwise seen from above, and
// there are no triangles for the underside.
Mesh Plane() {
    Mesh m;
    AddVertex(m, Vec3(-0.5f, 0, 0.5f), axis::up);
    AddVertex(m, Vec3(0.5f, 0, 0.5f), axis::up);
    AddVertex(m, Vec3(0.5f, 0, -0.5f), axis::up);
    AddVertex(m, Vec3(-0.5f, 0, -0.5f), axis::up);
    AddQuad(m, 0, 1, 2, 3);
    return m;
}

Mesh Sphere(int segments, int rings) {
    Mesh m;
    // rings counts the bands, so one more ring of vertices is needed: 4 bands have rings at -90,
    // -45, 0, 45 and 90 degrees. At the poles the radius shrinks to 0 and one triangle of each
    // quad has no area.
    AddRevolved(m, segments, rings + 1, [rings](int i) {
        float phi = kPi * static_cast<float>(i) / static_cast<float>(rings) - kPi * 0.5f; // -90..90 degrees
        return RingPoint{0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
    });
    return m;
}

Mesh Cylinder(int segments) {
    Mesh m;
    // The side runs from y = -1 to 1, so the cylinder is 2 high and 1 across. Its normals have no
    // y part; the caps close the ends.
    AddRevolved(m, segments, 2, [](int i) { return RingPoint{0.5f, i == 0 ? -1.0f : 1.0f, 1.0f, 0.0f}; });
    AddCap(m, segments, 1.0f, 0.5f, true);
    AddCap(m, segments, -1.0f, 0.5f, false);
    return m;
}

Mesh Lathe(const std::vector<Vec2>& profile, int segments, char axis) {
    Mesh m;
    const int n = static_cast<int>(profile.size());
    // A profile is closed when its last point repeats the first. The two copies then take the same
    // neighbours and so the same normal, which hides the seam: with 5 points both use points 3 and
    // 1.
    const bool closed = n > 2 && glm::length(profile.front() - profile.back()) < 1e-6f;
    AddRevolved(m, segments, n, [&](int i) {
        // The normal is square to the profile's direction at the point: for a
        // profile that runs up, it points away from the axis.
        int before = i > 0 ? i - 1 : (closed ? n - 2 : 0);
        int after = i + 1 < n ? i + 1 : (closed ? 1 : n - 1);
        // The direction spans both neighbours, so corners are shaded smoothly. Giving a point
        // twice makes a hard edge: each copy then sees only the segment on its own side.
        Vec2 t = profile[static_cast<std::size_t>(after)] - profile[static_cast<std::size_t>(before)];
        // A direction of (0, 1) gives the normal (1, 0), away from the axis. A profile that runs
        // down gets inward normals, and its triangles face inwards too, so the order of the points
        // decides which side is the front. Coinciding neighbours have no direction and fall back
        // on (1, 0).
        Vec2 normal = glm::length(t) > 1e-9f ? glm::normalize(Vec2(t.y, -t.x)) : Vec2(1.0f, 0.0f);
        Vec2 p = profile[static_cast<std::size_t>(i)];
        return RingPoint{p.x, p.y, normal.x, normal.y};
    });
    // Both turns are rotations and not mirrorings, so the winding stays right. The profile's +y
    // ends up along +z or +x.
    if (axis != 'y') {
        // Turned so that the lathe's axis (y) lies along z or x.
        auto turn = [axis](Vec3 v) { return axis == 'z' ? Vec3(v.x, -v.z, v.y) : Vec3(v.y, -v.x, v.z); };
        for (Vec3& v : m.positions) {
            v = turn(v);
        }
        for (Vec3& v : m.normals) {
            v = turn(v);
        }
    }
    return m;
}

Mesh RoundedBox(Vec3 size, float radius, int segments) {
    // Each face is a grid whose points are pushed out of the inner box (the
    // box shrunk by the radius) to the radius: flat in the middle, a quarter
    // round at the edges, with n rows of the grid on each round.
    Mesh m;
    Vec3 half = size * 0.5f;
    // A radius above half the smallest side would make the inner box negative, and the clamp below
    // needs its lower limit under its upper one.
    float r = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    Vec3 inner = half - Vec3(r);
    int n = std::max(segments, 1);
    // Steps of a quarter round, 0 to 1.
    std::vector<float> steps;
    for (int i = 0; i <= n; ++i) {
        steps.push_back(static_cast<float>(i) / static_cast<float>(n));
    }
    struct FaceAxes {
        Vec3 n, u, v;
    };
    const FaceAxes faces[6] = {
        {axis::right, Vec3(0, 0, -1), axis::up},  {-axis::right, axis::forward, axis::up},
        {axis::up, axis::right, Vec3(0, 0, -1)},  {-axis::up, axis::right, axis::forward},
        {axis::forward, axis::right, axis::up},   {-axis::forward, -axis::right, axis::up},
    };
    // Positions along one axis of a face: the round's steps on each side of the flat middle.
    auto line = [&](float extent, float flat) {
        std::vector<float> out;
        // Counting down here and up in the next loop gives values that rise from -extent to
        // extent, as the winding of the quads needs. With extent 1, flat 0.8 and n = 1 they are
        // -1, -0.8, 0.8 and 1.
        for (int i = n; i >= 0; --i) {
            out.push_back(-flat - (extent - flat) * std::sin(0.5f * kPi * steps[static_cast<std::size_t>(i)]));
        }
        for (int i = 0; i <= n; ++i) {
            out.push_back(flat + (extent - flat) * std::sin(0.5f * kPi * steps[static_cast<std::size_t>(i)]));
        }
        return out;
    };
    for (const FaceAxes& f : faces) {
        // The dot product picks out the size along the given axis; abs is there because some face
        // axes are negative.
        auto extentOf = [&](Vec3 a) { return std::abs(glm::dot(a, half)); };
        auto flatOf = [&](Vec3 a) { return std::abs(glm::dot(a, inner)); };
        std::vector<float> us = line(extentOf(f.u), flatOf(f.u));
        std::vector<float> vs = line(extentOf(f.v), flatOf(f.v));
        std::uint32_t base = VertexCount(m);
        float depth = extentOf(f.n);
        for (float v : vs) {
            for (float u : us) {
                Vec3 p = f.n * depth + f.u * u + f.v * v;
                // The nearest point of the inner box, from which the vertex is then set r away.
                // With half 1 and r 0.2, p = (1, 1, 0) gives q = (0.8, 0.8, 0) and a vertex near
                // (0.94, 0.94, 0). That is the middle of the round, where the neighbouring face
                // takes over.
                Vec3 q = glm::clamp(p, -inner, inner);
                Vec3 out = NormalizedOrZero(p - q);
                // With radius 0 the inner box is the whole box, p equals q and there is no
                // direction to push in, so the face's own normal gives sharp edges.
                if (out == Vec3(0.0f)) {
                    out = f.n;
                }
                AddVertex(m, q + out * r, out);
            }
        }
        auto row = static_cast<std::uint32_t>(us.size());
        for (std::uint32_t j = 0; j + 1 < vs.size(); ++j) {
            for (std::uint32_t i = 0; i + 1 < row; ++i) {
                std::uint32_t a = base + j * row + i;
                AddQuad(m, a, a + 1, a + 1 + row, a + row);
            }
        }
    }
    return m;
}

Mesh Capsule(int segments, int capRings) {
    Mesh m;
    // Bottom half-sphere (centre y = -0.5), then the top one (centre +0.5);
    // the straight side joins the two equators.
    int rings = 2 * (capRings + 1);
    AddRevolved(m, segments, rings, [capRings](int i) {
        // With capRings 4, rings 0 to 4 form the bottom and 5 to 9 the top. The band between rings
        // 4 and 5 is the straight side, where both rings have level normals, so the shading runs
        // on smoothly. capRings must be above 0, as the angle divides by it.
        bool top = i > capRings;
        int k = top ? i - capRings - 1 : i;
        float phi =
            (top ? 0.0f : -kPi * 0.5f) + kPi * 0.5f * static_cast<float>(k) / static_cast<float>(capRings);
        float centre = top ? 0.5f : -0.5f;
        return RingPoint{0.5f * std::cos(phi), centre + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
    });
    return m;
}

} // namespace meshes

namespace {

// Does not return, so the readers below can use a value straight after its check.
[[noreturn]] void MeshFail(const std::string& where, const std::string& message) {
    throw ContentError(where + ": " + message);
}

Vec3 ReadVec3(const nlohmann::json& v, const std::string& where, const std::string& place) {
    // The types are checked before get, whose own exception would not name the file or the place
    // in it.
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        MeshFail(where, place + ": expected [x, y, z]");
    }
    return Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
}

std::vector<Vec3> ReadVec3List(const nlohmann::json& data, const char* key, const std::string& where) {
    std::vector<Vec3> out;
    // at throws the JSON library's own error for a missing key, so callers check that the key is
    // there first.
    const auto& list = data.at(key);
    if (!list.is_array()) {
        MeshFail(where, std::string(key) + ": expected a list of [x, y, z]");
    }
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        out.push_back(ReadVec3(list[i], where, std::string(key) + "[" + std::to_string(i) + "]"));
    }
    return out;
}

std::uint32_t ReadIndex(const nlohmann::json& v, std::size_t count, const std::string& where,
                        const std::string& place) {
    // The sign is tested before the cast, since a negative number would turn into a huge unsigned
    // one. count must be above 0 for the message's upper limit to make sense; MeshFromJson rejects
    // an empty vertex list before it reads indices.
    if (!v.is_number_integer() || v.get<long long>() < 0 ||
        static_cast<std::size_t>(v.get<long long>()) >= count) {
        MeshFail(where, place + ": expected a vertex index from 0 to " + std::to_string(count - 1));
    }
    return static_cast<std::uint32_t>(v.get<long long>());
}

void ComputeNormals(Mesh& m) {
    m.normals.assign(m.positions.size(), Vec3(0.0f));
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        Vec3 a = m.positions[m.indices[t]];
        Vec3 b = m.positions[m.indices[t + 1]];
        Vec3 c = m.positions[m.indices[t + 2]];
        // The length of the cross product is twice the triangle's area, so large triangles weigh
        // more in the sum. Corners (0, 0, 0), (0, 0, 1), (1, 0, 0) give (0, 1, 0). Triangles that
        // share a vertex blend into one normal there, so a hard edge needs the position listed
        // twice.
        Vec3 n = glm::cross(b - a, c - a); // area-weighted
        for (int k = 0; k < 3; ++k) {
            m.normals[m.indices[t + static_cast<std::size_t>(k)]] += n;
        }
    }
    // A vertex that no triangle uses has a sum of 0 and keeps a zero normal.
    for (Vec3& n : m.normals) {
        n = NormalizedOrZero(n);
    }
}

} // namespace

namespace {

// "segments" of a mesh from parameters: `fallback` when missing, else a
// whole number from `lo` to `hi`.
int ReadSegments(const nlohmann::json& data, int fallback, int lo, int hi, const std::string& where) {
    if (!data.contains("segments")) {
        return fallback;
    }
    const auto& v = data["segments"];
    // A number written with a decimal point, such as 12.0, is not an integer to the JSON library
    // and is refused.
    if (!v.is_number_integer() || v.get<int>() < lo || v.get<int>() > hi) {
        MeshFail(where, "segments: expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    return v.get<int>();
}

// A lathe from a content file: "lathe" the profile as [radius, height]
// points from one end to the other, "segments" around, "axis" y, z or x.
Mesh LatheFromJson(const nlohmann::json& data, const std::string& where) {
    const auto& list = data["lathe"];
    if (!list.is_array() || list.size() < 2) {
        MeshFail(where, "lathe: expected a list of two or more [radius, height] points");
    }
    std::vector<Vec2> profile;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& p = list[i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() || p[0].get<float>() < 0.0f) {
            MeshFail(where, "lathe[" + std::to_string(i) + "]: expected [radius, height] with a radius of 0 or more");
        }
        profile.emplace_back(p[0].get<float>(), p[1].get<float>());
    }
    // Three is the fewest segments that still enclose a space around the axis.
    int segments = ReadSegments(data, 24, 3, 256, where);
    char axis = 'y';
    if (data.contains("axis")) {
        const auto& v = data["axis"];
        if (!v.is_string() || (v != "x" && v != "y" && v != "z")) {
            MeshFail(where, "axis: expected \"x\", \"y\" or \"z\"");
        }
        axis = v.get<std::string>()[0];
    }
    return meshes::Lathe(profile, segments, axis);
}

// A rounded box from a content file: "roundedBox" its size [x, y, z] in
// world units, "radius" of its edges, "segments" steps a quarter round.
Mesh RoundedBoxFromJson(const nlohmann::json& data, const std::string& where) {
    Vec3 size = ReadVec3(data["roundedBox"], where, "roundedBox");
    if (size.x <= 0.0f || size.y <= 0.0f || size.z <= 0.0f) {
        MeshFail(where, "roundedBox: expected a size above 0 on every axis");
    }
    float radius = 0.0f;
    if (data.contains("radius")) {
        const auto& v = data["radius"];
        // RoundedBox would quietly clamp a radius that is too large; here the file is refused
        // instead. A size of [2, 1, 4] allows a radius up to 0.5.
        if (!v.is_number() || v.get<float>() < 0.0f || v.get<float>() > 0.5f * std::min({size.x, size.y, size.z})) {
            MeshFail(where, "radius: expected a number from 0 to half the smallest side");
        }
        radius = v.get<float>();
    }
    int segments = ReadSegments(data, 3, 1, 32, where);
    return meshes::RoundedBox(size, radius, segments);
}

} // namespace

Mesh MeshFromJson(const nlohmann::json& data, const std::string& where) {
    if (!data.is_object()) {
        MeshFail(where, "expected an object with \"positions\" and \"triangles\"");
    }
    // The parametric forms are looked for first, so "positions" and "triangles" beside them are
    // ignored, and "lathe" wins over "roundedBox".
    if (data.contains("lathe")) {
        return LatheFromJson(data, where);
    }
    if (data.contains("roundedBox")) {
        return RoundedBoxFromJson(data, where);
    }
    if (!data.contains("positions")) {
        MeshFail(where, "missing \"positions\"");
    }
    Mesh m;
    m.positions = ReadVec3List(data, "positions", where);
    // Positions have to be read before the triangles, because each index is checked against this
    // count.
    std::size_t count = m.positions.size();
    if (count == 0) {
        MeshFail(where, "positions: the mesh has no vertices");
    }
    // When both are present, "triangles" is used and "indices" is not looked at.
    if (data.contains("triangles")) {
        const auto& tris = data["triangles"];
        if (!tris.is_array()) {
            MeshFail(where, "triangles: expected a list of [a, b, c]");
        }
        for (std::size_t i = 0; i < tris.size(); ++i) {
            std::string place = "triangles[" + std::to_string(i) + "]";
            if (!tris[i].is_array() || tris[i].size() != 3) {
                MeshFail(where, place + ": expected [a, b, c]");
            }
            for (std::size_t k = 0; k < 3; ++k) {
                m.indices.push_back(ReadIndex(tris[i][k], count, where, place));
            }
        }
    } else if (data.contains("indices")) {
        const auto& idx = data["indices"];
        if (!idx.is_array() || idx.size() % 3 != 0) {
            MeshFail(where, "indices: expected a list of vertex indices, three per triangle");
        }
        for (std::size_t i = 0; i < idx.size(); ++i) {
            m.indices.push_back(ReadIndex(idx[i], count, where, "indices[" + std::to_string(i) + "]"));
        }
    } else {
        MeshFail(where, "missing \"triangles\" (or \"indices\")");
    }
    if (data.contains("normals")) {
        m.normals = ReadVec3List(data, "normals", where);
        if (m.normals.size() != count) {
            MeshFail(where, "normals: expected " + std::to_string(count) +
                                " normals, one per position, found " + std::to_string(m.normals.size()));
        }
        // Normals in a file need not have length 1; they are brought to it here.
        for (Vec3& n : m.normals) {
            n = NormalizedOrZero(n);
        }
    } else {
        ComputeNormals(m);
    }
    return m;
}

MeshLibrary::MeshLibrary(std::filesystem::path contentRoot) : root_(std::move(contentRoot)) {}

MeshLibrary::MeshLibrary(Engine& engine) : root_(engine.contentDir()) {}

// Goes by the name alone: a content file or an added mesh may stand in for the shape. A new
// built-in shape has to be entered here, in Find's chain and in Get's message.
bool MeshLibrary::IsBuiltIn(std::string_view name) {
    static constexpr std::array<std::string_view, 5> kNames{"Box", "Plane", "Sphere", "Cylinder", "Capsule"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

const Mesh* MeshLibrary::Find(std::string_view name) {
    if (auto it = meshes_.find(name); it != meshes_.end()) {
        return it->second.get();
    }
    std::unique_ptr<Mesh> made;
    std::filesystem::path file;
    // The name becomes a single file name inside the meshes folder, so names with separators and
    // the dot names get no file path. They can still be found if they were added by hand.
    if (!root_.empty() && !name.empty() && name.find('/') == std::string_view::npos &&
        name.find('\\') == std::string_view::npos && name != "." && name != "..") {
        file = root_ / "meshes" / (std::string(name) + ".json");
    }
    // The file comes before the built-in shapes, so content can replace "Box". A file with errors
    // throws and does not fall back on the built-in one.
    if (!file.empty() && IsContentFile(file)) {
        made = std::make_unique<Mesh>(MeshFromJson(ReadJsonFile(file), file.string()));
    } else if (name == "Box") {
        made = std::make_unique<Mesh>(meshes::Box());
    } else if (name == "Plane") {
        made = std::make_unique<Mesh>(meshes::Plane());
    } else if (name == "Sphere") {
        made = std::make_unique<Mesh>(meshes::Sphere());
    } else if (name == "Cylinder") {
        made = std::make_unique<Mesh>(meshes::Cylinder());
    } else if (name == "Capsule") {
        made = std::make_unique<Mesh>(meshes::Capsule());
    } else {
        // Nothing is stored for an unknown name, so a file that appears later is found by the next
        // call.
        return nullptr;
    }
    // Taken before the move empties made. The map holds pointers, so the mesh keeps its address as
    // more are added.
    const Mesh* out = made.get();
    meshes_.emplace(std::string(name), std::move(made));
    return out;
}

const Mesh& MeshLibrary::Get(std::string_view name) {
    // Turns Find's null into an error, for callers that cannot go on without the mesh.
    if (const Mesh* m = Find(name)) {
        return *m;
    }
    std::string where = root_.empty() ? std::string("meshes") : (root_ / "meshes").string();
    throw ContentError(where + ": no mesh named \"" + std::string(name) +
                       "\" (built in: Box, Plane, Sphere, Cylinder, Capsule)");
}

const Mesh& MeshLibrary::Add(std::string name, Mesh mesh) {
    // A replaced mesh keeps its address (renderers and colliders hold it) and
    // bumps its revision so that GPU copies are remade.
    auto& slot = meshes_[std::move(name)];
    // A new name keeps the revision the mesh came with.
    if (!slot) {
        slot = std::make_unique<Mesh>(std::move(mesh));
        return *slot;
    }
    // Read before the assignment, which overwrites the slot's revision with that of the incoming
    // mesh. A slot at revision 3 ends at 4 whatever the new mesh carried.
    std::uint64_t revision = slot->revision + 1;
    *slot = std::move(mesh);
    slot->revision = revision;
    return *slot;
}

} // namespace platform
