// The dirt counter's retagging, the hide areas' usability and the debris'
// jump, through the engine with real piece templates.

#include "tests/interaction/ObjectsWorld.h"

#include "platform/physics/Rigidbody.h"

using namespace platform;
using namespace objects_tests;

// Runs one long sequence in a single world, so each step starts from the count and tags the
// previous one left, and checks both directions across the limit of two.
TEST(DirtCounter, PiecesBecomeEvidenceWhileTwoOrMoreAreCounted) {
    // +: a piece spawned and counted; -: one hidden or taken (the first left).
    struct Step {
        char op;
        int count;
        const char* tag; // of every piece still lying about
    };
    // The count may go below zero: the seventh step takes it from 0 to -1. The next three pieces
    // then count as 0, 1 and 2, so they become evidence only when the third one lies there. The
    // tags follow the counter, not the number of pieces.
    const Step steps[] = {{'+', 1, "Dirt"},      {'+', 2, "DirtAlarm"}, {'+', 3, "DirtAlarm"},
                          {'-', 2, "DirtAlarm"}, {'-', 1, "Dirt"},      {'-', 0, "Dirt"},
                          {'-', -1, "Dirt"},     {'+', 0, "Dirt"},      {'+', 1, "Dirt"},
                          {'+', 2, "DirtAlarm"}};
    World w = LoadWorld();
    std::vector<SceneObject*> lying;
    int n = 0;
    for (const Step& s : steps) {
        if (s.op == '+') {
            // The position uses n, which only grows, so no new piece lands where an earlier one
            // was put.
            lying.push_back(&w.e().Spawn("DigDirt", Vec3(static_cast<float>(n++), 0, 0), Identity()));
            w.dirt->DirtPlus();
        } else {
            // The step down to -1 has no piece left to hide, and calling front on an empty vector
            // would be undefined; the counter is lowered all the same.
            if (!lying.empty()) {
                lying.front()->SetActive(false); // out of sight, keeps its tag
                lying.erase(lying.begin());
            }
            w.dirt->DirtMinus();
        }
        EXPECT_EQ(w.dirt->DirtCount, s.count) << "after step to " << s.count;
        // Checks nothing when no piece is left, as after the steps to 0 and -1; there only the
        // count is tested.
        for (SceneObject* p : lying) {
            EXPECT_EQ(p->tag(), s.tag) << "count " << s.count;
        }
    }
}

TEST(DirtCounter, InactivePiecesKeepTheirTag) {
    World w = LoadWorld();
    SceneObject& away = w.e().Spawn("DigDirt", Vec3(1, 0, 0), Identity());
    away.SetActive(false);
    w.e().Spawn("DigDirt", Vec3(2, 0, 0), Identity());
    w.dirt->DirtPlus();
    w.dirt->DirtPlus();
    // The count is 2, which would make an active piece evidence, but the retagging passes over one
    // that is switched off.
    EXPECT_EQ(away.tag(), "Dirt");
    away.SetActive(true);
    // The counter goes from 2 to 1 and back to 2, so the retagging runs again now that the piece
    // is active.
    w.dirt->DirtMinus();
    w.dirt->DirtPlus(); // each count at two or more retags again
    EXPECT_EQ(away.tag(), "DirtAlarm");
}

TEST(HideDirtArea, UsableOnlyWhileThereIsSomethingToHide) {
    struct Case {
        int dirt;
        int bolts;
        bool dirtArea;
        bool boltArea;
    };
    // The two areas look at separate counters, as the mixed rows show. The last row has a count of
    // -1, which must be treated like having nothing to hide.
    const Case cases[] = {{0, 0, false, false},
                          {1, 0, true, false},
                          {0, 1, false, true},
                          {1, 3, true, true},
                          {0, -1, false, false}};
    World w = LoadWorld();
    int def = *w.e().tags().Layer("Default");
    int ignore = *w.e().tags().Layer("IgnorePlayerRaycast");
    for (const Case& c : cases) {
        w.inv->Dirt = c.dirt;
        w.inv->Bolt = c.bolts;
        // The areas adjust themselves during a frame, so the new counters have no effect on tag or
        // layer until one has run.
        w.Frames(1);
        for (auto [name, usable] : {std::pair{"HideArea", c.dirtArea}, std::pair{"HideBolt", c.boltArea}}) {
            SceneObject& a = w.Obj(name);
            EXPECT_EQ(a.tag(), usable ? "ActionObject" : "Untagged")
                << name << " dirt " << c.dirt << " bolts " << c.bolts;
            EXPECT_EQ(a.layer(), usable ? def : ignore) << name;
        }
    }
}

