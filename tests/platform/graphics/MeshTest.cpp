// The mesh library: the built-in shapes' sizes and facing, content meshes
// and their errors.

#include "tests/support/EngineFixture.h"

#include "platform/graphics/Mesh.h"
#include "platform/reflect/FieldCodec.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace {

// Checks meshes by their geometry rather than by stored vertex lists. One half covers shapes made
// in code, the built-in ones, lathes and rounded boxes, testing bounds, unit or outward normals
// and winding by the sign of dot products. The other half covers meshes from JSON, read through a
// MeshLibrary or handed straight to MeshFromJson, where a broken one must throw a ContentError
// that names both the file and the field. Some tests write their files to a temporary directory,
// while others read the project's own content.
struct ShapeCase {
    const char* name;
    Vec3 min;
    Vec3 max;
};

class BuiltInShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(BuiltInShapes, HaveUnitSizesAndFaceOutwards) {
    const ShapeCase& c = GetParam();
    MeshLibrary lib;
    const Mesh& m = lib.Get(c.name);
    // An empty mesh would pass the triangle loop below without a single check.
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.positions.size(), m.normals.size());
    ASSERT_EQ(m.indices.size() % 3, 0u);

    MeshBounds b = BoundsOf(m);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.min[i], c.min[i], 1e-5f) << c.name << " axis " << i;
        EXPECT_NEAR(b.max[i], c.max[i], 1e-5f) << c.name << " axis " << i;
    }
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        std::uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
        // Comes before the lookups below, since an index past the end would read outside the
        // vectors. ASSERT stops the test here.
        ASSERT_LT(std::max({ia, ib, ic}), m.positions.size());
        Vec3 a = m.positions[ia], bb = m.positions[ib], cc = m.positions[ic];
        Vec3 face = glm::cross(bb - a, cc - a);
        // The cross product is twice the triangle's area. Where it is almost zero the direction
        // means nothing.
        if (glm::length(face) < 1e-9f) {
            continue; // a sliver at a pole
        }
        // Counter-clockwise winding seen from outside: the face normal
        // agrees with the vertex normals and points away from the centre.
        Vec3 centroid = (a + bb + cc) / 3.0f;
        EXPECT_GT(glm::dot(face, m.normals[ia] + m.normals[ib] + m.normals[ic]), 0.0f)
            << c.name << " tri " << t / 3;
        // The plane goes through the origin, so its centroids are at right angles to the face
        // normal and the product would be 0. The other shapes surround the origin.
        if (std::string(c.name) != "Plane") {
            EXPECT_GT(glm::dot(face, centroid), 0.0f) << c.name << " tri " << t / 3;
        }
    }
    for (Vec3 n : m.normals) {
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Mesh, BuiltInShapes,
                         ::testing::Values(ShapeCase{"Box", Vec3(-0.5f), Vec3(0.5f)},
                                           ShapeCase{"Plane", Vec3(-0.5f, 0, -0.5f), Vec3(0.5f, 0, 0.5f)},
                                           ShapeCase{"Sphere", Vec3(-0.5f), Vec3(0.5f)},
                                           ShapeCase{"Cylinder", Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f)},
                                           ShapeCase{"Capsule", Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f)}),
                         [](const auto& param) { return std::string(param.param.name); });

class ContentMeshes : public ::testing::Test {
protected:
    // Puts the text where a library rooted at dir looks for a mesh of this name. The temporary
    // stream closes at the end of the statement, so the file is complete before anything reads it.
    // A second call with the same name replaces the file.
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir.path() / "meshes");
        std::ofstream(dir.path() / "meshes" / (name + ".json")) << text;
    }
    testing_support::TempDir dir;
};

