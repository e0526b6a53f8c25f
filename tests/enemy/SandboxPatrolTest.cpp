// The enemy in the sandbox for two minutes of game time: it walks its round
// in order, stays on the walkable ground and never goes through a wall; then
// an alarm on the player sends it running at the alarm speed until it has
// caught him.

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "enemy/ThirdPersonCharacter.h"

#include "platform/anim/Animator.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace platform;

namespace {

constexpr float kDt = 1.0f / 60.0f;

using testing_support::Flat;

TEST(SandboxEnemy, PatrolsItsRoundThenRunsDownThePlayer) {
    auto engine = testing_support::MakeEngine(UNHOOKED_CONTENT_DIR, 7);
    Engine& e = *engine;
    e.LoadSceneNow((e.contentDir() / "scenes" / "Sandbox.json").string());
    SceneObject* enemy = e.FindWithTag("Enemy");
    ASSERT_NE(enemy, nullptr);
    auto* brain = enemy->GetComponent<game::AICharacterControl>();
    auto* animator = enemy->GetComponent<Animator>();
    ASSERT_EQ(brain->Waypoints.size(), 4u);
    SceneObject* player = e.FindWithTag("Player");
    if (!player) {
        SceneObject& rig = e.Spawn("PlayerRig", Vec3(8.0f, 0.0f, 3.0f), Identity());
        player = &rig.transform().Find("Player/FPSController")->object();
    }
    Navigation& nav = e.Require<Navigation>();
    PhysicsWorld& physics = PhysicsOf(e);

    std::vector<int> visits;
    int previous = -1;
    float worstOffMesh = 0.0f;
    int wallCrossings = 0;
    Vec3 last = enemy->transform().position();
    auto checkStep = [&] {
        Vec3 p = enemy->transform().position();
        auto onMesh = nav.SamplePosition(p, 1.0f);
        float off = onMesh ? glm::length(Flat(*onMesh - p)) : 99.0f;
        worstOffMesh = std::max(worstOffMesh, off);
        EXPECT_NEAR(p.y, 0.0f, 0.15f) << "at " << e.time().time;
        // A ray at waist height from the last place to this one meets no
        // fixed wall (loose bodies that the enemy shoves are fine).
        Vec3 from = last + axis::up, to = p + axis::up;
        if (glm::length(to - from) > 1e-4f) {
            auto hit = physics.Raycast(from, to - from, glm::length(to - from), LayerMask::All(),
                                       QueryTriggers::Ignore);
            if (hit && !hit->collider->attachedRigidbody()) {
                ++wallCrossings;
                ADD_FAILURE() << "through \"" << hit->object->path() << "\" at " << e.time().time;
            }
        }
        last = p;
    };

    while (e.time().time < 120.0) {
        e.RunFrame(kDt);
        checkStep();
        int current = -1;
        for (std::size_t i = 0; i < brain->Waypoints.size(); ++i) {
            if (brain->Waypoints[i]->activeSelf()) {
                current = static_cast<int>(i);
            }
        }
        if (current >= 0 && current != previous) {
            visits.push_back(current);
        }
        previous = current;
    }
    ASSERT_GE(visits.size(), 6u);
    for (std::size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(visits[i], static_cast<int>((i + 1) % 4)) << "visit " << i;
    }
    EXPECT_LT(worstOffMesh, 0.3f);
    EXPECT_EQ(wallCrossings, 0);
    EXPECT_FALSE(animator->GetBool("Catch"));

    // The alarm: aimed at the player, as the enemy's sight does it.
    brain->target = &player->transform();
    brain->Alarm();
    std::vector<Vec3> track;
    double start = e.time().time;
    while (e.time().time < start + 40.0 && !animator->GetBool("Catch")) {
        e.RunFrame(kDt);
        checkStep();
        track.push_back(enemy->transform().position());
    }
    ASSERT_TRUE(animator->GetBool("Catch")) << "no catch within 40 s";
    EXPECT_FALSE(brain->enabled());
    EXPECT_LT(glm::length(Flat(enemy->transform().position() - player->transform().position())), 1.6f);
    // Its best second of running, after a second to get up to speed.
    float best = 0.0f;
    const std::size_t second = static_cast<std::size_t>(1.0f / kDt);
    for (std::size_t i = second; i + second < track.size(); ++i) {
        best = std::max(best, glm::length(Flat(track[i + second] - track[i])));
    }
    ASSERT_GT(track.size(), 3 * second);
    EXPECT_NEAR(best, game::AICharacterControl::kAlarmSpeed, 0.3f);
    EXPECT_FLOAT_EQ(enemy->GetComponent<NavAgent>()->speed, 0.0f); // stopped by the catch
}

} // namespace
