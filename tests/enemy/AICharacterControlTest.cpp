// The enemy's brain in the arena, through the engine: the patrol round and
// its waits, the one active waypoint, the chase and the two investigations,
// and the way back to the round.

#include "tests/enemy/EnemyArena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using namespace enemy_tests;

namespace {

/// What a patrol looked like: the waypoints in the order they were switched
/// on, and how long the enemy stood between two of them.
struct Round {
    std::vector<int> visits;
    std::vector<double> waits;
    bool moreThanOneActive = false;
    bool targetNotActiveWaypoint = false;
};

/// Runs frames until `count` waypoints have been switched on (or `limit`
/// seconds pass), checking on every frame that at most one waypoint is on
/// and that it is the one the enemy walks to.
Round Patrol(Arena& a, std::size_t count, double limit = 120.0) {
    Round r;
    int previous = -1;
    double waitStart = a.now();
    while (r.visits.size() < count && a.now() < limit) {
        a.Frames(1);
        std::vector<int> on = a.ActiveWaypoints();
        if (on.size() > 1) {
            r.moreThanOneActive = true;
        }
        int current = on.empty() ? -1 : on[0];
        if (current >= 0 && a.brain->target != &a.waypoints[static_cast<std::size_t>(current)]->transform()) {
            r.targetNotActiveWaypoint = true;
        }
        if (current >= 0 && previous < 0) {
            r.visits.push_back(current);
            r.waits.push_back(a.now() - waitStart);
        }
        if (current < 0 && previous >= 0) {
            waitStart = a.now();
        }
        previous = current;
    }
    return r;
}

TEST(AICharacterControl, NextWayForwardWrapsAtTheEndOfTheRing) {
    struct Case {
        int waypoints;
        int from;
        int to;
    };
    const Case cases[] = {{4, 0, 1}, {4, 2, 3}, {4, 3, 0}, {4, 7, 0}, {1, 0, 0}, {1, 4, 0}, {2, 1, 0}};
    for (const Case& c : cases) {
        Arena a = LoadArena();
        a.brain->Waypoints.resize(static_cast<std::size_t>(c.waypoints));
        a.brain->WayIndex = c.from;
        a.brain->NextWayForward();
        std::string label = std::to_string(c.waypoints) + " waypoints from " + std::to_string(c.from);
        EXPECT_EQ(a.brain->WayIndex, c.to) << label;
        EXPECT_EQ(a.brain->target, &a.waypoints[static_cast<std::size_t>(c.to)]->transform()) << label;
        EXPECT_TRUE(a.waypoints[static_cast<std::size_t>(c.to)]->activeSelf()) << label;
    }
}

TEST(AICharacterControl, SwitchesEveryWaypointOffWhenCreated) {
    Arena a = LoadArena();
    EXPECT_TRUE(a.ActiveWaypoints().empty());
    EXPECT_FLOAT_EQ(a.brain->NormalSpeed, a.agent->speed);
    EXPECT_EQ(a.brain->agent, a.agent);
}

TEST(AICharacterControl, PatrolsTheRingInOrderWithRandomWaits) {
    Arena a = LoadArena(7);
    Round r = Patrol(a, 5);
    EXPECT_EQ(r.visits, (std::vector<int>{1, 2, 3, 0, 1}));
    ASSERT_EQ(r.waits.size(), 5u);
    for (std::size_t i = 0; i < r.waits.size(); ++i) {
        EXPECT_GE(r.waits[i], 2.0 - kStep) << "wait " << i;
        EXPECT_LE(r.waits[i], 6.0 + kStep) << "wait " << i;
    }
    // Each wait is drawn afresh.
    EXPECT_NE(r.waits[1], r.waits[2]);
    EXPECT_FALSE(r.moreThanOneActive);
    EXPECT_FALSE(r.targetNotActiveWaypoint);
    // The body follows the ring: it stands by the waypoint it reached last.
    EXPECT_FALSE(a.brain->Alarmed);
}

TEST(AICharacterControl, StartIndexAndRingSizeDecideTheFirstVisits) {
    struct Case {
        const char* name;
        int wayIndex;
        int ring;
        std::vector<int> visits;
    };
    const Case cases[] = {
        {"restored hook checkpoint", 1, 4, {2, 3}},
        {"three waypoints", 1, 3, {2, 0}},
        {"a single waypoint", 0, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Arena a = LoadArena(3);
        a.brain->WayIndex = c.wayIndex; // before the first frame, as the checkpoint restore does
        a.brain->Waypoints.resize(static_cast<std::size_t>(c.ring));
        a.waypoints.resize(static_cast<std::size_t>(c.ring));
        Round r = Patrol(a, c.visits.size());
        EXPECT_EQ(r.visits, c.visits) << c.name;
        EXPECT_FALSE(r.moreThanOneActive) << c.name;
    }
}

TEST(AICharacterControl, AlarmChasesAtAlarmSpeedAndASecondAlarmChangesNothing) {
    Arena a = LoadArena();
    Patrol(a, 1); // walking to waypoint 1
    ASSERT_EQ(a.ActiveWaypoints(), std::vector<int>{1});
    a.brain->target = &a.player->transform();
    a.brain->Alarm();
    EXPECT_TRUE(a.brain->Alarmed);
    EXPECT_FLOAT_EQ(a.agent->speed, 3.0f);
    EXPECT_TRUE(a.ActiveWaypoints().empty());

    // A second alarm returns at once: nothing it would do happens again.
    a.agent->speed = 2.0f;
    a.waypoints[2]->SetActive(true);
    a.brain->Alarm();
    EXPECT_FLOAT_EQ(a.agent->speed, 2.0f);
    EXPECT_EQ(a.ActiveWaypoints(), std::vector<int>{2});
    EXPECT_EQ(a.brain->target, &a.player->transform());
}

TEST(AICharacterControl, AlarmStopsThePatrolWait) {
    Arena a = LoadArena();
    a.Frames(1); // the first wait has started
    a.brain->target = &a.player->transform();
    a.brain->Alarm();
    a.agent->SetStopped(true); // no catch: the chase stands still
    int index = a.brain->WayIndex;
    a.Seconds(7.0f); // longer than any wait
    EXPECT_EQ(a.brain->WayIndex, index);
    EXPECT_EQ(a.brain->target, &a.player->transform());
    EXPECT_TRUE(a.ActiveWaypoints().empty());
}

TEST(AICharacterControl, AlarmBeforeTheFirstFrameStopsNothing) {
    Arena a = LoadArena();
    a.waypoints[3]->SetActive(true);
    a.brain->target = &a.player->transform();
    a.brain->Alarm();
    a.agent->SetStopped(true); // no catch: the chase stands still
    EXPECT_TRUE(a.brain->Alarmed);
    EXPECT_FLOAT_EQ(a.agent->speed, 3.0f);
    EXPECT_EQ(a.ActiveWaypoints(), std::vector<int>{3}); // left as it was
    // The first frame still starts the first wait, which then heads on.
    a.Seconds(6.5f);
    EXPECT_EQ(a.brain->WayIndex, 1);
    EXPECT_EQ(a.brain->target, &a.waypoints[1]->transform());
}

TEST(AICharacterControl, InvestigationsAimAtTheirSpots) {
    struct Case {
        const char* name;
        void (game::AICharacterControl::*alarm)();
        bool axe;
    };
    const Case cases[] = {{"mug", &game::AICharacterControl::MugAlarm, false},
                          {"axe", &game::AICharacterControl::AxeAlarm, true}};
    for (const Case& c : cases) {
        Arena a = LoadArena();
        Patrol(a, 1);
        ASSERT_EQ(a.animator->GetLayerWeight(1), 1.0f) << c.name;
        (a.brain->*c.alarm)();
        SceneObject* spot = c.axe ? a.safeTarget : a.alarmPoint;
        EXPECT_EQ(a.brain->target, &spot->transform()) << c.name;
        EXPECT_FLOAT_EQ(a.agent->speed, 3.0f) << c.name;
        EXPECT_FALSE(a.brain->Alarmed) << c.name;
        EXPECT_EQ(a.fpc->CoolDown, c.axe) << c.name;
        EXPECT_EQ(a.animator->GetLayerWeight(1), 0.0f) << c.name;
        EXPECT_TRUE(a.ActiveWaypoints().empty()) << c.name;
        // The brain steers there.
        a.Frames(5);
        EXPECT_EQ(a.agent->destination(), spot->transform().position()) << c.name;
    }
}

TEST(AICharacterControl, BacktoPatrolEndsAnInvestigationButNotAChase) {
    struct Case {
        const char* name;
        bool chase;
        bool axeDuringChase;
        bool resumes;
    };
    const Case cases[] = {
        {"after a mug investigation", false, false, true},
        {"during a chase", true, false, false},
        {"after an axe alarm during a chase", true, true, true},
    };
    for (const Case& c : cases) {
        Arena a = LoadArena();
        Patrol(a, 1); // walking to waypoint 1
        if (c.chase) {
            a.brain->target = &a.player->transform();
            a.brain->Alarm();
        }
        if (c.axeDuringChase) {
            a.brain->AxeAlarm();
        }
        if (!c.chase) {
            a.brain->MugAlarm();
        }
        a.fpc->CoolDown = true;
        a.fpc->Active = true;
        a.brain->BacktoPatrol();
        EXPECT_FALSE(a.fpc->CoolDown) << c.name;
        EXPECT_FALSE(a.fpc->Active) << c.name;
        EXPECT_EQ(a.animator->GetLayerWeight(1), 1.0f) << c.name;
        if (c.resumes) {
            // Waypoint 1 is skipped: the enemy heads for waypoint 2 at once.
            EXPECT_FALSE(a.brain->Alarmed) << c.name;
            EXPECT_FLOAT_EQ(a.agent->speed, a.brain->NormalSpeed) << c.name;
            EXPECT_EQ(a.brain->WayIndex, 2) << c.name;
            EXPECT_EQ(a.brain->target, &a.waypoints[2]->transform()) << c.name;
            EXPECT_EQ(a.ActiveWaypoints(), std::vector<int>{2}) << c.name;
        } else {
            EXPECT_TRUE(a.brain->Alarmed) << c.name;
            EXPECT_FLOAT_EQ(a.agent->speed, 3.0f) << c.name;
            EXPECT_EQ(a.brain->target, &a.player->transform()) << c.name;
            EXPECT_TRUE(a.ActiveWaypoints().empty()) << c.name;
        }
    }
}

TEST(AICharacterControl, ReachingAWaypointWhileAlarmedLeavesTheTargetAndWaitsAnyway) {
    Arena a = LoadArena();
    a.Frames(1);
    a.brain->target = &a.player->transform();
    a.brain->Alarm();
    a.agent->SetStopped(true); // the chase stands still; the enemy is put onto a waypoint switched on by hand
    a.waypoints[2]->SetActive(true);
    a.PlaceEnemy(a.waypoints[2]->transform().position());
    a.Frames(2);
    EXPECT_TRUE(a.player->activeSelf());
    EXPECT_TRUE(a.waypoints[2]->activeSelf()); // not the target: left alone
    // After the random wait the enemy heads for the next waypoint although it is still alarmed.
    a.Seconds(6.0f + 2 * kStep);
    EXPECT_TRUE(a.brain->Alarmed);
    EXPECT_EQ(a.brain->WayIndex, 1);
    EXPECT_EQ(a.brain->target, &a.waypoints[1]->transform());
}

} // namespace
