// Navigation through the engine, in the sandbox scene: the mesh built from
// the scene's static colliders, agents walking it, and the cache that spares
// a restart the build.

#include "tests/support/EngineFixture.h"

#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSettings.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;
using testing_support::RunFrames;

namespace {

// Places in the sandbox (docs in the scene file's object names).
const Vec3 kRoomAWest(-8, 0, 4); // west of the pillar in room A
const Vec3 kRoomAEast(-2, 0, 4); // east of it
const Vec3 kRoomB(5, 0, 4);
const Vec3 kRoomC(0, 0, 12);
const Vec3 kPlatformTop(-7.5f, 1.0f, 14.5f);
// At the x of room B and between rooms B and C in z, right on the direct way between them.
const Vec3 kUnderLowPassage(5, 0, 8);

// Gives each test its own engine with the sandbox scene loaded, so moved objects, changed settings
// and build counts do not carry over to the next test.
class SandboxNavigation : public ::testing::Test {
protected:
    // The scene must be loaded before the walker can be looked up. A failed ASSERT in SetUp makes
    // GoogleTest skip the test body, so the tests can use walker without checking it.
    void SetUp() override {
        engine = testing_support::MakeEngine();
        engine->LoadSceneNow("Sandbox");
        nav = &engine->Require<Navigation>();
        walker = engine->Find("Walker")->GetComponent<NavAgent>();
        ASSERT_NE(walker, nullptr);
    }

    // The position is set before the component is added, because adding the agent enables it and
    // puts the object on the nearest walkable ground right away. In the other order it would be
    // placed from wherever a new object starts.
    NavAgent& NewAgent(Vec3 at) {
        SceneObject& o = engine->CreateObject("Agent");
        o.transform().SetPosition(at);
        return o.AddComponent<NavAgent>();
    }

