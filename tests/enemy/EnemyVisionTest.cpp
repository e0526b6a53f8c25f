// The enemy's sight through the engine: real sight rays from three ray
// objects on the game's enemy, fanned at -30, 0 and +30 degrees, against the
// game's player rig, walls, evidence and dirt piles placed along them, with
// the real home and shaft zones, dirt counter, hook holder and black screen.

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "enemy/EnemyVision.h"
#include "enemy/HorseSounds.h"
#include "enemy/ThirdPersonCharacter.h"
#include "interaction/DirtCounter.h"
#include "player/FirstPersonController.h"

#include "platform/anim/Animator.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

using testing_support::kStep;
/// How far along its ray each test object is put (world units).
constexpr float kOnRay = 5.0f;
/// A hint index the sight never writes, to see whether it was written.
constexpr int kUntouched = 6;

/// What a test puts on a ray.
enum class Thing { None, Wall, Player, Evidence, Dirt1, Dirt2, Hanged };

struct Sight {
    std::unique_ptr<Engine> engine;
    SceneObject* enemy = nullptr;
    game::AICharacterControl* brain = nullptr;
    game::ThirdPersonCharacter* body = nullptr;
    Animator* animator = nullptr;
    NavAgent* agent = nullptr;
    std::vector<SceneObject*> rays;
    SceneObject* player = nullptr; // "FPSController"
    game::FirstPersonController* fpc = nullptr;
    game::DirtCounter* dirt = nullptr;
    SceneObject* stoppers = nullptr;
    SceneObject* hanged = nullptr;
    SceneObject* cry = nullptr; // the voice's slot 1
    game::EnemyVision* vision = nullptr;

    Engine& e() { return *engine; }
    void Frames(int n) { testing_support::RunFrames(*engine, n, kStep); }

    SceneObject& Root(const std::string& name) const {
        for (SceneObject* o : engine->roots()) {
            if (o->name() == name) {
                return *o;
            }
        }
        throw std::runtime_error("no root " + name);
    }
    Vec3 OnRay(int ray, float distance) const {
        const Transform& t = rays[static_cast<std::size_t>(ray)]->transform();
        return t.position() + t.forward() * distance;
    }
    /// Puts a thing on a ray at kOnRay (the player and the hanging body
    /// stand on the floor there; boxes float at the ray's height).
    void Put(Thing thing, int ray) {
        Vec3 p = OnRay(ray, kOnRay);
        switch (thing) {
        case Thing::None:
            return;
        case Thing::Player:
            player->transform().SetPosition(Vec3(p.x, 0.92f, p.z));
            return;
        case Thing::Hanged:
            hanged->transform().SetPosition(Vec3(p.x, 1.0f, p.z));
            return;
        default:
            Object(thing).transform().SetPosition(p);
        }
    }
    SceneObject& Object(Thing thing) const {
        switch (thing) {
        case Thing::Wall:
            return Root("Wall");
        case Thing::Evidence:
            return Root("Evidence");
        case Thing::Dirt1:
            return Root("Dirt1");
        case Thing::Dirt2:
            return Root("Dirt2");
        case Thing::Player:
            return *player;
        case Thing::Hanged:
            return *hanged;
        default:
            throw std::runtime_error("not an object");
        }
    }
    /// Moves a zone (tagged "Home", or "ShaftDefeater") around the player.
    void ZoneAroundPlayer(const std::string& zone) {
        Vec3 p = player->transform().position();
        Root(zone).transform().SetPosition(Vec3(p.x, 1.5f, p.z));
    }
    /// The sight as the scene would set it up, switched on from now.
    game::EnemyVision& Open(std::vector<SceneObject*> rayObjects) {
        vision = &enemy->AddComponent<game::EnemyVision>();
        vision->IgnoreRaycast = e().tags().Mask({"IgnoreRaycast", "Enemy"});
        vision->Range = 12.0f;
        vision->Rays = platform::RefsTo(rayObjects);
        vision->Player = player;
        vision->Stoppers = stoppers;
        return *vision;
    }
    game::EnemyVision& Open() { return Open(rays); }
};

