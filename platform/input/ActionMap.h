#pragma once
// The desktop actions of the game and the keys, mouse buttons and gamepad
// buttons that perform them. Each action has two slots (a main key and an
// alternate, "W" and "Up" for walking forward) that the player may bind to
// any key or mouse button; the gamepad's layout is fixed. A key or button
// performs at most one action: binding it to one action takes it from the
// action that had it, so no key ever does two things at once.
//
// The named axes ("Horizontal", "Vertical") and the button "Jump" of Input
// are read through the walking and jumping actions, so a rebinding moves
// them too. The menus' own keys (arrows, Enter, Escape) are not actions:
// they stay where they are, whatever is bound, so a player can always find
// his way back to the settings.

#include "platform/input/Input.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Action {
    Forward,
    Back,
    Left,
    Right,
    Run,
    Jump,
    Crouch,
    Use,
    Put,
    Pause,
    Wipe,
    Screenshot,
    Fullscreen,
    Count
};

/// "Forward", "Use"... (the names the preference store and the settings use).
std::string_view ActionName(Action action);
std::optional<Action> ActionFromName(std::string_view name);

/// A key or a mouse button; empty when neither (an unbound slot).
struct InputBinding {
    Key key = Key::None;
    std::optional<MouseButton> mouse;

    static InputBinding Of(Key k) { return {k, std::nullopt}; }
    static InputBinding Of(MouseButton b) { return {Key::None, b}; }
    bool empty() const { return key == Key::None && !mouse; }
    bool operator==(const InputBinding&) const = default;
};

/// "W", "LeftShift", "MouseRight" ("" for an empty binding).
std::string BindingName(InputBinding binding);
/// The inverse of BindingName; none for a name that is neither a key nor a
/// mouse button. "" gives the empty binding.
std::optional<InputBinding> BindingFromName(std::string_view name);

/// What a player reads on the settings screen: "W", "Left Shift",
/// "Right mouse button", "-" for nothing.
std::string BindingLabel(InputBinding binding);

class ActionMap {
public:
    static constexpr int kSlots = 2;
    static constexpr int kActions = static_cast<int>(Action::Count);
    using Slots = std::array<InputBinding, kSlots>;

    /// Starts with the default set.
    ActionMap();

    /// The default set: the controls table of the README.
    static Slots Defaults(Action action);
    /// The gamepad button that performs the action, if any (fixed).
    static std::optional<GamepadButton> GamepadDefault(Action action);

    const Slots& slots(Action action) const { return slots_[Index(action)]; }
    InputBinding binding(Action action, int slot) const;
    /// Binds `binding` to the slot, taking it from every other slot that
    /// held it (an empty binding only clears the slot). Slots outside 0..1
    /// are ignored.
    void Bind(Action action, int slot, InputBinding binding);
    /// Replaces both slots of one action (the store's copy when it is read);
    /// takes their bindings from other actions as Bind does.
    void SetSlots(Action action, const Slots& slots);
    void ResetToDefaults();
    /// The action a key or mouse button performs now, if any.
    std::optional<Action> ActionOf(InputBinding binding) const;

    /// Both slots as text, "W Up" ("" when neither is bound; "- Up" when
    /// only the alternate is): the form kept in the preference store.
    std::string SlotsText(Action action) const;
    /// The inverse of SlotsText; none for text that names something unknown.
    static std::optional<Slots> SlotsFromText(std::string_view text);

private:
    static int Index(Action a) { return static_cast<int>(a); }
    std::array<Slots, kActions> slots_{};
};

} // namespace platform
