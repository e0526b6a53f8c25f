#pragma once
// A button: a press and a lift over it is a click, which calls its listeners
// (the scene's bindings first, in order, then the code listeners). Put it on
// an object with a RectTransform and an Image, which is what the finger
// hits. A button that is not interactable, disabled or inactive ignores
// presses.

#include "platform/scene/Component.h"
#include "platform/ui/Listeners.h"
#include "platform/ui/OperationBinding.h"
#include "platform/ui/PointerEvents.h"

#include <vector>

namespace platform {

template <class T> class TypeBuilder;

class ClickSound;

class Button : public Component,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler {
public:
    bool interactable = true;
    /// The main button of its panel: Enter, Space and E press it too, while
    /// a finger could (it is the topmost such button and nothing covers its
    /// centre), so a player whose mouse is captured is never stuck.
    bool submit = false;
    /// The back button of its panel: Escape and the gamepad's B press it
    /// while a finger could.
    bool cancel = false;
    /// Scene bindings called on a click.
    std::vector<OperationBinding> onClick;
    /// Code listeners called on a click, after the bindings.
    Listeners<> clicked;

    /// Clicks it as if pressed and released (key shortcuts, tests): the
    /// nearest ClickSound on it or above it plays, then the listeners run.
    void Click();
    /// A finger is down on it now (for drawing it pressed).
    bool pressed() const { return pressed_; }

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onPointerClick(const PointerEventData& e) override;
    void onDisabled() override { pressed_ = false; }

    static void Reflect(TypeBuilder<Button>& t);

private:
    bool pressed_ = false;
};

} // namespace platform
