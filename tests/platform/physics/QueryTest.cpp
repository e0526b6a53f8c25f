// Ray and sphere queries: the nearest hit by length, layer mask and trigger
// rules, never the collider the query starts in, and the hit object rule;
// whether a body would fit at a place in the fixed level.

#include "tests/platform/physics/PhysicsFixture.h"

#include <optional>

namespace physics_test {
namespace {

// Casts rays and spheres through one small scene and asks whether a body would fit at given places
// in it. SetUp lays the scene out so that hit distances follow from its numbers: the player stands
// at x = 0, the trigger Zone begins at x = 2.5, the Wall at x = 5.5, and the Crate with its child
// Lid at z = 5.5. Nothing in it drifts, because the crate has no gravity and the walker is off. A
// test that moves or disables something affects itself alone, since SetUp builds a new engine for
// each.
constexpr int kSpoonLayer = 9;

class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        MakeFloor(*engine);
        MakeBox(*engine, "Wall", Vec3(6, 2, 0), Vec3(1, 4, 10)).SetLayer(kSpoonLayer);
        MakeBox(*engine, "Zone", Vec3(3, 2, 0), Vec3(1, 4, 4), true);
        SceneObject& crate = MakeBox(*engine, "Crate", Vec3(0, 1, 6), Vec3(1, 1, 1));
        crate.AddComponent<Rigidbody>().SetUseGravity(false);
        MakeBox(*engine, "Lid", Vec3(0, 1.6f, 6), Vec3(1, 0.2f, 1), false, &crate.transform());
        MakePlayer(*engine, Vec3(0, 1, 0)).GetComponent<Walker>()->SetEnabled(false);
        Steps(1);
    }
};

// One ray and what it should hit. collider names the object that carries the struck shape, object
// the one the hit is attributed to; they differ for the lid, whose hits go to the crate. Without a
// hit, object and distance are not looked at.
struct RayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float length;
    LayerMask mask;
    QueryTriggers triggers;
    const char* collider; // null: no hit
    const char* object;
    float distance;
};

TEST_F(QueryTest, RayQueriesReportTheNearestHitByTheRules) {
    const LayerMask all = LayerMask::All();
    const LayerMask noSpoon = ~LayerMask::Of(kSpoonLayer);
    const QueryTriggers dflt = QueryTriggers::UseGlobal;
    // Rays along x at z = -3 pass beside the zone, which spans z from -2 to 2, and so meet the
    // wall first. A start at x = 6 is inside the wall; going back along -x the ray leaves the wall
    // unreported and meets the zone's far face at 3.5, which is 2.5 away.
    const RayCase cases[] = {
        {"floor from above", {0, 5, -3}, {0, -1, 0}, 10, all, dflt, "Floor", "Floor", 5},
        {"too short to reach the floor", {0, 5, -3}, {0, -1, 0}, 4.9f, all, dflt, nullptr, nullptr, 0},
        {"unnormalised direction", {0, 5, -3}, {0, -7, 0}, 10, all, dflt, "Floor", "Floor", 5},
        {"wall on its own layer", {0, 1, -3}, {1, 0, 0}, 20, all, dflt, "Wall", "Wall", 5.5f},
        {"mask without the wall's layer", {0, 1, -3}, {1, 0, 0}, 20, noSpoon, dflt, nullptr, nullptr, 0},
        {"mask of only the wall's layer",
         {0, 1, -3},
         {1, 0, 0},
         20,
         LayerMask::Of(kSpoonLayer),
         dflt,
         "Wall",
         "Wall",
         5.5f},
        {"trigger ignored by default", {1, 1, 1}, {1, 0, 0}, 20, all, dflt, "Wall", "Wall", 4.5f},
        {"trigger ignored when told",
         {1, 1, 1},
         {1, 0, 0},
         20,
         all,
         QueryTriggers::Ignore,
         "Wall",
         "Wall",
         4.5f},
        {"trigger hit when asked",
         {1, 1, 1},
         {1, 0, 0},
         20,
         all,
         QueryTriggers::Collide,
         "Zone",
         "Zone",
         1.5f},
        {"start inside the player's capsule", {0, 1, 0}, {1, 0, 0}, 20, all, dflt, "Wall", "Wall", 5.5f},
        {"start inside a trigger that counts",
         {3, 1, 0},
         {1, 0, 0},
         20,
         all,
         QueryTriggers::Collide,
         "Wall",
         "Wall",
         2.5f},
        {"start inside the wall",
         {6, 1, 0},
         {-1, 0, 0},
         20,
         all,
         QueryTriggers::Collide,
         "Zone",
         "Zone",
         2.5f},
        {"player's capsule from outside", {0, 1, -3}, {0, 0, 1}, 20, all, dflt, "Player", "Player", 2.5f},
        {"body's child collider: the body's owner",
         {0, 1.6f, 3},
         {0, 0, 1},
         20,
         all,
         dflt,
         "Lid",
         "Crate",
         2.5f},
        {"body's own collider", {0, 1, 3}, {0, 0, 1}, 20, all, dflt, "Crate", "Crate", 2.5f},
        {"zero direction", {0, 5, -3}, {0, 0, 0}, 10, all, dflt, nullptr, nullptr, 0},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RaycastHit> hit = world->Raycast(c.origin, c.direction, c.length, c.mask, c.triggers);
        if (!c.collider) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider->object().name(), c.collider);
        EXPECT_EQ(hit->object->name(), c.object);
        EXPECT_NEAR(hit->distance, c.distance, 3e-3f); // Bullet meets curved shapes to about 2 mm
        // Comes after the no-hit exit because the zero direction case cannot be normalised.
        // Distances are in world units along the unit direction, so (0, -7, 0) from height 5 still
        // gives 5.
        Vec3 dir = glm::normalize(c.direction);
        EXPECT_NEAR(glm::length(hit->point - (c.origin + dir * c.distance)), 0.0f, 3e-3f);
        EXPECT_LT(glm::dot(hit->normal, dir), -0.99f) << "normal faces the ray on these flat faces";
    }
}

