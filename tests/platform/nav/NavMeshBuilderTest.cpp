// The navigation mesh build on hand-made geometry: the agent's size, climb
// and slope decide what is walkable, bad settings fail with a reason, and
// the input key tells identical inputs apart from changed ones.

#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMesh.h"

#include <gtest/gtest.h>

#include <cmath>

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
    NavBuildResult r = BuildNavTile(g, s);
    EXPECT_EQ(r.error, "");
    return NavMesh(r.tile);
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
    // A floor 2,000 units wide: 400 million cells at the default size, capped
    // before anything is allocated.
    NavGeometry vast;
    vast.AddBox(kIdentity, Vec3(0, -0.1f, 0), Vec3(2000, 0.2f, 2000));
    const Case cases[] = {
        {"empty", NavGeometry{}, {}, "no walkable geometry"},
        {"a floor too large for the cell size", vast, {}, "raise cellSize in NavMeshSettings"},
        {"cell size 0", Floor(), zeroCell, "cellSize"},
        {"slope 90", Floor(), steep, "agentMaxSlope"},
        {"index out of range", badIndex, {}, "out of range"},
        {"agent wider than the floor", Floor(), huge, "nothing is walkable"},
    };
    for (const Case& c : cases) {
        NavBuildResult r = BuildNavTile(c.geometry, c.settings);
        EXPECT_TRUE(r.tile.empty()) << c.what;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    }
    EXPECT_THROW(NavMesh(std::vector<unsigned char>(64, 7)), std::runtime_error);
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
          &NavBuildSettings::agentMaxSlope, &NavBuildSettings::cellSize, &NavBuildSettings::cellHeight}) {
        NavBuildSettings changed = s;
        changed.*field += 0.01f;
        EXPECT_NE(NavBuildKey(g, changed), key);
    }
}

} // namespace
