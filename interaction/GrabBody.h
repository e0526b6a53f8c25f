#pragma once
// Swaps a lying body for the body the player carries: hides its own object
// and shows the player's "BodyParent". Bound to the scene; nothing in the
// code calls it.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class SceneObject;
} // namespace platform

namespace game {

class GrabBody : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> Player; ///< the object tagged "Player" (looked up)

    void grabBody();

    void onFirstFrame() override;

    static void Reflect(platform::TypeBuilder<GrabBody>& t) {
        t.Field("Player", &GrabBody::Player);
        t.Operation("grabBody", &GrabBody::grabBody);
    }
};

} // namespace game
