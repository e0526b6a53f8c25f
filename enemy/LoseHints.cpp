/*
 * When enabled, shows the one hint object that matches the index held by the enemy's body.
 * EnemyVision writes that index during play, so the tagged enemy must still be there to be read.
 */
#include "enemy/LoseHints.h"

#include "enemy/ThirdPersonCharacter.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <string>

namespace game {

void LoseHints::Reflect(platform::TypeBuilder<LoseHints>& t) {
    t.Field("Hints", &LoseHints::Hints);
}

void LoseHints::onEnabled() {
    platform::SceneObject* enemy = engine().FindWithTag("Enemy");
    auto* body = enemy ? enemy->GetComponent<ThirdPersonCharacter>() : nullptr;
    if (!body) {
        platform::Log::Warning("LoseHints on \"" + object().path() +
                               "\": no enemy body to read the hint from");
        return;
    }
    int i = body->LoseHints;
    // An empty slot counts as missing. With five hints, index 4 passes and 5 is refused.
    if (i < 0 || i >= static_cast<int>(Hints.size()) || !Hints[static_cast<std::size_t>(i)]) {
        platform::Log::Error("LoseHints on \"" + object().path() + "\": no hint object for index " +
                             std::to_string(i));
        return;
    }
    Hints[static_cast<std::size_t>(i)]->SetActive(true);
}

UNHOOKED_REGISTER(LoseHints);

} // namespace game
