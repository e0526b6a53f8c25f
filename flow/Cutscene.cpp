#include "flow/Cutscene.h"

#include "enemy/EnemyVision.h"
#include "enemy/ThirdPersonCharacter.h"
#include "interaction/Inventory.h"

#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(Cutscene);

void Cutscene::Reflect(TypeBuilder<Cutscene>& t) {
    t.Field("PlayerScene", &Cutscene::PlayerScene)
        .Field("Player", &Cutscene::Player)
        .Field("PlayerParent", &Cutscene::PlayerParent)
        .Field("boltSound", &Cutscene::boltSound)
        .Field("SkipButton", &Cutscene::SkipButton);
    t.Operation("StartAnimation", &Cutscene::StartAnimation)
        .Operation("CutsceneEnd", &Cutscene::CutsceneEnd)
        .Operation("BoltSound", &Cutscene::BoltSound)
        .Operation("SkipOn", &Cutscene::SkipOn)
        .Operation("SkipOff", &Cutscene::SkipOff)
        .Operation("SkipCutscene", &Cutscene::SkipCutscene)
        .Operation("LoadGameScene", &Cutscene::LoadGameScene);
}

namespace {

/// Makes a chasing enemy look again for the active object tagged "Player":
/// the double while the cutscene plays, the real player after it.
void Retarget(EnemyVision& sight) {
    sight.Spotted = false;
    sight.PlayerSpotted();
}

int BoltsCarried(SceneObject* player) {
    const Inventory* inv = player ? player->GetComponent<Inventory>() : nullptr;
    return inv ? inv->Bolt : 0;
}

void SetLoseHint(SceneObject& enemy, int hint) {
    if (auto* body = enemy.GetComponent<ThirdPersonCharacter>()) {
        body->LoseHints = hint;
    }
}

} // namespace

void Cutscene::StartAnimation() {
    SceneObject* enemy = engine().FindWithTag("Enemy");
    platform::SetActiveIfAny(Player, false);
    platform::SetActiveIfAny(PlayerParent, false);
    m_Animator = object().GetComponent<Animator>();
    platform::SetActiveIfAny(PlayerScene, true);
    if (m_Animator) {
        m_Animator->Rebind();
        m_Animator->Update(0.0f);
        m_Animator->SetTrigger("Do");
    }
    EnemyVision* sight = enemy ? enemy->GetComponent<EnemyVision>() : nullptr;
    if (sight && sight->Spotted) {
        Retarget(*sight);
    }
}

void Cutscene::CutsceneEnd() {
    if (Player && PlayerScene) {
        Player->transform().SetPositionAndRotation(PlayerScene->transform().position(),
                                                   PlayerScene->transform().rotation());
    }
    platform::SetActiveIfAny(Player, true);
    platform::SetActiveIfAny(PlayerParent, true);
    platform::SetActiveIfAny(PlayerScene, false);
    SceneObject* enemy = engine().FindWithTag("Enemy");
    EnemyVision* sight = enemy ? enemy->GetComponent<EnemyVision>() : nullptr;
    if (!sight || !sight->Spotted) {
        return;
    }
    Retarget(*sight);
    if (BoltsCarried(Player) >= 2) {
        SetLoseHint(*enemy, 5);
    }
}

void Cutscene::BoltSound() {
    // One bolt in the pocket is quiet; two or more rattle.
    if (BoltsCarried(Player) < 2) {
        return;
    }
    platform::SetActiveIfAny(boltSound, true);
    if (SceneObject* enemy = engine().FindWithTag("Enemy")) {
        if (auto* sight = enemy->GetComponent<EnemyVision>()) {
            sight->PlayerSpotted();
        }
        SetLoseHint(*enemy, 5);
    }
}

void Cutscene::onFrame() {
    // Only the passage itself can be skipped. The cutscene object stays
    // active after its end; were its clicks still taken then, every click of
    // the player's would show the skip button again and free the cursor that
    // the mouse look has just captured.
    if (!PlayerScene || !PlayerScene->activeSelf()) {
        return;
    }
    Input& in = engine().input();
    if (in.GetMouseButtonDown(MouseButton::Left)) {
        SkipOn();
        in.cursor().visible = true;
        in.cursor().locked = false;
    }
}

void Cutscene::SkipOn() {
    if (!skipdelay) {
        StartRoutine(SkipOff());
    }
}

Routine Cutscene::SkipOff() {
    if (!SkipButton) {
        co_return;
    }
    SkipButton->SetActive(true);
    skipdelay = true;
    co_await WaitSeconds(3.0f);
    skipdelay = false;
    SkipButton->SetActive(false);
}

void Cutscene::SkipCutscene() {
    LoadGameScene();
}

void Cutscene::LoadGameScene() {
    engine().LoadScene("GameScene");
}

} // namespace game
