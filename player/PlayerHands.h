#pragma once
// Keeps the first-person hands on the player and turns them smoothly toward
// a point in front of the view, so that they trail a little behind quick
// turns instead of being bolted to the camera.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class SceneObject;
class Transform;
} // namespace platform

namespace game {

class PlayerHands : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> Target;   ///< the point the hands turn toward
    platform::Ref<platform::SceneObject> Player; ///< the hands stay at its position
    float RotationalDamp = 0.6f;             ///< turning rate: fraction of the remaining turn per second

    /// Turns toward Target, then moves to Player's position.
    void onFrame() override;

    static void Reflect(platform::TypeBuilder<PlayerHands>& t) {
        t.Field("Target", &PlayerHands::Target)
            .Field("Player", &PlayerHands::Player)
            .Field("RotationalDamp", &PlayerHands::RotationalDamp);
    }
};

} // namespace game
