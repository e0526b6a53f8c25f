#include "platform/input/ActionMap.h"

#include <cctype>
#include <sstream>

namespace platform {

namespace {

constexpr std::array<std::string_view, ActionMap::kActions> kActionNames = {
    "Forward", "Back", "Left",  "Right", "Run",        "Jump",       "Crouch",
    "Use",     "Put",  "Pause", "Wipe",  "Screenshot", "Fullscreen",
};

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
    int i = static_cast<int>(action);
    return i >= 0 && i < ActionMap::kActions ? kActionNames[static_cast<std::size_t>(i)] : std::string_view{};
}

std::optional<Action> ActionFromName(std::string_view name) {
    for (int i = 0; i < ActionMap::kActions; ++i) {
        if (kActionNames[static_cast<std::size_t>(i)] == name) {
            return static_cast<Action>(i);
        }
    }
    return std::nullopt;
}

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
    // "LeftShift" reads "Left Shift", "Num5" reads "5".
    std::string name(KeyName(binding.key));
    if (name.size() == 4 && name.rfind("Num", 0) == 0) {
        return name.substr(3);
    }
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i) {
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
    auto key = [](Key k) { return InputBinding::Of(k); };
    switch (action) {
    case Action::Forward:
        return {key(Key::W), key(Key::Up)};
    case Action::Back:
        return {key(Key::S), key(Key::Down)};
    case Action::Left:
        return {key(Key::A), key(Key::Left)};
    case Action::Right:
        return {key(Key::D), key(Key::Right)};
    case Action::Run:
        return {key(Key::LeftShift), {}};
    case Action::Jump:
        return {key(Key::Space), {}};
    case Action::Crouch:
        return {key(Key::LeftControl), {}};
    case Action::Use:
        return {key(Key::E), {}};
    case Action::Put:
        return {key(Key::G), {}};
    case Action::Pause:
        return {key(Key::Escape), {}};
    case Action::Wipe:
        return {key(Key::L), {}};
    case Action::Screenshot:
        return {key(Key::U), {}};
    case Action::Fullscreen:
        return {key(Key::F11), {}};
    case Action::Count:
        break;
    }
    return {};
}

std::optional<GamepadButton> ActionMap::GamepadDefault(Action action) {
    switch (action) {
    case Action::Forward:
        return GamepadButton::StickUp;
    case Action::Back:
        return GamepadButton::StickDown;
    case Action::Left:
        return GamepadButton::StickLeft;
    case Action::Right:
        return GamepadButton::StickRight;
    case Action::Run:
        return GamepadButton::LeftStick;
    case Action::Jump:
        return GamepadButton::A;
    case Action::Crouch:
        return GamepadButton::B;
    case Action::Use:
        return GamepadButton::X;
    case Action::Put:
        return GamepadButton::Y;
    case Action::Pause:
        return GamepadButton::Start;
    default:
        return std::nullopt;
    }
}

InputBinding ActionMap::binding(Action action, int slot) const {
    if (slot < 0 || slot >= kSlots || Index(action) < 0 || Index(action) >= kActions) {
        return {};
    }
    return slots_[Index(action)][static_cast<std::size_t>(slot)];
}

void ActionMap::Bind(Action action, int slot, InputBinding binding) {
    if (slot < 0 || slot >= kSlots || Index(action) < 0 || Index(action) >= kActions) {
        return;
    }
    if (!binding.empty()) {
        for (Slots& other : slots_) {
            for (InputBinding& b : other) {
                if (b == binding) {
                    b = {};
                }
            }
        }
    }
    slots_[Index(action)][static_cast<std::size_t>(slot)] = binding;
}

void ActionMap::SetSlots(Action action, const Slots& slots) {
    for (int s = 0; s < kSlots; ++s) {
        Bind(action, s, slots[static_cast<std::size_t>(s)]);
    }
}

void ActionMap::ResetToDefaults() {
    for (int i = 0; i < kActions; ++i) {
        slots_[static_cast<std::size_t>(i)] = Defaults(static_cast<Action>(i));
    }
}

std::optional<Action> ActionMap::ActionOf(InputBinding binding) const {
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
    if (s[1].empty()) {
        return BindingName(s[0]);
    }
    std::string first = s[0].empty() ? std::string(kUnbound) : BindingName(s[0]);
    return first + " " + BindingName(s[1]);
}

std::optional<ActionMap::Slots> ActionMap::SlotsFromText(std::string_view text) {
    std::istringstream words{std::string(text)};
    Slots slots{};
    std::string word;
    int n = 0;
    while (words >> word) {
        if (n == kSlots) {
            return std::nullopt;
        }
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
