#pragma once
// The menus without a mouse: the keyboard's arrows, Enter and Escape, and
// the gamepad's pad, stick, A and B. Part of the interface's event system
// (step 3 of the frame, before the pointer events).
//
//   - A menu is open while a main button (Button::submit) can be pressed:
//     only then do the arrows move the focus, so that in play they walk.
//   - What can take the focus: the active, interactable buttons and sliders
//     that a finger could press now (nothing covers their centre).
//   - The first arrow focuses the main button; the next ones move to the
//     nearest element that way. Left and Right change a focused slider.
//   - Enter, Space, E and A press the focused button (without a focus: the
//     main button). Escape and B press the panel's back button
//     (Button::cancel), when it has one; otherwise they stay the game's.
//     A key the menu used is not seen by the game.
//   - The focus follows the keyboard: when its element goes away (the panel
//     closed) the next panel's main button takes it; a press of the mouse
//     or a finger takes it away until the next arrow.
//   - A capture (for the key-binding screen) takes the next key or mouse
//     button pressed instead; Escape or the pad's B cancels it.

#include "platform/input/ActionMap.h"
#include "platform/math/Math.h"
#include "platform/scene/Handle.h"

#include <functional>
#include <optional>
#include <vector>

namespace platform {

class Component;
class Engine;
class Graphic;
class InterfaceSystem;

class MenuKeys {
public:
    using CaptureDone = std::function<void(std::optional<InputBinding>)>;

    MenuKeys(Engine& engine, InterfaceSystem& ui) : engine_(engine), ui_(ui) {}

    /// The frame's keys; true when a capture took this frame's mouse press
    /// (the pointer's press is then not an interface press).
    bool Run();
    /// A finger or the mouse pressed the interface: the focus goes.
    void PointerPressed() { keyboard_ = false; }
    void Clear();

    /// The focused button or slider; null when none or it is gone.
    const Component* focused() const { return focused_.get(); }
    /// Puts the focus on a button or slider (null: none).
    void Focus(const Component* element);
    /// The next key or mouse button pressed goes to `done` (none when the
    /// player cancelled with Escape or B); a capture started while one runs
    /// replaces it.
    void Capture(CaptureDone done) { capture_ = std::move(done); }
    bool capturing() const { return static_cast<bool>(capture_); }
    void CancelCapture() { capture_ = nullptr; }

private:
    struct Element {
        Component* component = nullptr; // a Button or a Slider
        Vec2 centre{0.0f};
        Vec2 min{0.0f}; // its rectangle on the screen
        Vec2 max{0.0f};
    };
    /// What a finger could press now, top first.
    std::vector<Element> Reachable() const;
    bool RunCapture();
    /// Moves the focus from `from` towards `direction` (screen axes).
    void Move(const std::vector<Element>& all, const Element& from, Vec2 direction);
    void Submit(const Element& e);

    Engine& engine_;
    InterfaceSystem& ui_;
    Ref<const Component> focused_;
    bool keyboard_ = false; // the player is steering the menus by keys
    CaptureDone capture_;
};

} // namespace platform