TEST_F(QueryTest, HitReportsTheRigidBodyOfAChildCollider) {
    auto hit = world->Raycast(Vec3(0, 1.6f, 3), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    ASSERT_NE(hit->rigidbody, nullptr);
    EXPECT_EQ(&hit->rigidbody->object(), engine->Find("Crate"));
    EXPECT_EQ(hit->collider->attachedRigidbody(), hit->rigidbody);
    auto wall = world->Raycast(Vec3(0, 1, -3), Vec3(1, 0, 0));
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->rigidbody, nullptr);
}

TEST_F(QueryTest, RaycastAllListsEveryColliderNearestFirst) {
    auto hits =
        world->RaycastAll(Vec3(-3, 1, 0), Vec3(1, 0, 0), 20, LayerMask::All(), QueryTriggers::Collide);
    std::vector<std::string> names;
    for (const RaycastHit& h : hits) {
        names.push_back(h.collider->object().name());
    }
    // The entry faces lie at x = -0.5, 2.5 and 5.5, so the distances from x = -3 are 2.5, 5.5 and
    // 8.5.
    EXPECT_EQ(names, (std::vector<std::string>{"Player", "Zone", "Wall"}));
    // From inside the player: the player is left out.
    hits = world->RaycastAll(Vec3(0, 1, 0), Vec3(1, 0, 0), 20, LayerMask::All(), QueryTriggers::Ignore);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider->object().name(), "Wall");
}

TEST_F(QueryTest, DisabledColliderIsNotHitAndComesBackWhenEnabled) {
    auto* wall = engine->Find("Wall")->GetComponent<BoxCollider>();
    // No step runs between the changes and the rays, so switching a collider must reach the
    // queries at once. At z = -3 the ray has nothing but the wall to meet.
    wall->SetEnabled(false);
    EXPECT_FALSE(world->Raycast(Vec3(0, 1, -3), Vec3(1, 0, 0), 20));
    wall->SetEnabled(true);
    EXPECT_TRUE(world->Raycast(Vec3(0, 1, -3), Vec3(1, 0, 0), 20));
    engine->Find("Wall")->SetActive(false);
    EXPECT_FALSE(world->Raycast(Vec3(0, 1, -3), Vec3(1, 0, 0), 20));
}

