/*
 * Shows the win screen before it looks up the first-person controller by tag, so a player object
 * without one still gets the screen and a free cursor.
 */
#include "flow/Ending.h"

#include "player/FirstPersonController.h"

#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(Ending);

void Ending::Reflect(TypeBuilder<Ending>& t) {
    t.Field("WinScreen", &Ending::WinScreen);
}

void Ending::onTriggerEnter(Collider& other) {
    if (!other.object().CompareTag("Player")) {
        return;
    }
    if (WinScreen) {
        WinScreen->SetActive(true);
    }
    Player = engine().FindWithTag("Player");
    if (!Player) {
        return;
    }
    if (auto* fpc = Player->GetComponent<FirstPersonController>()) {
        fpc->LockRotateView = true;
        // Cleared before the cursor is released below, since the mouse look's own cursor step
        // would otherwise capture it again.
        fpc->m_MouseLook.lockCursor = false;
    }
    // The win screen's buttons need the cursor.
    engine().input().cursor().locked = false;
    engine().input().cursor().visible = true;
}

} // namespace game
