// The navigation mesh build on hand-made geometry: the agent's size, climb
// and slope decide what is walkable, bad settings fail with a reason, the
// input key tells identical inputs apart from changed ones, and a floor far
// larger than our level builds tile by tile in bounded memory.

#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

const Mat4 kIdentity(1.0f);

/// A 12 x 12 floor with its top at y = 0, around the origin.
NavGeometry Floor() {
    NavGeometry g;
    g.AddBox(kIdentity, Vec3(0, -0.1f, 0), Vec3(12, 0.2f, 12));
    return g;
}

NavMesh Build(const NavGeometry& g, const NavBuildSettings& s = {}) {
    NavBuildResult r = BuildNavMesh(g, s);
    EXPECT_EQ(r.error, "");
    return NavMesh(r.mesh);
}

bool Reaches(const NavPath& p, Vec3 to, float tolerance = 0.2f) {
    return !p.corners.empty() && !p.partial && glm::length(p.corners.back() - to) < tolerance;
}

TEST(NavMeshBuilder, PathGoesAroundAWallAndKeepsTheAgentRadiusFromIt) {
    NavGeometry g = Floor();
    g.AddBox(kIdentity, Vec3(0, 1, 0), Vec3(1, 2, 8)); // x in [-0.5, 0.5], z in [-4, 4]
    NavBuildSettings s;
    NavMesh mesh = Build(g, s);
    NavPath p = mesh.FindPath(Vec3(-3, 0, 0), Vec3(3, 0, 0));
    ASSERT_TRUE(Reaches(p, Vec3(3, 0, 0)));
    EXPECT_GT(p.corners.size(), 2u);
    EXPECT_GT(p.Length(), 2.0f * std::hypot(3.0f, 4.0f) - 0.1f);
    for (Vec3 c : p.corners) {
        bool besideWall = std::abs(c.x) < 0.5f + s.agentRadius - 0.05f;
        EXPECT_FALSE(besideWall && std::abs(c.z) < 4.0f + s.agentRadius - 0.05f)
            << "corner (" << c.x << ", " << c.z << ") is closer to the wall than the agent radius";
    }
    // The straight walk over the surface stops at the wall's eroded edge.
    NavRayHit hit = mesh.Raycast(Vec3(-3, 0, 0), Vec3(3, 0, 0));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.x, -0.5f - s.agentRadius, 0.15f);
}

TEST(NavMeshBuilder, TheAgentSizeDecidesWhatIsWalkable) {
    struct Case {
        const char* what;
        float obstacleTop;   // a block on the floor (a step) when above 0
        float ceilingBottom; // a slab over part of the floor when above 0
        NavBuildSettings settings;
        bool onTopOrUnder; // whether the point on top of the step / under the slab is walkable
    };
    NavBuildSettings tall;
    tall.agentHeight = 1.8f;
    NavBuildSettings crouched = tall;
    crouched.agentHeight = 0.9f;
    NavBuildSettings highClimb;
    highClimb.agentMaxClimb = 0.6f;
    const Case cases[] = {
        {"a 0.3 step is climbed with a 0.4 climb", 0.3f, 0, {}, true},
        {"a 0.5 step is not", 0.5f, 0, {}, false},
        {"a 0.5 step is with a 0.6 climb", 0.5f, 0, highClimb, true},
        {"a 1.0 opening is too low for a 1.8 agent", 0, 1.0f, tall, false},
        {"a 1.0 opening fits a 0.9 agent", 0, 1.0f, crouched, true},
        {"a 2.2 opening fits a 1.8 agent", 0, 2.2f, tall, true},
    };
    for (const Case& c : cases) {
        NavGeometry g = Floor();
        if (c.obstacleTop > 0) {
            g.AddBox(kIdentity, Vec3(3, c.obstacleTop / 2, 0), Vec3(4, c.obstacleTop, 12));
        }
        if (c.ceilingBottom > 0) {
            g.AddBox(kIdentity, Vec3(3, c.ceilingBottom + 0.5f, 0), Vec3(4, 1, 12));
        }
        NavMesh mesh = Build(g, c.settings);
        Vec3 target(3, c.obstacleTop, 0);
        NavPath p = mesh.FindPath(Vec3(-4, 0, 0), target);
        EXPECT_EQ(Reaches(p, target), c.onTopOrUnder) << c.what;
    }
}

TEST(NavMeshBuilder, TheSlopeLimitDecidesWhetherARampIsWalked) {
    struct Case {
        float rampDegrees;
        float maxSlope;
        bool walked;
    };
    const Case cases[] = {{20, 45, true}, {30, 45, true}, {30, 25, false}, {50, 45, false}};
    for (const Case& c : cases) {
        NavGeometry g = Floor();
        // A ramp rising along +x from x = 0 to the top of a high block.
        float rise = 1.5f;
        float run = rise / std::tan(c.rampDegrees * kDegToRad);
        g.AddBox(kIdentity, Vec3(run + 2, rise / 2, 0), Vec3(4, rise, 4));
        g.AddTriangle(Vec3(0, 0, -2), Vec3(run, rise, 2), Vec3(run, rise, -2));
        g.AddTriangle(Vec3(0, 0, -2), Vec3(0, 0, 2), Vec3(run, rise, 2));
        NavBuildSettings s;
        s.agentMaxSlope = c.maxSlope;
        NavMesh mesh = Build(g, s);
        Vec3 top(run + 2, rise, 0);
        EXPECT_EQ(Reaches(mesh.FindPath(Vec3(-4, 0, 0), top), top), c.walked)
            << c.rampDegrees << " degree ramp, slope limit " << c.maxSlope;
    }
}

