/*
 * Applies the saved difficulty once, when the enemy is created.
 */
#include "enemy/EnemyDifficulty.h"

#include "enemy/EnemyVision.h"
#include "enemy/ThirdPersonCharacter.h"
#include "flow/GameSettings.h"

namespace game {

void EnemyDifficulty::onCreated() {
    DifficultyScale scale = ScaleOf(GameSettings::Read(engine().prefs()).difficulty);
    if (auto* body = object().GetComponent<ThirdPersonCharacter>()) {
        // Scales in place, so it must run once per enemy: a factor of 1.2 applied twice would give
        // 1.44.
        body->m_AnimSpeedMultiplier *= scale.speed;
        body->m_MovingTurnSpeed *= scale.speed;
        body->m_StationaryTurnSpeed *= scale.speed;
    }
    if (auto* sight = object().GetComponent<EnemyVision>()) {
        sight->Range *= scale.sight;
        // Replaces the scene's value instead of scaling it.
        sight->Blind = scale.blind;
    }
}

UNHOOKED_REGISTER(EnemyDifficulty);

} // namespace game