TEST_F(QueryTest, SphereCastFindsTheGroundUnderTheCapsuleItStartsIn) {
    auto* mover = engine->Find("Player")->GetComponent<CharacterMover>();
    Vec3 from = engine->Find("Player")->transform().position();
    // The ground probe: the mover's radius, straight down, half the mover's height.
    auto hit = world->SphereCast(from, mover->radius(), Vec3(0, -1, 0), mover->height() * 0.5f,
                                 LayerMask::All(), QueryTriggers::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Floor");
    // The centre starts at 1.0 and the sphere touches the floor with its centre at 0.5, so it
    // travels 0.5 of the 1.0 allowed.
    EXPECT_NEAR(hit->distance, 0.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f);
    // Too short: nothing.
    EXPECT_FALSE(world->SphereCast(from, 0.5f, Vec3(0, -1, 0), 0.4f));
    // A sphere that already overlaps the floor does not report it.
    EXPECT_FALSE(world->SphereCast(Vec3(0, 0.2f, -3), 0.5f, Vec3(0, -1, 0), 2.0f));
}

TEST_F(QueryTest, SphereCastLeavesOutItsCasterAndWhatIsBelowIt) {
    // Down through the lid and the crate it is a child of, to the floor.
    auto down = [&](const SceneObject* caster) -> std::string {
        // A caster takes itself and its children out of the cast, but not its parent: the crate as
        // caster also drops the lid, while the lid as caster leaves the crate to be hit. An
        // unrelated caster such as the wall changes nothing.
        auto hit = world->SphereCast(Vec3(0, 4, 6), 0.3f, Vec3(0, -1, 0), 10, LayerMask::All(),
                                     QueryTriggers::Ignore, caster);
        return hit ? hit->collider->object().name() : "nothing";
    };
    EXPECT_EQ(down(nullptr), "Lid");
    EXPECT_EQ(down(engine->Find("Crate")), "Floor");
    EXPECT_EQ(down(engine->Find("Crate/Lid")), "Crate");
    EXPECT_EQ(down(engine->Find("Wall")), "Lid");
    // The ground probe names its player: the capsule it starts in is not even tested.
    SceneObject* player = engine->Find("Player");
    auto hit = world->SphereCast(player->transform().position(), 0.5f, Vec3(0, -1, 0), 0.9f, LayerMask::All(),
                                 QueryTriggers::Ignore, player);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Floor");
}

TEST_F(QueryTest, SphereCastHitsAWallAtTheSphereSurface) {
    auto hit = world->SphereCast(Vec3(0, 1, -3), 0.5f, Vec3(1, 0, 0), 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Wall");
    // The distance is the path of the centre, which stops 0.5 short of the face at 5.5; the point
    // lies on the face itself.
    EXPECT_NEAR(hit->distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit->point.x, 5.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
}

TEST_F(QueryTest, QueriesSeeMovedStaticCollidersAfterTheNextStep) {
    SceneObject* wall = engine->Find("Wall");
    wall->transform().SetPosition(Vec3(10, 2, 0));
    Steps(1);
    auto hit = world->Raycast(Vec3(0, 1, -3), Vec3(1, 0, 0), 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
    // Scaling a collider's object scales its shape.
    wall->transform().SetLocalScale(Vec3(3, 1, 1));
    // Brings the new scale into the physics world without running a step. The box is now 3 wide
    // about x = 10, so its near face lies at 8.5.
    world->SyncTransforms();
    hit = world->Raycast(Vec3(0, 1, -3), Vec3(1, 0, 0), 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 8.5f, 1e-3f);
    EXPECT_NEAR(wall->GetComponent<BoxCollider>()->bounds().extents.x, 1.5f, 1e-4f);
}

TEST_F(QueryTest, FitsTellsWhetherABodyMovedToAPlaceWouldCutIntoTheFixedLevel) {
    // A shovel-like body: a handle 1 long along z, a blade on a child at its
    // tip, and a large query-only pick-up box that must not count.
    SceneObject& shovel = MakeBox(*engine, "Shovel", Vec3(0, 2, -3), Vec3(0.1f, 0.1f, 1.0f));
    shovel.AddComponent<Rigidbody>().SetUseGravity(false);
    auto& pick = shovel.AddComponent<BoxCollider>();
    pick.SetSize(Vec3(1.5f));
    // The pick-up box reaches 0.75 to each side, so at x = 5.2 it would extend to 5.95, past the
    // wall face at 5.5. The case along the wall fits only if this box is left out.
    pick.SetQueryOnly(true);
    MakeBox(*engine, "Blade", Vec3(0, 2, -2.4f), Vec3(0.3f, 0.05f, 0.3f), false, &shovel.transform());
    Steps(1);
    struct Case {
        const char* where;
        Vec3 at;
        float yaw;
        bool fits;
    };
    // From the shovel's origin the blade reaches 0.75 forward and the handle 0.5 both ways. Turned
    // by 90 at x = 4.9, the handle ends at 5.4 but the blade at 5.65, inside the wall. Turned by
    // 270 at 5.2, the handle's back end reaches 5.7; at 4.8 it reaches 5.3 and fits. Half the
    // handle's thickness is 0.05, so a height of 0.052 leaves 0.002 above the floor and 0.04 sinks
    // 0.01 into it.
    const Case cases[] = {
        {"where it is", {0, 2, -3}, 0, true},
        {"by the wall, along it", {5.2f, 2, -3}, 0, true},
        {"by the wall, the blade turned into it", {4.9f, 2, -3}, 90, false},
        {"by the wall, the handle turned into it", {5.2f, 2, -3}, 90, false},
        {"by the wall, turned away from it", {5.2f, 2, -3}, 270, false},
        {"further off, turned away", {6.0f - 1.2f, 2, -3}, 270, true},
        {"in the trigger zone", {3, 2, -3}, 0, true},
        {"inside the loose crate", {0, 1, 6}, 0, true},
        {"inside the player's capsule", {0, 1, 0}, 0, true},
        {"resting on the floor", {0, 0.052f, -3}, 0, true},
        {"a centimetre into the floor", {0, 0.04f, -3}, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(world->Fits(shovel, c.at, Euler(0, c.yaw, 0)), c.fits) << c.where;
    }
    EXPECT_EQ(shovel.transform().position(), Vec3(0, 2, -3)) << "asking moves nothing";
}

} // namespace
} // namespace physics_test
