#pragma once
// A passage for the cutscene's tests, built in code: the player (inventory,
// controller flags, touch look, lose behaviour) under its parent, the
// cutscene object with the game's cutscene animation and the player double,
// the bolt sound, the skip button and a minimal enemy (sight, body, brain,
// none of them running on their own).

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "enemy/EnemyVision.h"
#include "enemy/LosePlayer.h"
#include "enemy/ThirdPersonCharacter.h"
#include "flow/Cutscene.h"
#include "flow/PlayerScene.h"
#include "interaction/Inventory.h"
#include "player/FirstPersonController.h"
#include "player/ForCamRotate.h"

#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

namespace cutscene_tests {

using namespace platform;

struct CutsceneWorld {
    std::unique_ptr<Engine> engine = testing_support::MakeEngine();
    SceneObject* cutsceneObject = nullptr;
    SceneObject* twin = nullptr; // the player double
    SceneObject* parent = nullptr;
    SceneObject* player = nullptr;
    SceneObject* bolts = nullptr;
    SceneObject* skip = nullptr;
    SceneObject* controls = nullptr;
    SceneObject* enemy = nullptr;
    game::Cutscene* cutscene = nullptr;
    game::Inventory* inventory = nullptr;
    game::FirstPersonController* fpc = nullptr;
    game::EnemyVision* sight = nullptr;
    game::ThirdPersonCharacter* enemyBody = nullptr;
    game::AICharacterControl* brain = nullptr;

    explicit CutsceneWorld(bool withEnemy = true) {
        parent = &engine->CreateObject("Player");
        player = &engine->CreateObject("FPSController", &parent->transform());
        player->SetTag("Player");
        player->transform().SetPosition(Vec3(-5, 1, -5));
        inventory = &player->AddComponent<game::Inventory>();
        fpc = &player->AddComponent<game::FirstPersonController>();
        fpc->SetEnabled(false); // its flags are what matter here
        player->AddComponent<game::ForCamRotate>();
        controls = &engine->CreateObject("Controls");
        auto& lose = player->AddComponent<game::LosePlayer>();
        lose.UI = controls;
        lose.SetEnabled(false); // the caught sequence itself is not under test

        cutsceneObject = &engine->CreateObject("Cutscene");
        cutsceneObject->transform().SetPosition(Vec3(10, 1, 0));
        cutsceneObject->SetActive(false);
        twin = &engine->CreateObject("PlayerScene", &cutsceneObject->transform());
        twin->SetTag("Player");
        twin->SetActive(false);
        twin->AddComponent<Rigidbody>().SetKinematic(true);
        twin->AddComponent<SphereCollider>().SetTrigger(true);
        twin->AddComponent<game::PlayerScene>().Player = player;
        bolts = &engine->CreateObject("BoltSound");
        bolts->SetActive(false);
        skip = &engine->CreateObject("SkipButton");
        skip->SetActive(false);
        cutsceneObject->AddComponent<Animator>().SetController(
            engine->Require<AnimationLibrary>().Controller("Cutscene"));
        cutscene = &cutsceneObject->AddComponent<game::Cutscene>();
        cutscene->PlayerScene = twin;
        cutscene->Player = player;
        cutscene->PlayerParent = parent;
        cutscene->boltSound = bolts;
        cutscene->SkipButton = skip;

        if (withEnemy) {
            enemy = &engine->CreateObject("Enemy");
            enemy->SetTag("Enemy");
            enemy->transform().SetPosition(Vec3(30, 1, 30));
            auto& rb = enemy->AddComponent<Rigidbody>();
            rb.SetUseGravity(false);
            enemy->AddComponent<SphereCollider>();
            sight = &enemy->AddComponent<game::EnemyVision>();
            sight->SetEnabled(false); // no sight rays; the cutscene drives it
            enemyBody = &enemy->AddComponent<game::ThirdPersonCharacter>();
            enemyBody->SetEnabled(false);
            brain = &enemy->AddComponent<game::AICharacterControl>();
            brain->SetEnabled(false); // no patrol; it only takes the target the sight gives it
        }
        testing_support::RunFrames(*engine, 1);
    }

    /// What the action object does: the cutscene object on, then the start.
    void Start() {
        cutsceneObject->SetActive(true);
        cutscene->StartAnimation();
    }
    void Chasing() {
        sight->Spotted = true;
        sight->Player = player;
    }
    void Seconds(float s) { testing_support::RunSeconds(*engine, s); }
};

} // namespace cutscene_tests