TEST_F(ContentMeshes, LoadWithComputedNormalsAndStayAtOneAddress) {
    // Corners in the order 0, 2, 1 give the edges (0,0,1) and (1,0,0), whose cross product is
    // (0,1,0). The file holds no normals, so the library has to work this out.
    Write("Ramp", R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [[0,2,1]]})");
    MeshLibrary lib(dir.path());
    const Mesh* m = lib.Find("Ramp");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->indices, (std::vector<std::uint32_t>{0, 2, 1}));
    // Counter-clockwise seen from above: the computed normal points up.
    EXPECT_NEAR(m->normals[0].y, 1.0f, 1e-6f);
    EXPECT_EQ(lib.Find("Ramp"), m);
    // Find answers an unknown name with null, while Get throws, so callers of Get need no null
    // check.
    EXPECT_EQ(lib.Find("Nothing"), nullptr);
    EXPECT_THROW(lib.Get("Nothing"), ContentError);

    Mesh replacement = meshes::Box();
    // Adding under a name in use replaces the contents in place: pointers handed out earlier stay
    // valid and show the new mesh, and the revision rises so that a holder can notice the change.
    const Mesh& same = lib.Add("Ramp", replacement);
    EXPECT_EQ(&same, m);
    EXPECT_EQ(m->revision, 1u);
    EXPECT_EQ(m->positions.size(), replacement.positions.size());
}

TEST_F(ContentMeshes, BrokenFilesNameTheFileAndThePlace) {
    // In order: an index of 3 with only three positions, a position with two numbers, no triangle
    // list, a flat index list that is not a multiple of three, one normal for three positions, and
    // text that is not valid JSON.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [[0,1,3]]})", "triangles[0]"},
        {R"({"positions": [[0,0,0],[1,0]], "triangles": []})", "positions[1]"},
        {R"({"positions": [[0,0,0]]})", "missing \"triangles\""},
        {R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "indices": [0,1]})", "indices"},
        {R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [[0,1,2]], "normals": [[0,1,0]]})",
         "normals"},
        {R"([1, 2)", "Bad.json"},
    };
    for (const Case& c : cases) {
        Write("Bad", c.text);
        // A new library for each case, so nothing loaded for the one before can answer for this
        // file.
        MeshLibrary lib(dir.path());
        try {
            lib.Find("Bad");
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ContentError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("Bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
        }
    }
}

} // namespace

namespace {

// Lathes from parameters: the enemy's long head, his limbs, the tool
// handles, the key's bow.
TEST(MeshLathe, AProfileTurnsIntoAClosedSurfaceWithOutwardNormalsAlongItsAxis) {
    using namespace platform;
    // Each point is a radius and a place along the axis. The radius is 0 at both ends, which
    // closes the surface; the length is 1 and the widest radius 0.5.
    std::vector<Vec2> spindle{{0.0f, -0.5f}, {0.5f, -0.2f}, {0.5f, 0.2f}, {0.0f, 0.5f}};
    for (char axis : {'y', 'z', 'x'}) {
        Mesh m = meshes::Lathe(spindle, 16, axis);
        MeshBounds b = BoundsOf(m);
        Vec3 along = axis == 'y' ? Vec3(0, 1, 0) : axis == 'z' ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        EXPECT_NEAR(glm::dot(b.size(), along), 1.0f, 1e-4f) << axis << ": the profile's length lies along the axis";
        EXPECT_NEAR(b.size().x + b.size().y + b.size().z - 1.0f, 2.0f, 0.02f) << axis << ": diameter 1 across";
        ASSERT_EQ(m.positions.size(), m.normals.size());
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            // Removes the part along the axis, leaving the direction straight out from it. Points
            // within 0.1 of the axis are skipped below, because there that direction is weak or
            // zero.
            Vec3 across = m.positions[i] - along * glm::dot(m.positions[i], along);
            if (glm::length(across) > 0.1f) {
                EXPECT_GT(glm::dot(m.normals[i], across), 0.0f) << axis << ": a normal points inward";
            }
        }
    }
}

