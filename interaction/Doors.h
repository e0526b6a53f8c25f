#pragma once
// A door along the enemy's rounds: it swings open while the enemy stands in
// its trigger zone and closes when it leaves. The metal door stops doing so
// once the player has unlocked it (checkpoint doorOpened).

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class Animator;
class SceneObject;
} // namespace platform

namespace game {

class Doors : public platform::Behaviour {
public:
    platform::Ref<platform::Animator> m_Animator; ///< bool "Open"
    bool MetalDoor = false;                   ///< the door the first key unlocks
    platform::Ref<platform::SceneObject> Manager; ///< the object tagged "GameManager" (its Save)

    void onCreated() override;
    void onFirstFrame() override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

    static void Reflect(platform::TypeBuilder<Doors>& t);

private:
    /// The enemy moves this door (the metal one only until it is unlocked).
    bool Moves(platform::Collider& other) const;
};

} // namespace game