    std::unique_ptr<Engine> engine;
    // Borrowed from the engine, as is walker; neither may be used after the engine is gone.
    Navigation* nav = nullptr;
    NavAgent* walker = nullptr;
};

TEST_F(SandboxNavigation, TheMeshJoinsTheRoomsWhereAnAgentFits) {
    struct Case {
        const char* what;
        Vec3 from, to;
        bool reached;
    };
    const Case cases[] = {
        {"room A to room B through the open doorway", kRoomAWest, kRoomB, true},
        {"room A to room C through the door's doorway", kRoomAWest, kRoomC, true},
        {"up the ramp or the stairs onto the platform", kRoomC, kPlatformTop, true},
        {"room B to room C (the low passage is too low; round through A)", kRoomB, kRoomC, true},
    };
    for (const Case& c : cases) {
        NavPath p = nav->CalculatePath(c.from, c.to);
        ASSERT_FALSE(p.corners.empty()) << c.what;
        // A path to an unreachable goal still has corners, leading to the nearest point, so
        // corners alone prove nothing: the path must also be complete and end within 0.3 of the
        // goal.
        EXPECT_EQ(!p.partial && glm::length(p.corners.back() - c.to) < 0.3f, c.reached) << c.what;
    }
    // Nothing is walkable under the low passage, so B to C goes round by room A.
    EXPECT_FALSE(nav->SamplePosition(kUnderLowPassage, 0.3f).has_value());
    // Room B is at x = 5 and room C at x = 0, so a direct way has no need of negative x. A corner
    // with x below 0 shows the detour through room A.
    NavPath bc = nav->CalculatePath(kRoomB, kRoomC);
    bool throughA = false;
    for (Vec3 c : bc.corners) {
        throughA = throughA || c.x < 0.0f;
    }
    EXPECT_TRUE(throughA);
    // The loose boxes, the ball and the door are moving bodies: the floor
    // under them stays walkable.
    for (const char* prop : {"Props/Crate1", "Props/Ball"}) {
        Vec3 p = engine->Find(prop)->transform().position();
        // Asks at floor height and not at the prop's own height. The short reach of 0.2 matters: a
        // longer one could find floor beside a hole and hide that the prop had cut one.
        auto onFloor = nav->SamplePosition(Vec3(p.x, 0, p.z), 0.2f);
        EXPECT_TRUE(onFloor.has_value()) << prop;
    }
}

TEST_F(SandboxNavigation, TheWaysAreTheSameWhereverTheTileEdgesFall) {
    // The sandbox fits in one tile of the scene's size; smaller tiles put
    // seams through the doorways, the ramp, the stairs and the pillar.
    const std::pair<Vec3, Vec3> ways[] = {
        {kRoomAWest, kRoomB}, {kRoomAWest, kRoomC}, {kRoomC, kPlatformTop}, {kRoomB, kRoomC}};
    std::vector<float> lengths;
    // The lengths taken next are the reference for the smaller tiles, so they must come from a
    // mesh without seams.
    ASSERT_EQ(nav->mesh()->tileCount(), 1);
    for (const auto& [from, to] : ways) {
        lengths.push_back(nav->CalculatePath(from, to).Length());
    }
    auto* settings = engine->FindComponent<NavMeshSettings>();
    for (float tileSize : {5.0f, 2.5f}) {
        settings->tileSize = tileSize;
        // The field is written directly, so the mesh is invalidated by hand; the next call to
        // mesh() then gives one built with the new tile size.
        nav->Invalidate();
        ASSERT_NE(nav->mesh(), nullptr) << tileSize;
        // Shows that the new size took effect; with a single tile left the comparisons below would
        // pass without testing a seam.
        EXPECT_GT(nav->mesh()->tileCount(), 10) << tileSize;
        for (std::size_t i = 0; i < std::size(ways); ++i) {
            auto [from, to] = ways[i];
            NavPath p = nav->CalculatePath(from, to);
            ASSERT_FALSE(p.corners.empty()) << "tileSize " << tileSize << ", way " << i;
            EXPECT_FALSE(p.partial) << "tileSize " << tileSize << ", way " << i;
            EXPECT_LT(glm::length(p.corners.back() - to), 0.3f) << "tileSize " << tileSize << ", way " << i;
            // Seams may shift the corners a little, so 5 percent is allowed: a way of 20 units may
            // differ by 1.
            EXPECT_NEAR(p.Length(), lengths[i], 0.05f * lengths[i]) << "tileSize " << tileSize << ", way " << i;
        }
        EXPECT_FALSE(nav->SamplePosition(kUnderLowPassage, 0.3f).has_value()) << tileSize;
    }
}

TEST_F(SandboxNavigation, ATileLargerThanABuildMayTakeNamesTheSceneFileAndTheSetting) {
    engine->FindComponent<NavMeshSettings>()->tileSize = 100; // 1,000 cells a side
    // The capture has to exist before the mesh is asked for, or the error would be missed.
    LogCapture log;
    nav->Invalidate();
    EXPECT_EQ(nav->mesh(), nullptr);
    EXPECT_FALSE(walker->SetDestination(kRoomB));
    // Both mesh() and SetDestination ran into the missing mesh, yet the error is logged once, so
    // agents that keep asking do not flood the log.
    ASSERT_EQ(log.Count("no navigation mesh"), 1);
    for (const char* part : {"Sandbox.json", "object \"Navigation\": component \"NavMeshSettings\"", "set tileSize from"}) {
        EXPECT_TRUE(log.Contains(part)) << part;
    }
}

TEST_F(SandboxNavigation, AnAgentWalksAroundThePillarAndStopsWithinItsStoppingDistance) {
    ASSERT_NEAR(glm::length(walker->transform().position() - kRoomAWest), 0.0f, 0.05f);
    walker->stoppingDistance = 0.5f;
    ASSERT_TRUE(walker->SetDestination(kRoomAEast));
    EXPECT_TRUE(walker->hasPath());
    EXPECT_FALSE(walker->pathPending());
    // The straight line is 6 units and runs through the pillar. Even a path touching the pillar's
    // corners, from (-8, 4) by (-5.5, 6.5) and (-4.5, 6.5) to (-2, 4), is about 8.1 long, so the
    // check for more than 7 tells the two apart.
    const float straight = glm::length(kRoomAEast - kRoomAWest);
    float remaining = walker->remainingDistance();
    EXPECT_GT(remaining, straight + 1.0f) << "the path bends round the pillar";

    // The pillar occupies x in [-5.5, -4.5], z in [1.5, 6.5].
    auto insidePillar = [](Vec3 p) { return p.x > -5.6f && p.x < -4.4f && p.z > 1.4f && p.z < 6.6f; };
    bool sawSpeed = false;
    int frames = 0;
    // The frame limit turns a stuck agent into a failure after the loop instead of a test that
    // hangs.
    for (; frames < 1000 && walker->remainingDistance() > walker->stoppingDistance; ++frames) {
        // As the enemy's brain does: move only while farther than the stopping distance.
        Vec3 desired = walker->desiredVelocity();
        EXPECT_GT(glm::length(desired), 0.0f) << "frame " << frames;
        EXPECT_LE(glm::length(desired), walker->speed + 1e-4f);
        // The agent must come near its full speed at least once; otherwise one that crawls to the
        // goal would pass as well.
        sawSpeed = sawSpeed || glm::length(walker->velocity()) > walker->speed * 0.9f;
        RunFrames(*engine, 1);
        float now = walker->remainingDistance();
        // The way left may not grow from frame to frame, which would mean walking back or planning
        // a longer path; the small margin is for rounding.
        EXPECT_LE(now, remaining + 1e-3f) << "frame " << frames;
        remaining = now;
        EXPECT_FALSE(insidePillar(walker->transform().position())) << "frame " << frames;
    }
    EXPECT_TRUE(sawSpeed);
    EXPECT_LT(frames, 1000);
    EXPECT_LE(walker->remainingDistance(), walker->stoppingDistance);
    EXPECT_EQ(walker->desiredVelocity(), Vec3(0.0f));
    // With no desired velocity the agent brakes and stands.
    RunFrames(*engine, 60);
    EXPECT_LT(glm::length(walker->velocity()), 1e-4f);
    Vec3 end = walker->transform().position();
    // The agent still rolls on a little while it brakes, and 0.1 more than the stopping distance
    // leaves room for that.
    EXPECT_LT(glm::length(end - kRoomAEast), walker->stoppingDistance + 0.1f);
    EXPECT_NEAR(end.y, 0.0f, 0.01f) << "it stands on the floor, not on the voxel surface";
}

TEST_F(SandboxNavigation, EnablingAnAgentPlacesItsObjectOnTheNearestWalkableGround) {
    // Where the object is when the agent is added, and where it must stand straight afterwards,
    // with no frame run in between.
    struct Case {
        const char* what;
        Vec3 start;
        Vec3 placed;
    };
    const Case cases[] = {
        {"dropped from above the floor", Vec3(-8, 1.5f, 2), Vec3(-8, 0, 2)},
        {"sunk below the floor", Vec3(3, -0.5f, 5), Vec3(3, 0, 5)},
        {"above the platform", Vec3(-7.5f, 2.5f, 14.5f), kPlatformTop},
        {"inside the pillar: moved to its side", Vec3(-5, 0, 4), Vec3(-5.9f, 0, 4)},
    };
    for (const Case& c : cases) {
        NavAgent& a = NewAgent(c.start);
        Vec3 p = a.transform().position();
        EXPECT_TRUE(a.isOnNavMesh()) << c.what;
        EXPECT_NEAR(p.y, c.placed.y, 0.01f) << c.what;
        EXPECT_NEAR(p.z, c.placed.z, 0.05f) << c.what;
        if (c.placed.x < -5.5f) {
            // The exact spot beside the pillar depends on how the mesh is cut there, so just a
            // bound is checked: x at -5.8 or less, which is 0.3 out from the side at -5.5.
            EXPECT_LE(p.x, -5.5f - 0.3f) << c.what; // outside the pillar by about the radius
        } else {
            EXPECT_NEAR(p.x, c.placed.x, 0.05f) << c.what;
        }
    }
    // Far above everything there is no ground to place it on.
    LogCapture log;
    // With no ground in reach the agent stays where it was put, reports that it is off the mesh
    // and refuses destinations, and a log line gives the reason.
    NavAgent& lost = NewAgent(Vec3(0, 30, 4));
    EXPECT_FALSE(lost.isOnNavMesh());
    EXPECT_EQ(lost.transform().position(), Vec3(0, 30, 4));
    EXPECT_FALSE(lost.SetDestination(kRoomB));
    EXPECT_TRUE(log.Contains("no walkable ground"));
}

TEST_F(SandboxNavigation, MovingTheObjectByCodeMovesTheAgentWithIt) {
    ASSERT_TRUE(walker->SetDestination(kRoomB));
    float fromA = walker->remainingDistance();
    // Teleported next to the destination: the path is planned from there.
    walker->transform().SetPosition(kRoomB + Vec3(-2, 0, 0));
    // No frame has run since the move: the query itself notices the new position and plans from
    // there, so the way left is the 2 units to room B.
    EXPECT_NEAR(walker->remainingDistance(), 2.0f, 0.1f);
    EXPECT_LT(walker->remainingDistance(), fromA);
    EXPECT_NEAR(walker->nextPosition().x, kRoomB.x - 2.0f, 0.05f);
    RunFrames(*engine, 10);
    EXPECT_GT(walker->transform().position().x, kRoomB.x - 2.0f) << "it walks on from where it was put";
}

TEST_F(SandboxNavigation, WithoutUpdatePositionTheAgentOnlyTellsWhereToGo) {
    walker->updatePosition = false;
    walker->updateRotation = false;
    walker->stoppingDistance = 0.3f;
    ASSERT_TRUE(walker->SetDestination(kRoomB));
    const Vec3 start = walker->transform().position();
    RunFrames(*engine, 30);
    EXPECT_EQ(walker->transform().position(), start);
    // The agent's own position must not run ahead of the object either, or its desired velocity
    // would be worked out for a place where the object is not.
    EXPECT_EQ(walker->nextPosition().x, start.x);
    // Another mover (the enemy's root motion) walks the object along the
    // desired velocity; the agent follows the object.
    int frames = 0;
    for (; frames < 2000 && walker->remainingDistance() > walker->stoppingDistance; ++frames) {
        Vec3 v = walker->desiredVelocity();
        // Moves the object as if a frame lasted 0.02 seconds, so a desired speed of 2 units a
        // second gives a step of 0.04.
        walker->transform().SetPosition(walker->transform().position() + v * 0.02f);
        RunFrames(*engine, 1);
    }
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(walker->desiredVelocity(), Vec3(0.0f));
    EXPECT_LT(glm::length(walker->transform().position() - kRoomB), 0.5f);
}

TEST_F(SandboxNavigation, StoppingResettingAndDisablingEndTheDesiredVelocity) {
    ASSERT_TRUE(walker->SetDestination(kRoomB));
    ASSERT_GT(glm::length(walker->desiredVelocity()), 0.0f);
    // Stopping is a pause: the path is kept, and SetStopped(false) goes on along it without a new
    // SetDestination. ResetPath and disabling, further down, drop the path.
    walker->SetStopped(true);
    EXPECT_EQ(walker->desiredVelocity(), Vec3(0.0f));
    EXPECT_TRUE(walker->hasPath());
    walker->SetStopped(false);
    EXPECT_GT(glm::length(walker->desiredVelocity()), 0.0f);
    walker->ResetPath();
    EXPECT_FALSE(walker->hasPath());
    EXPECT_EQ(walker->remainingDistance(), 0.0f);
    EXPECT_EQ(walker->desiredVelocity(), Vec3(0.0f));
    // A new path is needed here because ResetPath removed the last one; without it the check after
    // disabling would prove nothing.
    ASSERT_TRUE(walker->SetDestination(kRoomB));
    walker->SetEnabled(false);
    EXPECT_FALSE(walker->hasPath());
    const Vec3 before = walker->transform().position();
    RunFrames(*engine, 20);
    EXPECT_EQ(walker->transform().position(), before) << "a disabled agent stays where it is";
}

TEST_F(SandboxNavigation, AStaticWallThatComesOrGoesDuringPlayChangesTheWayAtOnce) {
    // A dug wall or a sawn door opens a way in the middle of a run; the
    // mesh must follow, or a chasing agent stands at the old dead end.
    auto reachesRoomB = [&] {
        NavPath p = nav->CalculatePath(kRoomAWest, kRoomB);
        return !p.corners.empty() && !p.partial && glm::length(p.corners.back() - kRoomB) < 0.3f;
    };
    ASSERT_TRUE(reachesRoomB());
    ASSERT_TRUE(walker->SetDestination(kRoomB));
    // The counters run on from the scene load, so later checks compare with this value.
    const int builds = nav->stats().builds;

    SceneObject& block = engine->CreateObject("Block");
    block.transform().SetPosition(kRoomB + Vec3(0, 1.5f, 0));
    // With its centre at y = 1.5 the cube stands on the floor and covers x from 3.5 to 6.5 and z
    // from 2.5 to 5.5, with the goal in its middle.
    block.AddComponent<BoxCollider>().SetSize(Vec3(3, 3, 3));
    // No Invalidate here: one frame is enough for the navigation to notice that the static
    // colliders have changed.
    RunFrames(*engine, 1);
    EXPECT_FALSE(reachesRoomB()) << "a new wall fills the spot";
    EXPECT_TRUE(walker->pathPartial()) << "the walker's path was planned again on the new mesh";

    // Takes the geometry back to what it was at the load, so the input key matches the first mesh
    // again. The block cost one build and its removal costs none.
    block.GetComponent<BoxCollider>()->SetEnabled(false);
    RunFrames(*engine, 1);
    EXPECT_TRUE(reachesRoomB()) << "the wall is gone";
    EXPECT_FALSE(walker->pathPartial());
    EXPECT_EQ(nav->stats().builds, builds + 1) << "the first layout came back from the cache";

    // Colliders of moving bodies and triggers are not part of the mesh.
    engine->Find("Props/Ball")->GetComponentInChildren<Collider>()->SetEnabled(false);
    SceneObject& zone = engine->CreateObject("Zone");
    // Made a trigger before the next frame runs, so the navigation does not get to see it as a
    // solid box.
    zone.AddComponent<BoxCollider>().SetTrigger(true);
    RunFrames(*engine, 1);
    EXPECT_EQ(nav->stats().builds, builds + 1);
    // The one hit comes from the block's removal. Were the ball or the zone counted as geometry,
    // this or the build count would have gone up.
    EXPECT_EQ(nav->stats().memoryHits, 1);
}

TEST(NavigationAtLoad, ASceneItsMeshCannotBeBuiltForIsRefusedAndNothingOfItRuns) {
    // With an agent the mesh is built while the scene is set up; without one
    // only its limits are checked. Either way the load is refused.
    struct Case {
        const char* what;
        // A piece of JSON put behind the last object, which is why it starts with a comma; left
        // empty, the scene has no agent.
        const char* walker;
    };
    const Case cases[] = {
        {"an agent asks for the mesh at the load", R"(, {"name": "Walker", "components": [{"type": "NavAgent"}]})"},
        {"nothing needs the mesh yet", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const std::string file = (dir.path() / "Big.json").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the engine reads it. The tile size of 0.5 is below the smallest
        // allowed, 1.6.
        std::ofstream(file) << R"({"objects": [
            {"name": "Floor", "scale": [20, 0.2, 20], "components": [{"type": "BoxCollider"}]},
            {"name": "Navigation", "components": [{"type": "NavMeshSettings", "tileSize": 0.5}]})"
                            << c.walker << "]}";
        auto engine = testing_support::MakeEngine();
        try {
            engine->LoadSceneNow(file);
            // Reached when no exception came; the checks after the try block still run, since
            // ADD_FAILURE does not leave the test.
            ADD_FAILURE() << "the scene was loaded";
        } catch (const ContentError& e) {
            const std::string message = e.what();
            for (const char* part : {"Big.json", "object \"Navigation\": component \"NavMeshSettings\"",
                                     "set tileSize from 1.6 to 51.2"}) {
                EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
            }
        }
        // The refused load must leave no half-built scene behind: no root objects, no walker and
        // no scene name.
        EXPECT_TRUE(engine->roots().empty());
        EXPECT_EQ(engine->Find("Walker"), nullptr);
        EXPECT_TRUE(engine->sceneName().empty());
        // The next scene loads as ever.
        engine->LoadSceneNow("Sandbox");
        EXPECT_NE(engine->Require<Navigation>().mesh(), nullptr);
    }
}

TEST(NavigationCache, ARestartWithTheSameSceneReusesTheMesh) {
    auto engine = testing_support::MakeEngine();
    engine->LoadSceneNow("Sandbox");
    Navigation& nav = engine->Require<Navigation>();
    ASSERT_NE(nav.mesh(), nullptr);
    const std::uint64_t key = nav.meshKey();
    const NavMesh* first = nav.mesh();
    EXPECT_EQ(nav.stats().builds, 1);

    engine->LoadSceneNow("Sandbox");
    ASSERT_NE(nav.mesh(), nullptr);
    EXPECT_EQ(nav.stats().builds, 1);
    EXPECT_EQ(nav.stats().memoryHits, 1);
    EXPECT_EQ(nav.meshKey(), key);
    // The same address, not just an equal key: the mesh object itself outlived the reload, and the
    // memory cache handed it out again.
    EXPECT_EQ(nav.mesh(), first);

    // A change to the static geometry is a new input: built again.
    engine->Find("Level/Pillar")->transform().SetPosition(Vec3(-5, 1.5f, 3));
    // Moving the pillar from z = 4 to z = 3 changes its triangles and with them the key.
    // Invalidate has the change looked at now, without running a frame.
    nav.Invalidate();
    ASSERT_NE(nav.mesh(), nullptr);
    EXPECT_NE(nav.meshKey(), key);
    EXPECT_EQ(nav.stats().builds, 2);
}

TEST(NavigationCache, TheCacheFolderSparesTheNextRunTheBuild) {
    testing_support::TempDir dir;
    std::uint64_t key = 0;
    {
        auto engine = testing_support::MakeEngine();
        // Set before the scene is loaded, because the walker in it asks for the mesh during the
        // load; a folder set later would miss that build.
        engine->Require<Navigation>().SetCacheFolder(dir.path());
        engine->LoadSceneNow("Sandbox");
        Navigation& nav = engine->Require<Navigation>();
        ASSERT_NE(nav.mesh(), nullptr);
        EXPECT_EQ(nav.stats().builds, 1);
        key = nav.meshKey();
    }
    {
        // The first engine and its memory cache are gone at the end of the block above, so the
        // mesh can come from the folder alone: no builds and one disk hit.
        auto engine = testing_support::MakeEngine();
        engine->Require<Navigation>().SetCacheFolder(dir.path());
        engine->LoadSceneNow("Sandbox");
        Navigation& nav = engine->Require<Navigation>();
        ASSERT_NE(nav.mesh(), nullptr);
        EXPECT_EQ(nav.stats().builds, 0);
        EXPECT_EQ(nav.stats().diskHits, 1);
        EXPECT_EQ(nav.meshKey(), key);
        // A matching key does not show that the data read back is whole, so a path is asked for as
        // well.
        EXPECT_FALSE(nav.CalculatePath(kRoomAWest, kRoomB).corners.empty());
    }
    // A cache file cut short (a run killed while writing it) is reported and
    // the mesh built again.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        // Half of each file is left, so the file is still found under its name but its content is
        // incomplete.
        std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) / 2);
    }
    LogCapture log;
    auto engine = testing_support::MakeEngine();
    engine->Require<Navigation>().SetCacheFolder(dir.path());
    engine->LoadSceneNow("Sandbox");
    Navigation& nav = engine->Require<Navigation>();
    ASSERT_NE(nav.mesh(), nullptr);
    // The damaged file costs one build and a log line, and the scene still loads with a mesh.
    EXPECT_EQ(nav.stats().builds, 1);
    EXPECT_TRUE(log.Contains("building again"));
}

} // namespace
