// The action objects through the engine: availability, the disguise on the
// hook, staged digs and their dirt, bolts and screwed objects, boxes, locked
// doors, the axe wall and the cutscene trigger, with the checkpoints they
// record in the preference store.

#include "tests/interaction/ObjectsWorld.h"

#include "platform/anim/Animator.h"

#include <cmath>

using namespace platform;
using namespace objects_tests;

namespace {

/// Index of the one active stage, or -1 when none or several are active.
int ShownStage(const game::ActionObject& a) {
    // Starts at -1 so that a list with no active stage gives -1; the loop cannot stop at the first
    // hit, because a later active stage must still turn the answer into -1.
    int shown = -1;
    for (std::size_t i = 0; i < a.WallHoleStages.size(); ++i) {
        if (a.WallHoleStages[i]->activeSelf()) {
            // With stages 2 and 4 both active, the pass for 4 finds 2 already in shown and returns
            // -1, so a stage left on by mistake fails the test instead of being hidden by the
            // other one.
            if (shown != -1) {
                return -1;
            }
            shown = static_cast<int>(i);
        }
    }
    return shown;
}

// Tests a point against the world bounds of the area's collider: x and z may lie anywhere within
// the extents, but y has to match the centre's height. The small tolerance absorbs float rounding
// at the edges.
bool InsideFloorOf(World& w, std::string_view area, Vec3 p) {
    Bounds b = w.Obj(area).GetComponent<Collider>()->bounds();
    return std::abs(p.x - b.center.x) <= b.extents.x + 1e-4f &&
           std::abs(p.z - b.center.z) <= b.extents.z + 1e-4f && std::abs(p.y - b.center.y) < 1e-4f;
}

/// Pitch and roll of a rotation that should be a pure yaw are both zero.
bool OnlyYaw(Quat q) {
    // A turn about the vertical axis leaves the up vector where it was, while a tilt by an angle t
    // moves its tip by 2 sin(t/2). The limit of 1e-4 therefore allows a tilt of roughly 0.006
    // degrees.
    Vec3 up = q * axis::up;
    return glm::length(up - axis::up) < 1e-4f;
}

} // namespace

// Sets the two carried counters by hand and asks each object afresh. The hook wants the body, the
// hung body wants the sack, and the remaining objects do not depend on either counter in the cases
// listed.
TEST(ActionObject, AvailabilityDependsOnWhatIsCarried) {
    struct Case {
        const char* object;
        int deadBody;
        int sack;
        bool available;
    };
    const Case cases[] = {
        {"Hook", 0, 0, false},
        {"Hook", 1, 0, true},
        {"Hook", 0, 1, false},
        {"HookedGroup/HungBody", 0, 0, false},
        {"HookedGroup/HungBody", 0, 1, true},
        {"HookedGroup/HungBody", 1, 0, false},
        {"BedBody", 0, 0, true},
        {"DigWall", 0, 0, true},
        {"MetalDoor", 0, 0, true},
        {"Crate", 1, 1, true},
    };
    // One world serves the whole table, which works because each case overwrites both counters and
    // nothing is used, only asked.
    World w = LoadWorld();
    for (const Case& c : cases) {
        w.inv->DeadBody = c.deadBody;
        w.inv->Sack = c.sack;
        game::ActionObject& a = w.Action(c.object);
        // Starting from the opposite of the expected answer forces CheckAvailable to write the
        // flag both ways; a call that left it alone would fail every case.
        a.Available = !c.available;
        a.CheckAvailable();
        EXPECT_EQ(a.Available, c.available) << c.object << " body " << c.deadBody << " sack " << c.sack;
    }
}

TEST(ActionObject, BoxesStartClosedAndTheMenuLooksNothingUp) {
    World w = LoadWorld();
    for (const char* name : {"Crate", "WallCage"}) {
        auto* anim = w.Obj(name).GetComponent<Animator>();
        EXPECT_TRUE(anim->IsInState("Close")) << name;
        // A normalized time of 1 or more means the Close clip is already at its end once the world
        // is loaded, so the box is shown shut and not in the act of closing.
        EXPECT_GE(anim->GetNormalizedTime(0), 1.0f) << name;
        EXPECT_EQ(w.Action(name).playerObject(), w.player) << name;
    }
    World menu = LoadWorld("MenuObjects.json");
    // An assertion, since the two checks below only mean something if this really is the menu
    // scene.
    ASSERT_EQ(menu.e().sceneName(), "Menu");
    EXPECT_EQ(menu.Action("Crate").playerObject(), nullptr);
    EXPECT_EQ(menu.Action("Crate").m_Animator, nullptr);
}