/// The sight scene, one frame run (everyone has found his collaborators),
/// the enemy held where it is and no sight on the enemy yet.
Sight LoadSight() {
    Sight s;
    s.engine = testing_support::MakeEngine();
    s.engine->LoadSceneNow((testing_support::Fixtures() / "vision" / "Sight.json").string());
    s.enemy = s.engine->Find("Enemy");
    s.brain = s.enemy->GetComponent<game::AICharacterControl>();
    s.body = s.enemy->GetComponent<game::ThirdPersonCharacter>();
    s.animator = s.enemy->GetComponent<Animator>();
    s.agent = s.enemy->GetComponent<NavAgent>();
    for (int i = 0; i < 3; ++i) {
        // Three rays of the test's own, still (the enemy's own sight sweeps
        // with its look-around).
        s.rays.push_back(s.engine->Find("Enemy/TestSight/Ray" + std::to_string(i)));
    }
    s.player = s.engine->Find("PlayerRoot/Player/FPSController");
    s.fpc = s.player->GetComponent<game::FirstPersonController>();
    s.dirt = s.engine->FindWithTag("GameManager")->GetComponent<game::DirtCounter>();
    s.stoppers = &s.Root("Stoppers");
    s.hanged = &s.Root("HangHolder").transform().Find("HangedPlayer")->object();
    s.cry = s.enemy->GetComponent<game::HorseSounds>()->Sounds[1];
    s.Frames(1);
    s.agent->SetStopped(true);
    s.body->LoseHints = kUntouched;
    return s;
}

int AlarmLines(const LogCapture& log) {
    const auto& lines = log.Lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const LogLine& l) { return l.text == "Alarm"; }));
}

TEST(EnemyVision, TheFirstRayThatEndsOnSomethingThatMattersDecidesTheFrame) {
    enum class Zone { Outside, HomeIdle, HomeBusy };
    struct Case {
        const char* name;
        Thing rays[3];
        Zone zone;
        int dirtPieces; // DirtPlus calls before the scan: two make the piles evidence
        bool chase;
        int hint;
        bool playerSeen; // SpottedObject is the player
        int alarmLines;
    };
    const Case cases[] = {
        {"wall, then the player: chase, away from home",
         {Thing::Wall, Thing::Player, Thing::Evidence},
         Zone::Outside,
         0,
         true,
         3,
         true,
         0},
        {"evidence before the player: the player's ray is not cast",
         {Thing::Evidence, Thing::Player, Thing::None},
         Zone::Outside,
         0,
         true,
         kUntouched,
         false,
         1},
        {"the player before evidence",
         {Thing::Player, Thing::Evidence, Thing::None},
         Zone::Outside,
         0,
         true,
         3,
         true,
         0},
        {"at home and idle: no chase, and the evidence behind is not looked at",
         {Thing::Player, Thing::Evidence, Thing::None},
         Zone::HomeIdle,
         0,
         false,
         kUntouched,
         true,
         0},
        {"at home but busy: chase",
         {Thing::Player, Thing::None, Thing::None},
         Zone::HomeBusy,
         0,
         true,
         2,
         true,
         0},
        {"two dirt piles lying about are evidence",
         {Thing::None, Thing::Dirt1, Thing::Dirt2},
         Zone::Outside,
         2,
         true,
         4,
         false,
         1},
        {"one dirt pile is harmless",
         {Thing::None, Thing::Dirt1, Thing::None},
         Zone::Outside,
         1,
         false,
         kUntouched,
         false,
         0},
        {"other evidence with little dirt about keeps the hint",
         {Thing::Evidence, Thing::None, Thing::None},
         Zone::Outside,
         1,
         true,
         kUntouched,
         false,
         1},
        {"nothing in view",
         {Thing::None, Thing::None, Thing::None},
         Zone::Outside,
         0,
         false,
         kUntouched,
         false,
         0},
    };
    for (const Case& c : cases) {
        Sight s = LoadSight();
        for (int i = 0; i < 3; ++i) {
            s.Put(c.rays[i], i);
        }
        if (c.zone != Zone::Outside) {
            s.ZoneAroundPlayer("HomeZone");
        }
        for (int i = 0; i < c.dirtPieces; ++i) {
            s.dirt->DirtPlus();
        }
        s.Frames(3); // the zones report before the sight opens its eyes
        ASSERT_EQ(s.fpc->InHome, c.zone != Zone::Outside) << c.name;
        s.fpc->Active = c.zone == Zone::HomeBusy;

        LogCapture log;
        s.Open();
        s.Frames(1);

        EXPECT_EQ(s.vision->Spotted, c.chase) << c.name;
        EXPECT_EQ(s.brain->Alarmed, c.chase) << c.name;
        EXPECT_EQ(s.stoppers->activeSelf(), c.chase) << c.name;
        EXPECT_EQ(s.cry->activeSelf(), c.chase) << c.name;
        EXPECT_EQ(s.body->LoseHints, c.hint) << c.name;
        EXPECT_EQ(s.vision->SpottedObject, c.playerSeen ? &s.player->transform() : nullptr) << c.name;
        EXPECT_EQ(AlarmLines(log), c.alarmLines) << c.name;
        if (c.chase) {
            // Evidence aims the chase at the player as well.
            EXPECT_EQ(s.brain->target, &s.player->transform()) << c.name;
            EXPECT_FLOAT_EQ(s.agent->speed, game::AICharacterControl::kAlarmSpeed) << c.name;
            EXPECT_FLOAT_EQ(s.animator->GetLayerWeight(1), 0.0f) << c.name;
        }
    }
}