TEST(HideDirtArea, WithoutAPlayerItKeepsTheScenesTagAndLayer) {
    World w = LoadWorld();
    SceneObject& area = w.e().CreateObject("LooseArea");
    area.SetTag("ActionObject");
    area.AddComponent<game::HideDirtArea>();
    // With no dirt carried, a working area would turn Untagged, as the first row of the table
    // above shows. The tag surviving two frames therefore means that this one changes nothing.
    w.inv->Dirt = 0;
    w.Frames(2);
    EXPECT_EQ(area.tag(), "ActionObject");
    EXPECT_EQ(area.layer(), 0);
}

TEST(Debris, JumpsOffWithOneImpulseInARandomDirection) {
    World w = LoadWorld();
    std::vector<Vec3> pushes;
    for (int i = 0; i < 3; ++i) {
        SceneObject& d = w.e().CreateObject("Rubble");
        // The pieces start at x = -10, -8 and -6, far enough apart that their small boxes do not
        // touch where they are created.
        d.transform().SetPosition(Vec3(static_cast<float>(i) * 2.0f - 10.0f, 5, -10));
        auto& body = d.AddComponent<Rigidbody>();
        body.SetMass(0.5f);
        // Without gravity the speed comes from the impulse alone and can be compared again after
        // more frames.
        body.SetUseGravity(false);
        d.AddComponent<BoxCollider>().SetSize(Vec3(0.1f));
        d.AddComponent<game::Debris>();
        w.Frames(1);
        pushes.push_back(body.velocity());
        // An impulse of 2.5 on half a kilogram: 5 units per second.
        EXPECT_NEAR(glm::length(body.velocity()), 5.0f, 0.05f);
        w.Frames(3);
        EXPECT_NEAR(glm::length(body.velocity()), 5.0f, 0.05f); // once only
    }
    EXPECT_GT(glm::length(pushes[0] - pushes[1]), 0.1f);
}

TEST(PieceTemplates, TheEnemySeesTheCountedRootAndTheLookRayItsPickUpChild) {
    World w = LoadWorld();
    PhysicsWorld& physics = PhysicsOf(w.e());
    TagsAndLayers& tags = w.e().tags();
    // Every layer except the ignored one, so this ray passes through objects that the ray with all
    // layers would hit.
    LayerMask lookRay = ~tags.Mask({"IgnorePlayerRaycast"});
    struct Case {
        const char* templ;
        const char* pickUpTag;
    };
    for (const Case c :
         {Case{"DigDirt", "GrabedDirt"}, Case{"CellPiece", "GrabedDirt"}, Case{"Bolt", "ActionObject"}}) {
        SceneObject& piece = w.e().Spawn(c.templ, Vec3(-12, 0, 12), Identity());
        // No frame has run since the spawn, so the colliders must be brought to the piece's
        // position before a ray can find them.
        physics.SyncTransforms();
        Vec3 from(-12, 1.5f, 10.5f);
        // The ray starts 1.5 up and 1.5 back and aims just above the floor: the offset is (0,
        // -1.48, 1.5), about 2.1 long, so the reach of 5 is ample.
        Vec3 dir = Vec3(-12, 0.02f, 12) - from;
        auto seen = physics.Raycast(from, dir, 5.0f, LayerMask::All());
        ASSERT_TRUE(seen) << c.templ;
        EXPECT_EQ(seen->object, &piece) << c.templ;
        EXPECT_EQ(seen->object->tag(), "Dirt") << c.templ;
        // The same ray with the smaller mask gets past the root and meets its first child, so one
        // piece answers differently to the two rays.
        auto used = physics.Raycast(from, dir, 5.0f, lookRay);
        ASSERT_TRUE(used) << c.templ;
        EXPECT_EQ(used->object->tag(), c.pickUpTag) << c.templ;
        EXPECT_EQ(used->object->transform().parent(), &piece.transform()) << c.templ;
        EXPECT_EQ(&used->object->transform(), &piece.transform().child(0)) << c.templ;
        w.e().Destroy(piece);
        // The next template is spawned at the same point, so the old piece must be gone before the
        // next ray is cast.
        w.Frames(1);
    }
}