// One chain in one world, where each use supplies what the next one needs: the bed body fills
// DeadBody, the hook turns that into HangadBody, the sack is picked up, and the hung body is then
// covered with it. The steps cannot be reordered.
TEST(ActionObject, TheBodyIsCarriedHungAndCovered) {
    World w = LoadWorld();
    w.Action("BedBody").DoSmthng();
    EXPECT_FALSE(w.Obj("BedBody").activeSelf());
    EXPECT_TRUE(w.bodyParent->activeSelf());
    EXPECT_EQ(w.inv->DeadBody, 1);
    EXPECT_TRUE(w.ray->Grabed);

    game::ActionObject& hook = w.Action("Hook");
    // No frame runs between the uses, so the flag is refreshed by hand before it is read.
    hook.CheckAvailable();
    ASSERT_TRUE(hook.Available);
    hook.DoSmthng();
    EXPECT_FALSE(w.bodyParent->activeSelf());
    EXPECT_TRUE(w.Obj("Hook/DeadBody").activeSelf());
    EXPECT_EQ(w.inv->DeadBody, 0);
    EXPECT_EQ(w.inv->HangadBody, 1);
    EXPECT_FALSE(w.ray->Grabed);
    EXPECT_FALSE(w.ColliderOn("Hook"));
    EXPECT_EQ(w.enemy->GetComponent<game::ThirdPersonCharacter>()->LoseHints, 2);

    w.Action("SackFloor").DoSmthng();
    EXPECT_FALSE(w.Obj("SackFloor").activeSelf());
    EXPECT_EQ(w.inv->Sack, 1);

    game::ActionObject& hung = w.Action("HookedGroup/HungBody");
    // Read before the use, so that the 1 found afterwards is known to come from the covering and
    // not from the loaded world.
    EXPECT_EQ(w.Stored("coverBody"), 0);
    hung.DoSmthng();
    EXPECT_FALSE(w.Obj("PlayerMiss").activeSelf());
    EXPECT_TRUE(w.Obj("HookedGroup/SackHang").activeSelf());
    EXPECT_EQ(w.Obj("HookedGroup/HungBody").tag(), "Untagged");
    EXPECT_FALSE(w.ColliderOn("HookedGroup/HungBody"));
    EXPECT_EQ(w.Stored("coverBody"), 1);
    // The checkpoint has to reach the scene's save object as well as the preference store; the two
    // are checked separately because either could be updated without the other.
    EXPECT_EQ(w.save->coverBody, 1);
}

TEST(ActionObject, HangingWithoutTheBodyDoesNothing) {
    World w = LoadWorld();
    // Calls HangBody directly, past the availability flag, to show that the method itself checks
    // for a carried body.
    w.Action("Hook").HangBody();
    EXPECT_FALSE(w.Obj("Hook/DeadBody").activeSelf());
    EXPECT_EQ(w.inv->HangadBody, 0);
    EXPECT_EQ(w.enemy->GetComponent<game::ThirdPersonCharacter>()->LoseHints, 0);
}

