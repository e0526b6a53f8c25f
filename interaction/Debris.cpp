/*
 * Gives the object's own Rigidbody one random impulse of strength 2.5 on its first frame; without
 * a body nothing happens.
 */
#include "interaction/Debris.h"

#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

namespace game {

void Debris::onFirstFrame() {
    if (auto* body = object().GetComponent<platform::Rigidbody>()) {
        body->AddForce(engine().random().OnUnitSphere() * 2.5f, platform::ForceMode::Impulse);
    }
}

UNHOOKED_REGISTER(Debris);

} // namespace game