TEST(EnemyVision, WithoutRaysTheEnemyIsBlind) {
    Sight s = LoadSight();
    s.Put(Thing::Player, 1);
    s.Frames(2);
    s.Open({});
    s.Frames(3);
    EXPECT_FALSE(s.vision->Spotted);
    EXPECT_FALSE(s.brain->Alarmed);
}

TEST(EnemyVision, TheLatchIgnoresEvidenceButTheHintFollowsThePlayer) {
    Sight s = LoadSight();
    s.Put(Thing::Evidence, 1);
    s.Frames(2);
    LogCapture log;
    s.Open();
    s.Frames(1);
    ASSERT_TRUE(s.vision->Spotted);
    ASSERT_EQ(AlarmLines(log), 1);

    // Latched: more evidence, now dirt, changes nothing at all.
    s.stoppers->SetActive(false);
    s.dirt->DirtPlus();
    s.dirt->DirtPlus();
    s.Put(Thing::Dirt1, 0);
    s.body->LoseHints = 5;
    s.Frames(2);
    EXPECT_EQ(s.body->LoseHints, 5);
    EXPECT_FALSE(s.stoppers->activeSelf()) << "a latched sighting switched the stoppers on again";
    EXPECT_EQ(AlarmLines(log), 1);

    // The player seen afterwards still records where he was seen, every frame.
    s.Object(Thing::Dirt1).transform().SetPosition(Vec3(-12, 1.5f, -16));
    s.Object(Thing::Evidence).transform().SetPosition(Vec3(-12, 1.5f, -14));
    s.Put(Thing::Player, 2);
    s.Frames(2);
    EXPECT_EQ(s.body->LoseHints, 3);
    EXPECT_FALSE(s.stoppers->activeSelf());
    s.ZoneAroundPlayer("HomeZone");
    s.fpc->Active = true;
    s.Frames(3);
    ASSERT_TRUE(s.fpc->InHome);
    EXPECT_EQ(s.body->LoseHints, 2);
}