// Drives the dig by hand: WhileTimingDo stands for one step of the timed action and DoSmthng for
// its completion. Four steps reach stage 4, and the finish adds stage 5 together with the fifth
// piece.
TEST(ActionObject, ADigShowsAStageAndDropsAPiecePerStepThenFinishes) {
    World w = LoadWorld();
    game::ActionObject& wall = w.Action("DigWall");
    for (int step = 1; step <= 4; ++step) {
        wall.WhileTimingDo();
        EXPECT_EQ(wall.StageIndex, step);
        EXPECT_EQ(ShownStage(wall), step);
        EXPECT_EQ(w.dirt->DirtCount, step);
        EXPECT_TRUE(w.ColliderOn("DigWall")) << step;
    }
    // The steps alone must not save anything, so that a dig broken off halfway leaves no
    // checkpoint behind.
    EXPECT_EQ(w.Stored("diggedWall"), 0);
    wall.DoSmthng();
    EXPECT_EQ(ShownStage(wall), 5);
    EXPECT_EQ(w.dirt->DirtCount, 5);
    EXPECT_FALSE(w.ColliderOn("DigWall"));
    EXPECT_EQ(w.Stored("diggedWall"), 1);
    // The saw and floor checkpoints stay at 0, which shows that the finish picks the key belonging
    // to this object and does not write its neighbours' keys.
    EXPECT_EQ(w.Stored("sawedDoor"), 0);
    EXPECT_EQ(w.Stored("digedFloor"), 0);
    // The dig uncovers what was hidden behind the wall: all its colliders.
    for (Collider* c : w.Obj("Uncovered").GetComponents<Collider>()) {
        EXPECT_TRUE(c->enabled());
    }
    // Five pieces of dirt in the dig area, lying flat, all alarm evidence by now.
    auto pieces = w.Copies("DigDirt");
    // An assertion, because the comparison at the end indexes the first two pieces.
    ASSERT_EQ(pieces.size(), 5u);
    for (SceneObject* p : pieces) {
        EXPECT_TRUE(InsideFloorOf(w, "DigArea", p->transform().position()));
        EXPECT_TRUE(OnlyYaw(p->transform().rotation()));
        // The pieces lie at the root of the scene, so hiding or moving the wall would not take
        // them along.
        EXPECT_EQ(p->transform().parent(), nullptr);
        EXPECT_EQ(p->tag(), "DirtAlarm");
    }
    // Random spots, not all in one place.
    EXPECT_GT(glm::length(pieces[0]->transform().position() - pieces[1]->transform().position()), 1e-3f);
}

// The counterpart of the full dig: here the stages run out while the timed steps are still going,
// so the last stage has to end the hole without waiting for DoSmthng.
TEST(ActionObject, ASawWithTooFewStagesEndsAtItsLastStageBeforeTheFinish) {
    World w = LoadWorld();
    game::ActionObject& door = w.Action("CellDoor");
    door.WhileTimingDo();
    door.WhileTimingDo();
    EXPECT_TRUE(w.ColliderOn("CellDoor"));
    door.WhileTimingDo(); // stage 3 of 4 is the last: the collider goes off here
    EXPECT_EQ(ShownStage(door), 3);
    EXPECT_FALSE(w.ColliderOn("CellDoor"));
    EXPECT_EQ(w.Stored("sawedDoor"), 0); // only the finish records the saw
    door.WhileTimingDo();                // the hole is finished: no more stages, but a piece still falls
    EXPECT_EQ(door.StageIndex, 3);
    // Four steps give four pieces although only three stages were shown: the drop follows the
    // step, not the stage. They are copies of this object's own template, so no DigDirt appears.
    EXPECT_EQ(w.Copies("CellPiece").size(), 4u);
    EXPECT_TRUE(w.Copies("DigDirt").empty());
}

// Each pass tries the cage first and removes a bolt second, so the fourth try is made with a
// single bolt left and must still fail. Only the fifth use, with the count at 0, opens it.
TEST(ActionObject, BoltsHoldTheCageUntilTheLastIsRemoved) {
    World w = LoadWorld();
    game::ActionObject& cage = w.Action("WallCage");
    auto* anim = w.Obj("WallCage").GetComponent<Animator>();
    for (int i = 0; i < 4; ++i) {
        cage.DoSmthng(); // still held shut
        EXPECT_FALSE(cage.isOpen()) << i;
        std::string bolt = "CageBolt" + std::to_string(i);
        w.Action(bolt).DoSmthng();
        EXPECT_FALSE(w.Obj(bolt).activeSelf());
        // The cage's own count falls from 4: after the pass with i = 0 it is 3, and after i = 3 it
        // is 0.
        EXPECT_EQ(cage.bolt, 3 - i);
        // A removed bolt falls as a loose copy that counts as dirt, just as a piece from a dig
        // does.
        EXPECT_EQ(w.dirt->DirtCount, i + 1);
    }
    ASSERT_EQ(w.Copies("Bolt").size(), 4u);
    // Checked after the last bolt but before the next use: removing bolts neither opens the cage
    // nor makes its contents reachable.
    EXPECT_FALSE(w.Obj("CageContents").GetComponent<Collider>()->enabled());
    EXPECT_EQ(w.Stored("screwCage"), 0);
    cage.DoSmthng();
    EXPECT_TRUE(cage.isOpen());
    EXPECT_TRUE(anim->GetBool("Open"));
    EXPECT_TRUE(w.Obj("CageContents").GetComponent<Collider>()->enabled());
    EXPECT_FALSE(w.ColliderOn("WallCage"));
    EXPECT_EQ(w.Stored("screwCage"), 1);
    cage.DoSmthng(); // closes again; its own collider stays off
    EXPECT_FALSE(cage.isOpen());
    EXPECT_FALSE(anim->GetBool("Open"));
    EXPECT_FALSE(w.Obj("CageContents").GetComponent<Collider>()->enabled());
    EXPECT_FALSE(w.ColliderOn("WallCage"));
}

