#include "player/PlayerHands.h"

#include "platform/scene/Engine.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(PlayerHands);

void PlayerHands::onFrame() {
    Transform& self = transform();
    if (Target) {
        // The look direction is taken from where the hands are before they move.
        Quat look = LookRotation(Target->position() - self.position());
        self.SetRotation(Slerp(self.rotation(), look, RotationalDamp * engine().time().deltaTime));
    }
    if (Player) {
        self.SetPosition(Player->transform().position());
    }
}

} // namespace game
