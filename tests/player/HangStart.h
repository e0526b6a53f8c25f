#pragma once
// The cell of the hanging start for the hanging body's and the hook holder's
// tests: tests/fixtures/story/HangStart.json (the player's rig, the body on
// its joint, its swing target, the holder's zone, a probe body, a minimal
// enemy).

#include "tests/support/EngineFixture.h"

#include "enemy/ThirdPersonCharacter.h"
#include "flow/Save.h"
#include "player/DinamicJoystick.h"
#include "player/FirstPersonController.h"
#include "player/ForCamRotate.h"
#include "player/HangTrigger.h"
#include "player/HangedPlayer.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace hang_tests {

using namespace platform;

using testing_support::kStep; // one physics step per frame

inline std::string HangScene() {
    return (testing_support::Fixtures() / "story" / "HangStart.json").string();
}

/// The cell of the hanging start, loaded but not yet started.
struct HangWorld {
    std::unique_ptr<Engine> engine = testing_support::MakeEngine();
    SceneObject* body = nullptr;
    SceneObject* probe = nullptr;
    SceneObject* target = nullptr;
    SceneObject* player = nullptr;
    SceneObject* fps = nullptr;
    SceneObject* hint = nullptr;
    SceneObject* crouchBtn = nullptr;
    SceneObject* dropBtn = nullptr;
    SceneObject* actionButton = nullptr;
    SceneObject* joystickObject = nullptr;
    SceneObject* enemy = nullptr;
    SceneObject* holderObject = nullptr;
    game::HangedPlayer* hp = nullptr;
    game::HangTrigger* holder = nullptr;
    game::FirstPersonController* fpc = nullptr;
    game::DinamicJoystick* stick = nullptr;
    game::ThirdPersonCharacter* enemyBody = nullptr;
    Rigidbody* bodyRb = nullptr;

    explicit HangWorld(bool pcControls, int hookFree = 0) {
        engine->prefs().SetInt("Intro", 1);
        engine->prefs().SetInt("hookFree", hookFree);
        engine->LoadSceneNow(HangScene());
        Bind();
        body->SetActive(true);    // also when the checkpoint would hide it, to test the start itself
        player->SetActive(false); // the free player waits while the body hangs
        fpc->PcControls = pcControls;
    }

    void Bind() {
        const std::pair<const char*, SceneObject**> wanted[] = {
            {"HangedPlayer", &body},
            {"Probe", &probe},
            {"SwingTarget", &target},
            {"PlayerRoot/Player", &player},
            {"PlayerRoot/Player/FPSController", &fps},
            {"GameManager/HintE", &hint},
            {"PlayerRoot/PlayerCanvas/Controls/CrouchButton", &crouchBtn},
            {"DropButton", &dropBtn},
            {"PlayerRoot/PlayerCanvas/Controls/JoystickArea", &joystickObject},
            {"PlayerRoot/PlayerCanvas/Controls/ActionButton", &actionButton},
            {"HangHolder", &holderObject},
            {"Enemy", &enemy},
        };
        for (auto [path, slot] : wanted) {
            *slot = testing_support::FindPath(*engine, path);
        }
        holder = holderObject->GetComponent<game::HangTrigger>();
        hp = body->GetComponent<game::HangedPlayer>();
        bodyRb = body->GetComponent<Rigidbody>();
        fpc = fps->GetComponent<game::FirstPersonController>();
        stick = joystickObject->GetComponent<game::DinamicJoystick>();
        enemyBody = enemy->GetComponent<game::ThirdPersonCharacter>(); // only its lose-hint index is used
    }

    Input& input() { return engine->input(); }
    void Frames(int n) { testing_support::RunFrames(*engine, n, kStep); }
    Animator& bodyAnimator() { return *body->GetComponent<Animator>(); }
    game::Save& save() { return *engine->FindWithTag("GameManager")->GetComponent<game::Save>(); }
    Vec2 buttonAt() { return actionButton->GetComponent<RectTransform>()->screenPosition(); }

    /// Pushes through a probe body that nothing else touches: its velocity
    /// after one step is the impulse of that step (mass 1, no gravity, no drag).
    void UseProbe() {
        hp->playerRigidbody = probe->GetComponent<Rigidbody>();
        bodyRb->SetKinematic(true); // the body itself stays still
    }
    Vec3 ProbeVelocity() { return probe->GetComponent<Rigidbody>()->velocity(); }

    int ChainSounds() {
        int n = 0;
        for (SceneObject* o : engine->AllObjects()) {
            n += (o->name() == "ChainSound(Clone)" && !o->destroyRequested()) ? 1 : 0;
        }
        return n;
    }
};

inline void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

inline bool SameRotation(Quat a, Quat b) {
    return std::abs(glm::dot(a, b)) > 0.9999f;
}

} // namespace hang_tests