TEST(NavMeshBuilder, SamplePositionFindsTheNearestWalkablePointWithinReach) {
    NavGeometry g = Floor();
    NavMesh mesh = Build(g);
    auto above = mesh.SamplePosition(Vec3(1, 2, 1), 3.0f);
    ASSERT_TRUE(above.has_value());
    EXPECT_NEAR(above->position.x, 1.0f, 1e-3f);
    EXPECT_NEAR(above->position.z, 1.0f, 1e-3f);
    EXPECT_NEAR(above->position.y, 0.0f, 0.1f);
    EXPECT_FALSE(mesh.SamplePosition(Vec3(1, 2, 1), 1.0f).has_value()) << "the ground is 2 below";
    // Beyond the floor's edge the nearest point is on the eroded border.
    auto outside = mesh.SamplePosition(Vec3(7, 0, 0), 2.0f);
    ASSERT_TRUE(outside.has_value());
    EXPECT_NEAR(outside->position.x, 6.0f - NavBuildSettings{}.agentRadius, 0.15f);
}

TEST(NavMeshBuilder, AnUnreachableDestinationGivesAPartialPathToTheNearestPoint) {
    NavGeometry g = Floor();
    // An island standing apart, beyond a gap.
    g.AddBox(kIdentity, Vec3(12, -0.1f, 0), Vec3(6, 0.2f, 6));
    NavMesh mesh = Build(g);
    NavPath p = mesh.FindPath(Vec3(0, 0, 0), Vec3(12, 0, 0));
    ASSERT_FALSE(p.corners.empty());
    EXPECT_TRUE(p.partial);
    EXPECT_NEAR(p.corners.back().x, 6.0f - NavBuildSettings{}.agentRadius, 0.15f);
}

TEST(NavMeshBuilder, BadInputFailsWithAReason) {
    struct Case {
        const char* what;
        NavGeometry geometry;
        NavBuildSettings settings;
        const char* error;
    };
    NavBuildSettings zeroCell;
    zeroCell.cellSize = 0;
    NavBuildSettings steep;
    steep.agentMaxSlope = 90;
    NavBuildSettings huge;
    huge.agentRadius = 10;
    NavGeometry badIndex = Floor();
    badIndex.triangles.push_back(999);
    badIndex.triangles.push_back(0);
    badIndex.triangles.push_back(1);
    // A floor 4,000 units wide: 10,000 tiles at the default size, refused
    // before any is built.
    NavGeometry vast;
    vast.AddBox(kIdentity, Vec3(0, -0.1f, 0), Vec3(4000, 0.2f, 4000));
    NavBuildSettings bigTile;
    bigTile.tileSize = 60; // 600 cells a side
    NavBuildSettings smallTile;
    smallTile.tileSize = 1;
    const Case cases[] = {
        {"empty", NavGeometry{}, {}, "no walkable geometry"},
        {"a floor of more tiles than a mesh may hold", vast, {}, "raise tileSize (up to 51.2 at this cellSize)"},
        {"a tile of more cells than one build may take", Floor(), bigTile, "set tileSize from 1.6 to 51.2"},
        {"a tile of fewer cells than its border", Floor(), smallTile, "set tileSize from 1.6 to 51.2"},
        {"cell size 0", Floor(), zeroCell, "cellSize"},
        {"slope 90", Floor(), steep, "agentMaxSlope"},
        {"index out of range", badIndex, {}, "out of range"},
        {"agent wider than the floor", Floor(), huge, "nothing is walkable"},
    };
    for (const Case& c : cases) {
        NavBuildResult r = BuildNavMesh(c.geometry, c.settings);
        EXPECT_TRUE(r.mesh.tiles.empty()) << c.what;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    }
    NavMeshData garbage = BuildNavMesh(Floor(), {}).mesh;
    garbage.tiles.front().assign(64, 7);
    EXPECT_THROW(NavMesh{garbage}, std::runtime_error);
}

TEST(NavMeshBuilder, TheInputKeyChangesWithAnyTriangleOrSetting) {
    NavGeometry g = Floor();
    NavBuildSettings s;
    const std::uint64_t key = NavBuildKey(g, s);
    EXPECT_EQ(NavBuildKey(Floor(), NavBuildSettings{}), key);

    NavGeometry moved = g;
    moved.vertices[4] += 0.001f;
    EXPECT_NE(NavBuildKey(moved, s), key);
    NavGeometry more = g;
    more.AddTriangle(Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1));
    EXPECT_NE(NavBuildKey(more, s), key);
    for (float NavBuildSettings::*field :
         {&NavBuildSettings::agentRadius, &NavBuildSettings::agentHeight, &NavBuildSettings::agentMaxClimb,
          &NavBuildSettings::agentMaxSlope, &NavBuildSettings::cellSize, &NavBuildSettings::cellHeight,
          &NavBuildSettings::tileSize}) {
        NavBuildSettings changed = s;
        changed.*field += 0.01f;
        EXPECT_NE(NavBuildKey(g, changed), key);
    }
}

