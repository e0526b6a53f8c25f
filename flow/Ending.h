#pragma once
// The exit trigger: the player reaching it sees the win screen, the view
// stops turning and the cursor is freed for the screen's buttons.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class Collider;
class SceneObject;
} // namespace platform

namespace game {

class Ending : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> WinScreen; ///< scene: the win screen

    /// An object tagged "Player" entering shows the win screen.
    void onTriggerEnter(platform::Collider& other) override;

    static void Reflect(platform::TypeBuilder<Ending>& t);

private:
    platform::Ref<platform::SceneObject> Player; ///< the object tagged "Player", found on arrival
};

} // namespace game
