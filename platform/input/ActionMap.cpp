/*
 * Holds which keys and mouse buttons perform the actions, and turns bindings into stored names,
 * screen labels and back. One constant table, indexed by the action's number, supplies names,
 * default keys and fixed gamepad buttons; the player's choices live in slots_. Bind and SetSlots
 * change those choices and keep a binding in one slot at a time, which lets ActionOf stop at the
 * first match. For storage, SlotsText writes an action's slots as words and SlotsFromText parses
 * them into a value that SetSlots can apply.
 */
#include "platform/input/ActionMap.h"

#include <cctype>
#include <sstream>

namespace platform {

namespace {

// Every action with its name in the store and on the settings screen, its
// default keys (the README's controls table) and the gamepad button that
// performs it (the pad's layout is fixed), in the order of the Action enum.
struct ActionRow {
    Action action;
    std::string_view name;
    Key main;
    Key alternate = Key::None;
    std::optional<GamepadButton> pad = std::nullopt;
};
// A new action needs its row at the same place as in the enum. A row left out at the end is
// zero-filled and so reads as Action::Forward, which the order check below rejects at compile
// time.
constexpr std::array<ActionRow, ActionMap::kActions> kActionTable = {{
    {Action::Forward, "Forward", Key::W, Key::Up, GamepadButton::StickUp},
    {Action::Back, "Back", Key::S, Key::Down, GamepadButton::StickDown},
    {Action::Left, "Left", Key::A, Key::Left, GamepadButton::StickLeft},
    {Action::Right, "Right", Key::D, Key::Right, GamepadButton::StickRight},
    {Action::Run, "Run", Key::LeftShift, Key::None, GamepadButton::LeftStick},
    {Action::Jump, "Jump", Key::Space, Key::None, GamepadButton::A},
    {Action::Crouch, "Crouch", Key::LeftControl, Key::None, GamepadButton::B},
    {Action::Use, "Use", Key::E, Key::None, GamepadButton::X},
    {Action::Put, "Put", Key::G, Key::None, GamepadButton::Y},
    {Action::Pause, "Pause", Key::Escape, Key::None, GamepadButton::Start},
    {Action::Wipe, "Wipe", Key::L},
    {Action::Screenshot, "Screenshot", Key::U},
    {Action::Fullscreen, "Fullscreen", Key::F11},
}};

constexpr bool RowsInActionOrder() {
    for (std::size_t i = 0; i < kActionTable.size(); ++i) {
        if (static_cast<std::size_t>(kActionTable[i].action) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInActionOrder(), "the action table lists the actions in the order of the Action enum");

// Relies on the checked row order to index instead of searching. Action::Count gives null, and so
// does a negative value, since it turns into a huge unsigned index.
const ActionRow* RowOf(Action action) {
    auto i = static_cast<std::size_t>(action);
    return i < kActionTable.size() ? &kActionTable[i] : nullptr;
}

// The name is the stored form and must hold no spaces, because SlotsFromText splits its text at
// whitespace; the label is free to have them.
struct MouseName {
    MouseButton button;
    std::string_view name;
    std::string_view label;
};
constexpr std::array<MouseName, 3> kMouseNames = {{
    {MouseButton::Left, "MouseLeft", "Left mouse button"},
    {MouseButton::Right, "MouseRight", "Right mouse button"},
    {MouseButton::Middle, "MouseMiddle", "Middle mouse button"},
}};

/// The word that stands for an empty slot in the stored text.
constexpr std::string_view kUnbound = "-";

} // namespace

std::string_view ActionName(Action action) {
    const ActionRow* row = RowOf(action);
    return row ? row->name : std::string_view{};
}

// The match is exact, including case: "forward" finds nothing.
std::optional<Action> ActionFromName(std::string_view name) {
    for (const ActionRow& row : kActionTable) {
        if (row.name == name) {
            return row.action;
        }
    }
    return std::nullopt;
}

// A mouse button wins over a key if both are set. An empty binding gives "" rather than "-";
// SlotsText adds the dash where a placeholder is needed.
std::string BindingName(InputBinding binding) {
    if (binding.mouse) {
        for (const MouseName& m : kMouseNames) {
            if (m.button == *binding.mouse) {
                return std::string(m.name);
            }
        }
    }
    return binding.key == Key::None ? std::string() : std::string(KeyName(binding.key));
}

// "None" and "-" are both unknown names here, so SlotsFromText has to deal with the dash before it
// calls this.
std::optional<InputBinding> BindingFromName(std::string_view name) {
    if (name.empty()) {
        return InputBinding{};
    }
    for (const MouseName& m : kMouseNames) {
        if (m.name == name) {
            return InputBinding::Of(m.button);
        }
    }
    if (std::optional<Key> key = KeyFromName(name)) {
        return InputBinding::Of(*key);
    }
    return std::nullopt;
}

std::string BindingLabel(InputBinding binding) {
    if (binding.mouse) {
        for (const MouseName& m : kMouseNames) {
            if (m.button == *binding.mouse) {
                return std::string(m.label);
            }
        }
    }
    if (binding.key == Key::None) {
        return std::string(kUnbound);
    }
    // The punctuation keys and the pad's signs read as printed on them; the
    // minus key by its name, as "-" is an empty slot.
    struct Printed {
        Key key;
        std::string_view label;
    };
    // Keys whose stored name would read badly or be split wrongly by the general rule below; a key
    // missing here falls through to that rule.
    static constexpr Printed kPrinted[] = {
        {Key::Minus, "Minus"},
        {Key::Equals, "="},
        {Key::LeftBracket, "["},
        {Key::RightBracket, "]"},
        {Key::Backslash, "\\"},
        {Key::Semicolon, ";"},
        {Key::Apostrophe, "'"},
        {Key::Grave, "`"},
        {Key::Comma, ","},
        {Key::Period, "."},
        {Key::Slash, "/"},
        {Key::KeypadPeriod, "Keypad ."},
        {Key::KeypadDivide, "Keypad /"},
        {Key::KeypadMultiply, "Keypad *"},
        {Key::KeypadMinus, "Keypad -"},
        {Key::KeypadPlus, "Keypad +"},
    };
    for (const Printed& p : kPrinted) {
        if (p.key == binding.key) {
            return std::string(p.label);
        }
    }
    // "LeftShift" reads "Left Shift", "Num5" reads "5", "Keypad5" "Keypad 5".
    std::string name(KeyName(binding.key));
    // The length test lets through just the keypad digits: "Keypad5" has 7 characters, while
    // "KeypadPlus" and its like are longer.
    if (name.size() == 7 && name.rfind("Keypad", 0) == 0) {
        return "Keypad " + name.substr(6);
    }
    if (name.size() == 4 && name.rfind("Num", 0) == 0) {
        return name.substr(3);
    }
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A space goes in only where a capital follows a small letter, so "F11" and "Backspace"
        // stay whole. The casts are needed because these functions are undefined for negative char
        // values.
        if (i > 0 && std::isupper(static_cast<unsigned char>(name[i])) &&
            std::islower(static_cast<unsigned char>(name[i - 1]))) {
            label += ' ';
        }
        label += name[i];
    }
    return label;
}

ActionMap::ActionMap() {
    ResetToDefaults();
}

ActionMap::Slots ActionMap::Defaults(Action action) {
    const ActionRow* row = RowOf(action);
    if (!row) {
        return {};
    }
    // A row without an alternate holds Key::None, which Of turns into an empty binding, so the
    // second slot comes out unbound.
    return {InputBinding::Of(row->main), InputBinding::Of(row->alternate)};
}

std::optional<GamepadButton> ActionMap::GamepadDefault(Action action) {
    const ActionRow* row = RowOf(action);
    return row ? row->pad : std::nullopt;
}

InputBinding ActionMap::binding(Action action, int slot) const {
    if (slot < 0 || slot >= kSlots || Index(action) < 0 || Index(action) >= kActions) {
        return {};
    }
    return slots_[Index(action)][static_cast<std::size_t>(slot)];
}

// With the default set, binding W to Back's main slot empties Forward's main slot and replaces S;
// Forward keeps Up.
void ActionMap::Bind(Action action, int slot, InputBinding binding) {
    if (slot < 0 || slot >= kSlots || Index(action) < 0 || Index(action) >= kActions) {
        return;
    }
    if (!binding.empty()) {
        // The search covers the action's own slots too, so moving a key from main to alternate
        // leaves the main slot empty.
        for (Slots& other : slots_) {
            for (InputBinding& b : other) {
                if (b == binding) {
                    b = {};
                }
            }
        }
    }
    // Written after the clearing loop; the other way round, the loop would wipe the new binding as
    // well.
    slots_[Index(action)][static_cast<std::size_t>(slot)] = binding;
}

// Slots are bound in order, so if both hold E, the second Bind takes it from the first and only
// the alternate keeps it.
void ActionMap::SetSlots(Action action, const Slots& slots) {
    for (int s = 0; s < kSlots; ++s) {
        Bind(action, s, slots[static_cast<std::size_t>(s)]);
    }
}

// Writes the slots directly, without Bind's clearing. That keeps bindings unique because no
// default key appears twice in the table, a rule new rows must follow.
void ActionMap::ResetToDefaults() {
    for (int i = 0; i < kActions; ++i) {
        slots_[static_cast<std::size_t>(i)] = Defaults(static_cast<Action>(i));
    }
}

std::optional<Action> ActionMap::ActionOf(InputBinding binding) const {
    // Without this test an empty binding would match the first unbound slot and report its action,
    // which is Run in the default set.
    if (binding.empty()) {
        return std::nullopt;
    }
    for (int i = 0; i < kActions; ++i) {
        for (const InputBinding& b : slots_[static_cast<std::size_t>(i)]) {
            if (b == binding) {
                return static_cast<Action>(i);
            }
        }
    }
    return std::nullopt;
}

std::string ActionMap::SlotsText(Action action) const {
    const Slots& s = slots(action);
    // The alternate is left out when empty, so an action with E alone gives "E" and a wholly
    // unbound one gives "".
    if (s[1].empty()) {
        return BindingName(s[0]);
    }
    std::string first = s[0].empty() ? std::string(kUnbound) : BindingName(s[0]);
    return first + " " + BindingName(s[1]);
}

// Missing words leave their slots empty, so "" is valid and unbinds both. A key repeated in the
// text is accepted here; SetSlots resolves it.
std::optional<ActionMap::Slots> ActionMap::SlotsFromText(std::string_view text) {
    std::istringstream words{std::string(text)};
    Slots slots{};
    std::string word;
    int n = 0;
    while (words >> word) {
        // Checked before the word is stored, so a third word rejects the whole text instead of
        // indexing past the slots.
        if (n == kSlots) {
            return std::nullopt;
        }
        // A dash leaves its slot empty but still counts as a word: "- Up" puts Up in slot 1.
        if (word != kUnbound) {
            std::optional<InputBinding> b = BindingFromName(word);
            if (!b) {
                return std::nullopt;
            }
            slots[static_cast<std::size_t>(n)] = *b;
        }
        ++n;
    }
    return slots;
}

} // namespace platform