TEST(MeshLathe, TheKeysBowIsAContentLatheAndABrokenLatheNamesTheFileAndField) {
    using namespace platform;
    MeshLibrary library(UNHOOKED_CONTENT_DIR);
    for (const char* name : {"KeyBow", "EnemySkull", "EnemyTorso", "EnemyLimb", "HandleZ", "HandleX", "HangedTorso",
                             "HangedLegs"}) {
        const Mesh* m = library.Find(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_GT(m->indices.size(), 100u) << name;
    }
    // The bow is a ring: nothing near its axis.
    for (Vec3 p : library.Get("KeyBow").positions) {
        EXPECT_GT(std::hypot(p.x, p.z), 0.2f);
    }
    struct Case {
        const char* json;
        const char* field;
    };
    // In order: a profile of a single point, a negative radius, too few segments to enclose a
    // volume, and an unknown axis letter. For the radius the message must also give the index of
    // the point.
    const Case cases[] = {
        {R"({"lathe": [[0, 1]]})", "lathe"},
        {R"({"lathe": [[0, 1], [-1, 2]]})", "lathe[1]"},
        {R"({"lathe": [[0, 1], [1, 2]], "segments": 2})", "segments"},
        {R"({"lathe": [[0, 1], [1, 2]], "axis": "w"})", "axis"},
    };
    for (const Case& c : cases) {
        try {
            // Nothing is read from disk here; the path is passed in so that the error can name it.
            MeshFromJson(nlohmann::json::parse(c.json), "meshes/Bad.json");
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const ContentError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("meshes/Bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
}

// Rounded boxes from parameters: the mattress, the pillow, the bed's frame.
TEST(MeshRoundedBox, HasItsSizeRoundedEdgesAndOutwardFacesAndABrokenOneNamesTheField) {
    using namespace platform;
    // Half the height is 0.08, just over the radius of 0.07, so the inner box below keeps a
    // positive half-height of 0.01. With a larger radius the clamp's limits would cross.
    const Vec3 size{0.9f, 0.16f, 1.9f};
    Mesh m = meshes::RoundedBox(size, 0.07f, 3);
    MeshBounds b = BoundsOf(m);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.size()[i], size[i], 1e-4f) << "axis " << i;
    }
    ASSERT_EQ(m.positions.size(), m.normals.size());
    // Every point lies at the radius from the inner box (the box shrunk by
    // the radius), with its normal pointing away from it: flat faces, and
    // edges and corners that round over.
    const Vec3 inner = size * 0.5f - Vec3(0.07f);
    int onEdges = 0;
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        // The clamp finds the nearest point of the inner box. For a point at (0.45, 0, 0) that is
        // (0.38, 0, 0), which leaves an offset of 0.07 along x.
        Vec3 out = m.positions[i] - glm::clamp(m.positions[i], -inner, inner);
        EXPECT_NEAR(glm::length(out), 0.07f, 1e-4f) << "point " << i;
        // For a unit normal, 0.069 out of 0.07 allows a tilt of about ten degrees from the offset.
        EXPECT_GT(glm::dot(m.normals[i], out), 0.069f) << "point " << i;
        Vec3 a = glm::abs(out);
        // Counts the axes on which the offset is not zero: one on a flat face, two on an edge,
        // three at a corner. Two or more make it a rounded point.
        onEdges += (a.x > 1e-3f) + (a.y > 1e-3f) + (a.z > 1e-3f) >= 2 ? 1 : 0;
    }
    EXPECT_GT(onEdges, 50) << "the edges round over";
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        Vec3 pa = m.positions[m.indices[t]], pb = m.positions[m.indices[t + 1]], pc = m.positions[m.indices[t + 2]];
        Vec3 face = glm::cross(pb - pa, pc - pa);
        if (glm::length(face) > 1e-9f) {
            // The sum of the corners is three times the centroid, and only the sign matters. This
            // works because the box is convex and centred on the origin.
            EXPECT_GT(glm::dot(face, pa + pb + pc), 0.0f) << "triangle " << t / 3 << " winds inward";
        }
    }
    MeshLibrary library(UNHOOKED_CONTENT_DIR);
    for (const char* name : {"Mattress", "Pillow", "BedPost", "BedRail", "BedBoard", "Sack", "BodyWrapped"}) {
        EXPECT_NE(library.Find(name), nullptr) << name;
    }
    // In order: a side of zero, a radius above half the side of 0.5, no segments, and a size with
    // only two numbers.
    for (auto [json, field] : {std::pair{R"({"roundedBox": [1, 0, 1]})", "roundedBox"},
                               std::pair{R"({"roundedBox": [1, 1, 1], "radius": 0.6})", "radius"},
                               std::pair{R"({"roundedBox": [1, 1, 1], "segments": 0})", "segments"},
                               std::pair{R"({"roundedBox": [1, 1]})", "roundedBox"}}) {
        try {
            MeshFromJson(nlohmann::json::parse(json), "meshes/Bad.json");
            ADD_FAILURE() << json << " was accepted";
        } catch (const ContentError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("meshes/Bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find(field), std::string::npos) << what;
        }
    }
}

} // namespace
