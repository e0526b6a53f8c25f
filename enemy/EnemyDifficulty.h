#pragma once
// The difficulty the player chose (GameSettings, "settings.difficulty") made
// into the enemy: when the scene starts it scales the body's walking,
// running and turning speeds and the reach of the sight rays, or, in
// practice, blinds the sight. Normal leaves every scene value as it is.
// The speeds are scaled through the animations' playback speed, which the
// walk and run take their pace (and their footsteps) from, so the feet keep
// up with the ground.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace game {

class EnemyDifficulty : public platform::Behaviour {
public:
    /// Reads the setting and scales the enemy's body and sight on the same
    /// object, before their first frame.
    void onCreated() override;

    static void Reflect(platform::TypeBuilder<EnemyDifficulty>&) {}
};

} // namespace game