TEST(EnemyVision, OnlyThePlayerSightingCutsTheEnemysAnimationOff) {
    struct Case {
        const char* name;
        Thing seen;
        const char* reactionAfter;
    };
    const Case cases[] = {
        {"player", Thing::Player, "Calm"},
        {"evidence", Thing::Evidence, "Angry"},
    };
    for (const Case& c : cases) {
        Sight s = LoadSight();
        // The enemy is in the middle of its mug reaction.
        s.animator->SetBool("Angry", true);
        s.Frames(3);
        ASSERT_EQ(s.animator->GetCurrentStateName(2), "Angry") << c.name;
        s.Put(c.seen, 1);
        s.Frames(2);
        s.Open();
        s.Frames(1);
        ASSERT_TRUE(s.vision->Spotted) << c.name;
        EXPECT_EQ(s.animator->GetCurrentStateName(2), c.reactionAfter) << c.name;
        EXPECT_FLOAT_EQ(s.animator->GetLayerWeight(1), 0.0f) << c.name;
    }
}

TEST(EnemyVision, APlayerSeenInTheShaftGetsTheBlackScreenAtOnce) {
    struct Case {
        const char* name;
        Thing seen;
        bool inShaft;
    };
    const Case cases[] = {
        {"player in the shaft", Thing::Player, true},
        {"evidence while the player is in the shaft", Thing::Evidence, true},
        {"player outside the shaft", Thing::Player, false},
    };
    for (const Case& c : cases) {
        Sight s = LoadSight();
        s.Put(Thing::Player, c.seen == Thing::Player ? 1 : 2);
        if (c.seen != Thing::Player) {
            // Evidence on the middle ray, the player off to the side behind a wall.
            s.Put(c.seen, 1);
            Vec3 p = s.OnRay(2, 2.0f);
            s.Root("Wall").transform().SetPosition(p);
        }
        if (c.inShaft) {
            s.ZoneAroundPlayer("ShaftDefeater");
        }
        s.Frames(3);
        ASSERT_EQ(s.fpc->InShaft, c.inShaft) << c.name;
        s.Open();
        s.Frames(1);
        ASSERT_TRUE(s.vision->Spotted) << c.name;
        bool black = s.Root("BlackScreen").GetComponent<Animator>()->GetBool("BlackScreen");
        EXPECT_EQ(black, c.inShaft) << c.name;
    }
}

TEST(EnemyVision, TheHangingBodySeenLosesItsSwingAndIsCaughtAsHanging) {
    Sight s = LoadSight();
    // The hanging start: the player object is off, the body swings fast (tag "Player").
    s.player->SetActive(false);
    s.hanged->SetTag("Player");
    s.Put(Thing::Hanged, 1);
    s.Frames(2);
    s.Open();
    s.Frames(1);

    ASSERT_TRUE(s.vision->Spotted);
    EXPECT_EQ(s.vision->Player, s.hanged);
    EXPECT_EQ(s.brain->target, &s.hanged->transform());
    EXPECT_EQ(s.vision->SpottedObject, &s.hanged->transform());
    EXPECT_EQ(s.hanged->tag(), "HangedPlayer");
    EXPECT_FALSE(s.Root("Stick").activeSelf()) << "the hook holder's swing controls stayed on";
    EXPECT_FLOAT_EQ(s.hanged->GetComponent<Rigidbody>()->angularDrag(), 10.0f);
    EXPECT_EQ(s.body->LoseHints, kUntouched);

    // Retagged, the body no longer stops the scan: a later ray sees evidence.
    s.vision->Spotted = false;
    s.Put(Thing::Evidence, 2);
    LogCapture log;
    s.Frames(2);
    EXPECT_TRUE(s.vision->Spotted);
    EXPECT_EQ(AlarmLines(log), 1);
}

TEST(EnemyVision, SpottedFalseClearsTheLatchAfterTenSeconds) {
    Sight s = LoadSight();
    s.Put(Thing::Evidence, 1);
    s.Frames(2);
    s.Open();
    s.Frames(1);
    ASSERT_TRUE(s.vision->Spotted);
    s.Object(Thing::Evidence).transform().SetPosition(Vec3(-12, 1.5f, -14));

    ASSERT_TRUE(s.vision->CallOperation("SpottedFalse"));
    testing_support::RunSeconds(s.e(), 9.9f, kStep);
    EXPECT_TRUE(s.vision->Spotted);
    testing_support::RunSeconds(s.e(), 0.2f, kStep);
    EXPECT_FALSE(s.vision->Spotted);
}

} // namespace
