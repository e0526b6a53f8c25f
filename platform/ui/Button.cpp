/*
 * Funnels finger clicks, key shortcuts and the reflected Click operation through one method,
 * Click, so they pass the same check and run the same listeners.
 */
#include "platform/ui/Button.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/ui/ClickSound.h"

namespace platform {

void Button::Click() {
    // Tested at the lift as well: InterfaceSystem checks only that a handler is enabled and
    // active, so a press on a button since made non-interactable ends here.
    if (!interactable || !isActiveAndEnabled()) {
        return;
    }
    if (ClickSound* sound = ClickSound::Above(object())) {
        sound->Play();
    }
    CallBindings(engine(), onClick);
    clicked.Invoke();
}

void Button::onPointerDown(const PointerEventData&) {
    pressed_ = interactable;
}

void Button::onPointerUp(const PointerEventData&) {
    pressed_ = false;
}

void Button::onPointerClick(const PointerEventData&) {
    Click();
}

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable).Field("submit", &Button::submit).Field("cancel", &Button::cancel);
    t.Field("onClick", &Button::onClick);
    t.Operation("Click", &Button::Click);
}

UNHOOKED_REGISTER(Button);

} // namespace platform
