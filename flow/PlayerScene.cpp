#include "flow/PlayerScene.h"

#include "enemy/AICharacterControl.h"
#include "enemy/LosePlayer.h"
#include "flow/Cutscene.h"
#include "player/FirstPersonController.h"
#include "player/ForCamRotate.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(PlayerScene);

void PlayerScene::Reflect(TypeBuilder<PlayerScene>& t) {
    t.Field("Player", &PlayerScene::Player);
}

void PlayerScene::onTriggerEnter(Collider& other) {
    if (!other.object().CompareTag("Enemy")) {
        return;
    }
    // The enemy caught the double: the player stands where it stood, and is caught
    // whether or not the enemy was chasing.
    Transform* parent = transform().parent();
    if (auto* cutscene = parent ? parent->object().GetComponent<Cutscene>() : nullptr) {
        cutscene->CutsceneEnd();
    }
    if (!Player) {
        return;
    }
    auto* fpc = Player->GetComponent<FirstPersonController>();
    auto* lose = Player->GetComponent<LosePlayer>();
    if (fpc && !fpc->PcControls && lose && lose->UI) {
        lose->UI->SetActive(false);
    }
    if (fpc) {
        fpc->SetEnabled(false);
    }
    if (auto* look = Player->GetComponent<ForCamRotate>()) {
        look->SetEnabled(false);
    }
    if (lose) {
        lose->Catched = true;
    }
    // The rest of the catch (the enemy stops, and its catch brings the
    // scream, the lose screen and the restart) is the enemy's, and it
    // catches only whom it chases: one that only walked into the double on
    // its round turns on the player now, or he would stand caught for ever.
    SceneObject* enemy = engine().FindWithTag("Enemy");
    auto* brain = enemy ? enemy->GetComponent<AICharacterControl>() : nullptr;
    if (brain && !brain->Alarmed) {
        brain->target = &Player->transform();
        brain->Alarm();
    }
}

} // namespace game