TEST(ActionObject, ALooseBoltIsPickedUpFromItsGarbageChild) {
    World w = LoadWorld();
    w.Action("CageBolt0").DoSmthng();
    // Two bolts are needed here, since loose pieces become DirtAlarm only once the counter reaches
    // 2.
    w.Action("CageBolt1").DoSmthng();
    auto loose = w.Copies("Bolt");
    ASSERT_EQ(loose.size(), 2u);
    EXPECT_EQ(loose[0]->tag(), "DirtAlarm");
    w.Frames(1); // the copies look the player up before their first frame
    // The use goes to the first child, not to the counted root; hiding the root afterwards takes
    // both out of the scene.
    SceneObject& pickup = loose[0]->transform().child(0).object();
    EXPECT_EQ(pickup.layer(), *w.e().tags().Layer("Garbage"));
    pickup.GetComponent<game::ActionObject>()->DoSmthng();
    EXPECT_FALSE(loose[0]->activeSelf());
    EXPECT_EQ(w.inv->Bolt, 1);
    EXPECT_EQ(w.dirt->DirtCount, 1);
    // The pick-up lowers the count from 2 to 1, so the bolt left behind is turned back from
    // evidence into plain dirt.
    EXPECT_EQ(loose[1]->tag(), "Dirt");
}

TEST(ActionObject, HiddenBoltsRecordTheCheckpointFromTheSeventhOn) {
    World w = LoadWorld();
    game::ActionObject& hide = w.Action("HideBolt");
    hide.DoSmthng(); // nothing carried
    EXPECT_TRUE(w.Copies("Bolt").empty());
    w.inv->Bolt = 8;
    for (int n = 1; n <= 8; ++n) {
        // Clearing the key before each use shows which uses write it. Without this the 1 stored by
        // the seventh bolt would still be there for the eighth and hide a missing write.
        w.e().prefs().DeleteKey("boltDroped");
        hide.DoSmthng();
        EXPECT_EQ(w.inv->DropedBolt, n);
        EXPECT_EQ(w.inv->Bolt, 8 - n);
        EXPECT_EQ(w.Stored("boltDroped"), n >= 7 ? 1 : 0) << n;
    }
    EXPECT_EQ(w.dirt->DirtCount, 0); // hidden bolts are never counted
    auto hidden = w.Copies("Bolt");
    ASSERT_EQ(hidden.size(), 8u);
    for (SceneObject* b : hidden) {
        // Hidden bolts hang under the hiding spot, unlike dug pieces, which have no parent.
        EXPECT_EQ(b->transform().parent(), &w.Obj("BoltSpot").transform());
        EXPECT_TRUE(InsideFloorOf(w, "BoltSpot", b->transform().position()));
        EXPECT_TRUE(OnlyYaw(b->transform().rotation()));
        for (Collider* c : b->GetComponentsInChildren<Collider>(true)) {
            EXPECT_FALSE(c->enabled()) << c->object().path();
        }
    }
}

