// What a contact with the enemy's trigger zone means, through the engine's
// physics: a catch only during a chase (the free player and the hanging
// body), the arrivals at the mug's alarm point and at the axe spot with their
// guards, and the reactions the enemy's animations then play.

#include "tests/enemy/EnemyArena.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace enemy_tests;

namespace {

// Lets a frame pass first (every behaviour has had its first frame), then
// holds the enemy where the test puts it.
void Settle(Arena& a, Situation s) {
    a.Frames(1);
    Enter(a, s);
    a.agent->SetStopped(true);
}

TEST(EnemyCatch, CatchesOnlyDuringAChase) {
    struct Case {
        const char* name;
        Situation situation;
        bool hanging;
        bool caught;
    };
    const Case cases[] = {
        {"free player, patrol", Situation::Patrol, false, false},
        {"free player, mug investigation", Situation::Mug, false, false},
        {"free player, axe investigation", Situation::Axe, false, false},
        {"free player, chase", Situation::Chase, false, true},
        {"hanging player, patrol", Situation::Patrol, true, false},
        {"hanging player, chase", Situation::Chase, true, true},
    };
    for (const Case& c : cases) {
        Arena a = LoadArena();
        Settle(a, c.situation);
        a.body->LoseHints = 3;
        SceneObject* victim = c.hanging ? a.hanged : a.player;
        Vec3 p = victim->transform().position();
        a.PlaceEnemy(Vec3(p.x, 0.0f, p.z + (c.hanging ? 0.8f : 1.0f)));
        a.Frames(3);
        auto* hangedBody = a.hanged->GetComponent<Rigidbody>();
        bool blackScreen = a.blackScreen->GetComponent<Animator>()->GetBool("BlackScreen");
        EXPECT_EQ(!a.brain->enabled(), c.caught) << c.name;
        EXPECT_EQ(!a.agent->enabled(), c.caught) << c.name;
        EXPECT_EQ(a.animator->GetBool("Catch"), c.caught && !c.hanging) << c.name;
        EXPECT_EQ(a.animator->GetBool("Catch1"), c.caught && c.hanging) << c.name;
        EXPECT_EQ(hangedBody->isKinematic(), c.caught && c.hanging) << c.name;
        EXPECT_EQ(blackScreen, c.caught && c.hanging) << c.name;
        EXPECT_EQ(a.body->LoseHints, c.caught && c.hanging ? 0 : 3) << c.name;
        EXPECT_EQ(a.holder->GetComponent<Animator>()->speed, c.caught && c.hanging ? 0.0f : 1.0f) << c.name;
        if (c.caught) {
            EXPECT_FLOAT_EQ(a.agent->speed, 0.0f) << c.name;
            EXPECT_TRUE(a.ActiveWaypoints().empty()) << c.name;
        }
    }
}

TEST(EnemyCatch, ArrivalsReactUnlessTheEnemyRunsAfterThePlayer) {
    struct Case {
        const char* name;
        Situation situation;
        bool axeSpot;
        bool reacts;
    };
    const Case cases[] = {
        {"mug investigation at the alarm point", Situation::Mug, false, true},
        {"patrol passing the alarm point", Situation::Patrol, false, true},
        {"chase through the alarm point", Situation::Chase, false, false},
        {"axe investigation at the axe spot", Situation::Axe, true, true},
        {"chase through the axe spot", Situation::Chase, true, false},
    };
    for (const Case& c : cases) {
        Arena a = LoadArena();
        Settle(a, c.situation);
        auto* zone = a.safeTarget->GetComponent<Collider>();
        zone->SetEnabled(true); // as the pickaxe blow does
        SceneObject* spot = c.axeSpot ? a.safeTarget : a.alarmPoint;
        a.PlaceEnemy(spot->transform().position());
        a.Frames(3);
        // "Angry" and "Angry1" are triggers: the reaction layer shows which one fired.
        const char* reaction = c.axeSpot ? "Angry1" : "Angry";
        EXPECT_EQ(a.animator->GetCurrentStateName(2), c.reacts ? reaction : "Calm") << c.name;
        if (c.axeSpot) {
            EXPECT_EQ(zone->enabled(), !c.reacts) << c.name;
            EXPECT_TRUE(a.safeTarget->activeSelf()) << c.name;
        } else {
            EXPECT_EQ(a.alarmPoint->activeSelf(), !c.reacts) << c.name;
        }
        EXPECT_TRUE(a.brain->enabled()) << c.name; // an arrival leaves the brain running
    }
}

TEST(EnemyCatch, TheAxeSpotAnswersOncePerBlow) {
    Arena a = LoadArena();
    Settle(a, Situation::Axe);
    auto* zone = a.safeTarget->GetComponent<Collider>();
    for (int blow = 0; blow < 2; ++blow) {
        zone->SetEnabled(true);
        a.PlaceEnemy(a.safeTarget->transform().position());
        a.Frames(3);
        EXPECT_FALSE(zone->enabled()) << "blow " << blow;
        a.PlaceEnemy(Vec3(0, 0, 0)); // away, and back with the next blow
        a.Frames(3);
        EXPECT_FALSE(zone->enabled()) << "blow " << blow;
    }
}

TEST(EnemyCatch, TheMugReactionDropsTheKeyAndGoesBackOnTheRound) {
    Arena a = LoadArena();
    a.Frames(1);
    a.brain->MugAlarm();
    // The enemy runs to the alarm point, plays its angry reaction and walks on.
    double limit = a.now() + 20.0;
    bool reacted = false;
    while (a.now() < limit && a.agent->speed != a.brain->NormalSpeed) {
        a.Frames(1);
        reacted |= a.animator->GetCurrentStateName(2) == "Angry";
    }
    EXPECT_TRUE(reacted);
    EXPECT_FALSE(a.alarmPoint->activeSelf());
    EXPECT_NE(a.e().Find("Key(Clone)"), nullptr);
    EXPECT_FALSE(a.brain->Alarmed);
    EXPECT_EQ(a.animator->GetLayerWeight(1), 1.0f);
    EXPECT_EQ(a.ActiveWaypoints().size(), 1u);
    EXPECT_EQ(a.brain->target, &a.waypoints[static_cast<std::size_t>(a.brain->WayIndex)]->transform());
}

TEST(EnemyCatch, TheAxeReactionClearsThePlayersCoolDown) {
    Arena a = LoadArena();
    a.Frames(1);
    a.brain->AxeAlarm();
    a.safeTarget->GetComponent<Collider>()->SetEnabled(true);
    ASSERT_TRUE(a.fpc->CoolDown);
    double limit = a.now() + 20.0;
    bool reacted = false;
    while (a.now() < limit && a.fpc->CoolDown) {
        a.Frames(1);
        reacted |= a.animator->GetCurrentStateName(2) == "Angry1";
    }
    EXPECT_TRUE(reacted);
    EXPECT_FALSE(a.fpc->CoolDown);
    EXPECT_FALSE(a.brain->Alarmed);
    EXPECT_EQ(a.ActiveWaypoints().size(), 1u);
}

} // namespace
