#pragma once
// The player double of the cutscene. The enemy touching it ends the
// cutscene at once and the real player is caught where the double stood.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class Collider;
class SceneObject;
} // namespace platform

namespace game {

class PlayerScene : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject>
        Player; ///< scene: the player object (controller, touch look, LosePlayer)

    /// The enemy entering the double's trigger catches the player.
    void onTriggerEnter(platform::Collider& other) override;

    static void Reflect(platform::TypeBuilder<PlayerScene>& t);
};

} // namespace game