// Runs once for a heap and once for a bar piece, in a new world each time. A second piece stays on
// the floor throughout, to show the retagging when the count drops from 2 to 1.
TEST(ActionObject, ACarriedPieceIsLaidInTheHideAreaAndNoLongerCounted) {
    struct Case {
        const char* templ;
        float pitch;
    };
    for (const Case c : {Case{"DigDirt", 0.0f}, Case{"CellPiece", -90.0f}}) {
        World w = LoadWorld();
        SceneObject& piece = w.e().Spawn(c.templ, Vec3(5, 0, 5), Identity());
        // Spawning does not count a piece, so each spawn is paired with a DirtPlus call; the
        // second brings the count to 2, which the tag check below relies on.
        w.dirt->DirtPlus();
        SceneObject& other = w.e().Spawn("DigDirt", Vec3(4, 0, 4), Identity());
        w.dirt->DirtPlus();
        ASSERT_EQ(piece.tag(), "DirtAlarm");
        // What picking up leaves: colliders off, the piece in the hands.
        for (Collider* col : piece.GetComponentsInChildren<Collider>()) {
            col->SetEnabled(false);
        }
        w.ray->GrabedDirt = &piece;
        w.ray->Grabed = true;
        w.ray->DirtGrabed = true;
        w.inv->Dirt = 1;

        w.Action("HideArea").DoSmthng();
        EXPECT_EQ(piece.transform().parent(), &w.Obj("HideSpot").transform()) << c.templ;
        EXPECT_TRUE(InsideFloorOf(w, "HideSpot", piece.transform().position())) << c.templ;
        // Yaw is free; the pitch tells a bar piece from a heap.
        Vec3 fwd = piece.transform().rotation() * axis::forward;
        // Forward's height is the sine of the upward tilt, and the minus sign turns it into pitch:
        // a piece facing straight up has y = 1 and gives -90. The clamp keeps a value such as
        // 1.0000001 from making asin return NaN.
        float pitch = -std::asin(std::clamp(fwd.y, -1.0f, 1.0f)) * kRadToDeg;
        // The tolerance is wide because asin is steep near 1: a y that is too small by 1e-7
        // already shifts the result by about 0.026 degrees.
        EXPECT_NEAR(pitch, c.pitch, 0.05f) << c.templ;
        EXPECT_FALSE(w.ray->Grabed);
        EXPECT_FALSE(w.ray->DirtGrabed);
        EXPECT_EQ(w.inv->Dirt, 0);
        EXPECT_EQ(w.dirt->DirtCount, 1);
        EXPECT_EQ(other.tag(), "Dirt");
        for (Collider* col : piece.GetComponentsInChildren<Collider>(true)) {
            EXPECT_FALSE(col->enabled());
        }
        // Nothing carried: a second use does nothing.
        w.Action("HideArea").DoSmthng();
        EXPECT_EQ(w.dirt->DirtCount, 1);
    }
}

TEST(ActionObject, ABoxTogglesItsContents) {
    World w = LoadWorld();
    game::ActionObject& crate = w.Action("Crate");
    Collider* contents = w.Obj("CrateContents").GetComponent<Collider>();
    // Opening, closing and opening again shows that the use is a toggle and that closing leaves
    // the crate usable.
    for (bool open : {true, false, true}) {
        crate.DoSmthng();
        EXPECT_EQ(crate.isOpen(), open);
        EXPECT_EQ(w.Obj("Crate").GetComponent<Animator>()->GetBool("Open"), open);
        EXPECT_EQ(contents->enabled(), open);
    }
    EXPECT_TRUE(w.Obj("CrateSound").activeSelf()); // the completion sound
    // The crate keeps its own collider after opening, unlike the cage, which loses it.
    EXPECT_TRUE(w.ColliderOn("Crate"));
}

