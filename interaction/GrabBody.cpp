/*
 * Looks up the player once on the first frame; grabBody then swaps the two bodies, hiding its own
 * even when no player was found.
 */
#include "interaction/GrabBody.h"

#include "platform/scene/Engine.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(GrabBody);

void GrabBody::onFirstFrame() {
    Player = engine().FindWithTag("Player");
}

void GrabBody::grabBody() {
    object().SetActive(false);
    if (Player) {
        if (Transform* body = Player->transform().Find("BodyParent")) {
            body->object().SetActive(true);
        }
    }
}

} // namespace game
