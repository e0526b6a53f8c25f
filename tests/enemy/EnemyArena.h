#pragma once
// The enemy from the game's content in a small test arena: a wide floor, a
// square of four waypoints around the enemy, the axe spot, an alarm point,
// the player's rig, a hanging body and the black screen. The scene is loaded
// (creation hooks have run) but no frame has run yet.

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "enemy/HorseSounds.h"
#include "enemy/ThirdPersonCharacter.h"
#include "player/FirstPersonController.h"

#include "platform/anim/Animator.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

#include <memory>
#include <vector>

namespace enemy_tests {

/// One frame per physics step.
using testing_support::kStep;

struct Arena {
    std::unique_ptr<platform::Engine> engine;
    platform::SceneObject* enemy = nullptr;
    game::AICharacterControl* brain = nullptr;
    game::ThirdPersonCharacter* body = nullptr;
    game::HorseSounds* voice = nullptr;
    platform::Animator* animator = nullptr;
    platform::NavAgent* agent = nullptr;
    platform::Rigidbody* rigidbody = nullptr;
    std::vector<platform::SceneObject*> waypoints;
    platform::SceneObject* player = nullptr; // "FPSController"
    game::FirstPersonController* fpc = nullptr;
    platform::SceneObject* hanged = nullptr;
    platform::SceneObject* holder = nullptr;
    platform::SceneObject* safeTarget = nullptr;
    platform::SceneObject* alarmPoint = nullptr;
    platform::SceneObject* blackScreen = nullptr;

    platform::Engine& e() { return *engine; }
    void Frames(int n) { testing_support::RunFrames(*engine, n, kStep); }
    void Seconds(float s) { testing_support::RunSeconds(*engine, s, kStep); }
    double now() const { return engine->time().time; }

    /// The waypoint objects that are active, by index.
    std::vector<int> ActiveWaypoints() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < waypoints.size(); ++i) {
            if (waypoints[i]->activeSelf()) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }
    /// Puts the enemy (a dynamic body) at `p` at once.
    void PlaceEnemy(platform::Vec3 p) {
        enemy->transform().SetPosition(p);
        platform::PhysicsOf(*engine).SyncTransforms();
    }
};

/// What the enemy is doing when a test puts something in its way.
enum class Situation { Patrol, Mug, Axe, Chase };

/// Puts the enemy of `a` into a situation, as its callers would.
inline void Enter(Arena& a, Situation s) {
    switch (s) {
    case Situation::Patrol:
        break;
    case Situation::Mug:
        a.brain->MugAlarm();
        break;
    case Situation::Axe:
        a.brain->AxeAlarm();
        break;
    case Situation::Chase:
        a.brain->target = &a.player->transform();
        a.brain->Alarm();
        break;
    }
}

inline Arena LoadArena(std::uint32_t seed = 1) {
    using namespace platform;
    Arena a;
    a.engine = testing_support::MakeEngine(UNHOOKED_CONTENT_DIR, seed);
    a.engine->LoadSceneNow((testing_support::Fixtures() / "enemy" / "Arena.json").string());
    Engine& e = *a.engine;
    a.enemy = e.Find("Enemy");
    a.brain = a.enemy->GetComponent<game::AICharacterControl>();
    a.body = a.enemy->GetComponent<game::ThirdPersonCharacter>();
    a.voice = a.enemy->GetComponent<game::HorseSounds>();
    a.animator = a.enemy->GetComponent<Animator>();
    a.agent = a.enemy->GetComponent<NavAgent>();
    a.rigidbody = a.enemy->GetComponent<Rigidbody>();
    for (int i = 0; i < 4; ++i) {
        a.waypoints.push_back(&e.roots()[1]->transform().Find("Waypoint" + std::to_string(i))->object());
    }
    a.player = e.Find("PlayerRoot/Player/FPSController");
    a.fpc = a.player->GetComponent<game::FirstPersonController>();
    a.holder = e.Find("HangHolder");
    a.hanged = e.Find("HangHolder/HangedPlayer");
    a.safeTarget = e.Find("Round/SafeEnemyTarget");
    a.alarmPoint = e.Find("Round/AlarmPoint");
    a.blackScreen = e.Find("BlackScreen");
    return a;
}

} // namespace enemy_tests