// --- A large floor. ----------------------------------------------------------

/// A square floor `side` units wide with its top at y = 0 and, on the large
/// one, three long walls across it with their gaps at alternate ends, so
/// that the way from south to north zigzags.
NavGeometry Field(float side, bool walls) {
    NavGeometry g;
    g.AddBox(kIdentity, Vec3(0, -0.1f, 0), Vec3(side, 0.2f, side));
    if (walls) {
        const float run = side * 0.8f;
        const float shift = (side - run) / 2;
        g.AddBox(kIdentity, Vec3(-shift, 1, -side / 4), Vec3(run, 2, 1));
        g.AddBox(kIdentity, Vec3(shift, 1, 0), Vec3(run, 2, 1));
        g.AddBox(kIdentity, Vec3(-shift, 1, side / 4), Vec3(run, 2, 1));
    }
    return g;
}

/// Coarser cells than the game's keep the large floor's build short (some
/// 16 million cells); one tile covers as many world units as by default.
NavBuildSettings FieldSettings() {
    NavBuildSettings s;
    s.cellSize = 0.5f;
    return s;
}

constexpr float kFieldSide = 2000.0f;

/// Builds the large floor and walks across it; empty when all went well,
/// else what went wrong. The mesh's bytes for each square unit of floor are
/// held to those of a small floor, and the build's peak to one tile's.
std::string CrossTheField() {
    NavBuildResult small = BuildNavMesh(Field(200, false), FieldSettings());
    NavBuildResult large = BuildNavMesh(Field(kFieldSide, true), FieldSettings());
    if (!small.error.empty() || !large.error.empty()) {
        return "the build failed: " + small.error + " / " + large.error;
    }
    NavMesh smallMesh(small.mesh);
    NavMesh mesh(large.mesh);
    std::string problems;
    const double smallRate = static_cast<double>(smallMesh.bytes()) / (200.0 * 200.0);
    const double largeRate = static_cast<double>(mesh.bytes()) / (kFieldSide * kFieldSide);
    if (largeRate > 1.25 * smallRate) {
        problems += "the mesh takes " + std::to_string(largeRate) + " bytes a square unit, the small floor's " +
                    std::to_string(smallRate) + "; ";
    }
    if (large.peakBuildBytes > 2 * small.peakBuildBytes) {
        problems += "the build's peak is " + std::to_string(large.peakBuildBytes) + " bytes, the small floor's " +
                    std::to_string(small.peakBuildBytes) + "; ";
    }
    const float edge = kFieldSide / 2 - 5;
    NavPath p = mesh.FindPath(Vec3(0, 0, -edge), Vec3(0, 0, edge));
    if (!Reaches(p, Vec3(0, 0, edge), 0.5f)) {
        problems += "no path across the floor (" + std::to_string(p.corners.size()) + " corners, partial " +
                    std::to_string(p.partial) + ", ends at " +
                    (p.corners.empty() ? std::string("-")
                                       : std::to_string(p.corners.back().x) + " " + std::to_string(p.corners.back().z)) +
                    ", " + std::to_string(mesh.polygonCount()) + " polygons); ";
    } else if (p.Length() < 2 * (2 * edge)) {
        // Through the three gaps the way is some 4,150 units, the straight line 1,990.
        problems += "the path (" + std::to_string(p.Length()) + " long) does not go round the walls; ";
    }
    return problems;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceIsOurs = false; // the sanitizer reserves terabytes of it
#else
constexpr bool kAddressSpaceIsOurs = true;
#endif

/// The address space the process has mapped now.
rlim_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

TEST(NavMeshBuilder, AFloorTwoThousandUnitsWideIsBuiltTileByTileWithinAMemoryLimit) {
    // One tile over the whole floor needed some 64 bytes a cell at the peak:
    // a gigabyte here, 4 GB for a floor of 800 units at the game's cells.
    constexpr rlim_t kLimit = 64u << 20;
    if (!kAddressSpaceIsOurs) {
        EXPECT_EQ(CrossTheField(), "");
        return;
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        rlimit limit{MappedBytes() + kLimit, MappedBytes() + kLimit};
        setrlimit(RLIMIT_AS, &limit);
        std::string problems = CrossTheField();
        ssize_t written = write(out[1], problems.data(), problems.size());
        _exit(written == static_cast<ssize_t>(problems.size()) ? 0 : 3);
    }
    close(out[1]);
    std::string problems;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof(buf))) > 0;) {
        problems.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the build did not finish within " << (kLimit >> 20) << " MB more address space";
    EXPECT_EQ(problems, "");
}

} // namespace