// Tries each door with its own key and with the other door's key. Key fits only the metal door and
// Key1 only the home door; a refused metal door shows its hint, while a refused home door shows
// none.
TEST(ActionObject, EachLockedDoorNeedsItsOwnKey) {
    struct Case {
        const char* door;
        int key;
        int key1;
        bool opens;
        bool hint;
        int doorOpened;
        bool homeOpened;
    };
    const Case cases[] = {
        {"MetalDoor", 0, 1, false, true, 0, false}, {"MetalDoor", 1, 0, true, false, 1, false},
        {"MetalDoor", 0, 0, false, true, 0, false}, {"HomeDoor", 1, 0, false, false, 0, false},
        {"HomeDoor", 0, 1, true, false, 0, true},
    };
    for (const Case& c : cases) {
        // A new world per case, since an opened door leaves its lock hidden, its collider off and
        // possibly a stored checkpoint.
        World w = LoadWorld();
        w.inv->Key = c.key;
        w.inv->Key1 = c.key1;
        std::string door = c.door;
        std::string lock = door == "MetalDoor" ? "MetalLock" : "HomeLock";
        std::string hint = door == "MetalDoor" ? "MetalHint" : "HomeHint";
        w.Action(door).DoSmthng();
        std::string what = door + " key " + std::to_string(c.key) + " key1 " + std::to_string(c.key1);
        EXPECT_EQ(!w.Obj(lock).activeSelf(), c.opens) << what;
        EXPECT_EQ(w.Obj(door).GetComponent<Animator>()->GetBool("Open"), c.opens) << what;
        EXPECT_EQ(!w.ColliderOn(door), c.opens) << what;
        EXPECT_EQ(w.Obj(hint).activeSelf(), c.hint) << what;
        // The two doors report differently: the metal door through the stored checkpoint, the home
        // door through the flag on the ray object.
        EXPECT_EQ(w.Stored("doorOpened"), c.doorOpened) << what;
        EXPECT_EQ(w.ray->HomeDoorOpened, c.homeOpened) << what;
    }
}

TEST(ActionObject, TheMetalDoorRecordsItsCheckpointEvenWhenAlreadyOpen) {
    World w = LoadWorld();
    w.inv->Key = 1;
    // With the lock already hidden, the use still writes the checkpoint but skips the opening, so
    // the animator and the collider keep the state they had.
    w.Obj("MetalLock").SetActive(false); // opened by the restore
    w.Action("MetalDoor").DoSmthng();
    EXPECT_EQ(w.Stored("doorOpened"), 1);
    EXPECT_FALSE(w.Obj("MetalDoor").GetComponent<Animator>()->GetBool("Open"));
    EXPECT_TRUE(w.ColliderOn("MetalDoor"));
}

TEST(ActionObject, AxeBlowsBreakTheWallAndAlarmTheEnemyEachTime) {
    World w = LoadWorld();
    game::ActionObject& wall = w.Action("AxeWall");
    auto* brain = w.enemy->GetComponent<game::AICharacterControl>();
    auto* body = w.enemy->GetComponent<game::ThirdPersonCharacter>();
    Collider* spot = w.Obj("Round/SafeEnemyTarget").GetComponent<Collider>();

    wall.DoSmthng(); // no pickaxe in hand
    EXPECT_EQ(wall.StageIndex, 0);
    w.inv->PickAxe = 1;
    // While CoolDown is set a blow is dropped whole: no stage, no new target, no hints and no
    // enabled spot.
    w.fpc->CoolDown = true;
    wall.DoSmthng(); // the enemy is still on its way: nothing at all
    EXPECT_EQ(wall.StageIndex, 0);
    EXPECT_NE(brain->target, &spot->object().transform());
    EXPECT_EQ(body->LoseHints, 0);
    EXPECT_FALSE(spot->enabled());

    for (int blow = 1; blow <= 2; ++blow) {
        // The blow sets CoolDown itself, so it has to be cleared before the next one can count.
        // Target and hints are reset too, so that the second blow must set them again and cannot
        // pass on what the first left.
        w.fpc->CoolDown = false; // the enemy has gone back to its round
        brain->target = nullptr;
        body->LoseHints = 0;
        wall.DoSmthng();
        EXPECT_EQ(ShownStage(wall), blow);
        EXPECT_EQ(brain->target, &spot->object().transform()) << blow;
        EXPECT_TRUE(w.fpc->CoolDown) << blow;
        EXPECT_EQ(body->LoseHints, 6) << blow;
        EXPECT_TRUE(spot->enabled());
        // The first blow leaves the wall usable and unsaved; the second is the last, switching the
        // collider off and recording the checkpoint in the same use.
        EXPECT_EQ(w.ColliderOn("AxeWall"), blow < 2);
        EXPECT_EQ(w.Stored("digedSafe"), blow == 2 ? 1 : 0);
    }
}

TEST(ActionObject, TheCutsceneTriggerSwitchesItsCutsceneOn) {
    World w = LoadWorld();
    w.Action("CutsceneTrigger").DoSmthng();
    EXPECT_TRUE(w.Obj("CutsceneStage").activeSelf());
}
