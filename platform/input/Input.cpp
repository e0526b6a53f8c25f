/*
 * Collects device events between frames and answers the game's questions about them. Event methods
 * such as KeyDown first hand the raw event to Tell, then change the pending state; BeginFrame
 * copies that into the frame state, and the queries for keys, buttons, actions and axes read the
 * copy. Answers therefore hold still during a frame, apart from presses removed by the Take
 * methods, and events that arrive after BeginFrame show up at the next one. Actions look up their
 * bindings in the ActionMap made by the constructor, and virtual axes add values set from outside
 * to those of the devices.
 */
#include "platform/input/Input.h"

#include "platform/input/ActionMap.h"

#include "platform/system/Log.h"

#include <algorithm>

namespace platform {
namespace {

// Indexed by Key; the names a script or a binding writes.
// clang-format off
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9",
    "Space", "Escape", "Enter", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Up", "Down", "Left", "Right",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Apostrophe", "Grave",
    "Comma", "Period", "Slash",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9",
    "KeypadPeriod", "KeypadDivide", "KeypadMultiply", "KeypadMinus", "KeypadPlus",
};
// clang-format on
static_assert(kKeyNames.back() == "KeypadPlus", "every key needs a name, in the order of Key");

int Index(Key key) {
    return static_cast<int>(key);
}
int Index(MouseButton b) {
    return static_cast<int>(b);
}

// Leaves out Key::None, which is index 0, as well as values outside the enum, so it guards each
// array access made with a key.
bool ValidKey(Key key) {
    return Index(key) > 0 && Index(key) < static_cast<int>(Key::Count);
}
bool ValidButton(MouseButton b) {
    return Index(b) >= 0 && Index(b) < 3;
}
int Index(GamepadButton b) {
    return static_cast<int>(b);
}
bool ValidButton(GamepadButton b) {
    return Index(b) >= 0 && Index(b) < static_cast<int>(GamepadButton::Count);
}

// Down/up transitions of one key or button since the last frame. A repeated
// down (key repeat) while held is not a new press.
template <class Array> void Press(Array& held, Array& pressed, int i) {
    // The press is recorded apart from the held state, so a key tapped and let go between two
    // frames still shows as pressed.
    if (!held[i]) {
        pressed[i] = true;
    }
    held[i] = true;
}
template <class Array> void Release(Array& held, Array& released, int i) {
    // Letting go of something that is not held records nothing, which allows LetGoOfAll to run
    // this over all inputs.
    if (held[i]) {
        released[i] = true;
    }
    held[i] = false;
}

} // namespace

// Starts at 1 so that the word "None" is not accepted as a key.
std::optional<Key> KeyFromName(std::string_view name) {
    for (size_t i = 1; i < kKeyNames.size(); ++i) {
        if (kKeyNames[i] == name) {
            return static_cast<Key>(i);
        }
    }
    return std::nullopt;
}

// Key::None gives the word "None", not an empty view, so callers that want nothing for an unbound
// key must test for it first. Values outside the enum give an empty view.
std::string_view KeyName(Key key) {
    int i = Index(key);
    if (i < 0 || i >= static_cast<int>(kKeyNames.size())) {
        return {};
    }
    return kKeyNames[static_cast<size_t>(i)];
}

Input::Input() : actions_(std::make_unique<ActionMap>()) {}
// Defined here, where ActionMap is a complete type, which a unique_ptr needs in order to delete
// its object.
Input::~Input() = default;

void Input::KeyDown(Key key) {
    // Told before the validity test, so a key the game does not know is still passed on although
    // it changes no state.
    Tell({RawInput::Kind::KeyDown, key});
    if (ValidKey(key)) {
        Press(pendingHeld_, pendingPressed_, Index(key));
    }
}

void Input::KeyUp(Key key) {
    Tell({RawInput::Kind::KeyUp, key});
    if (ValidKey(key)) {
        Release(pendingHeld_, pendingReleased_, Index(key));
    }
}

void Input::MouseButtonDown(MouseButton b) {
    Tell({.kind = RawInput::Kind::MouseDown, .button = b});
    if (ValidButton(b)) {
        Press(pendingButtons_, pendingButtonsPressed_, Index(b));
    }
}

void Input::MouseButtonUp(MouseButton b) {
    Tell({.kind = RawInput::Kind::MouseUp, .button = b});
    if (ValidButton(b)) {
        Release(pendingButtons_, pendingButtonsReleased_, Index(b));
    }
}

void Input::MouseMotion(Vec2 delta) {
    Tell({.kind = RawInput::Kind::MouseMove, .vec = delta});
    // Motion adds up until the next frame: moves of 3 and 2 pixels to the right are read as 5. The
    // position below is instead replaced by the latest one.
    pendingMotion_ += delta;
}

void Input::MousePosition(Vec2 position) {
    Tell({.kind = RawInput::Kind::MousePosition, .vec = position});
    pendingMousePosition_ = position;
}

void Input::PointerDown(int id, Vec2 position) {
    Tell({.kind = RawInput::Kind::PointerDown, .pointerId = id, .vec = position});
    // The event list keeps the order of what happened, while the map holds the pointers that are
    // down now; a quick tap leaves two events and no map entry.
    pendingPointerEvents_.push_back({PointerEvent::Kind::Down, id, position});
    pendingPointers_[id] = position;
}

void Input::PointerMove(int id, Vec2 position) {
    Tell({.kind = RawInput::Kind::PointerMove, .pointerId = id, .vec = position});
    pendingPointerEvents_.push_back({PointerEvent::Kind::Move, id, position});
    auto it = pendingPointers_.find(id);
    // A move of a pointer that is not down, such as a hovering one, is queued as an event but must
    // not add it to the pointers that are down.
    if (it != pendingPointers_.end()) {
        it->second = position;
    }
}

void Input::PointerUp(int id, Vec2 position) {
    Tell({.kind = RawInput::Kind::PointerUp, .pointerId = id, .vec = position});
    pendingPointerEvents_.push_back({PointerEvent::Kind::Up, id, position});
    pendingPointers_.erase(id);
}

void Input::GamepadButtonDown(GamepadButton b) {
    Tell({.kind = RawInput::Kind::PadDown, .pad = b});
    if (ValidButton(b)) {
        Press(pendingPad_, pendingPadPressed_, Index(b));
    }
}

void Input::GamepadButtonUp(GamepadButton b) {
    Tell({.kind = RawInput::Kind::PadUp, .pad = b});
    if (ValidButton(b)) {
        Release(pendingPad_, pendingPadReleased_, Index(b));
    }
}

void Input::FocusLost() {
    Tell({RawInput::Kind::FocusLost});
    // Calls the shared helper rather than ReleaseAll, so that Tell gets one event for the loss of
    // focus and not two.
    LetGoOfAll();
    pendingFocusLost_ = true;
}

void Input::ReleaseAll() {
    Tell({RawInput::Kind::ReleaseAll});
    LetGoOfAll();
}

// Goes through Release, so what was held gets an ordinary release in the next frame and code
// waiting for one is not left hanging. Presses already pending are kept.
void Input::LetGoOfAll() {
    for (int i = 1; i < kKeys; ++i) {
        Release(pendingHeld_, pendingReleased_, i);
    }
    for (int i = 0; i < 3; ++i) {
        Release(pendingButtons_, pendingButtonsReleased_, i);
    }
    for (int i = 0; i < kPadButtons; ++i) {
        Release(pendingPad_, pendingPadReleased_, i);
    }
    // Every finger still down is lifted where it was, so that the interface
    // sees each press end.
    std::map<int, Vec2> down = std::move(pendingPointers_);
    // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly.
    pendingPointers_.clear();
    for (const auto& [id, position] : down) {
        pendingPointerEvents_.push_back({PointerEvent::Kind::Up, id, position});
    }
}

// Must run once per frame, before the game asks about input. A second call with no events in
// between would wipe the presses, releases and motion of the first.
void Input::BeginFrame() {
    held_ = pendingHeld_;
    pressed_ = pendingPressed_;
    released_ = pendingReleased_;
    // Presses and releases are cleared after the copy so that each shows for one frame; the held
    // state stays, since a key held down need not send further events.
    pendingPressed_.fill(false);
    pendingReleased_.fill(false);

    buttons_ = pendingButtons_;
    buttonsPressed_ = pendingButtonsPressed_;
    buttonsReleased_ = pendingButtonsReleased_;
    pendingButtonsPressed_.fill(false);
    pendingButtonsReleased_.fill(false);

    pad_ = pendingPad_;
    padPressed_ = pendingPadPressed_;
    padReleased_ = pendingPadReleased_;
    pendingPadPressed_.fill(false);
    pendingPadReleased_.fill(false);
    focusLost_ = pendingFocusLost_;
    pendingFocusLost_ = false;

    mouseDelta_ = pendingMotion_;
    pendingMotion_ = Vec2(0.0f);
    mousePosition_ = pendingMousePosition_;

    // The swap hands over the new events without copying them; the clear then drops the previous
    // frame's events, which the swap left in the pending list.
    framePointerEvents_.swap(pendingPointerEvents_);
    pendingPointerEvents_.clear();
    framePointers_ = pendingPointers_;
}

bool Input::GetKey(Key key) const {
    return ValidKey(key) && held_[Index(key)];
}
bool Input::GetKeyDown(Key key) const {
    return ValidKey(key) && pressed_[Index(key)];
}
bool Input::GetKeyUp(Key key) const {
    return ValidKey(key) && released_[Index(key)];
}
// Uses up a press for the rest of the frame, so later GetKeyDown calls, and GetActionDown through
// this key, do not see it. The held state is untouched, so GetKey still answers true.
void Input::TakeKeyDown(Key key) {
    if (ValidKey(key)) {
        pressed_[Index(key)] = false;
    }
}

bool Input::GetGamepadButton(GamepadButton b) const {
    return ValidButton(b) && pad_[Index(b)];
}
bool Input::GetGamepadButtonDown(GamepadButton b) const {
    return ValidButton(b) && padPressed_[Index(b)];
}
void Input::TakeGamepadButtonDown(GamepadButton b) {
    if (ValidButton(b)) {
        padPressed_[Index(b)] = false;
    }
}

// True if either slot's key or button, or the action's fixed gamepad button, is in the wanted
// state. Sources are not merged: pressing Up while W is held counts as a new press of Forward. The
// action must be below Action::Count, as slots() uses it directly as an index.
bool Input::ActionState(Action action, Edge edge) const {
    const auto& keys = edge == Edge::Held ? held_ : edge == Edge::Pressed ? pressed_ : released_;
    const auto& mouse = edge == Edge::Held ? buttons_ : edge == Edge::Pressed ? buttonsPressed_ : buttonsReleased_;
    const auto& pad = edge == Edge::Held ? pad_ : edge == Edge::Pressed ? padPressed_ : padReleased_;
    for (const InputBinding& b : actions_->slots(action)) {
        // An empty slot has no mouse button and Key::None, which ValidKey refuses, so it cannot
        // match.
        if (b.mouse ? ValidButton(*b.mouse) && mouse[Index(*b.mouse)] : ValidKey(b.key) && keys[Index(b.key)]) {
            return true;
        }
    }
    std::optional<GamepadButton> button = ActionMap::GamepadDefault(action);
    return button && pad[Index(*button)];
}

bool Input::GetAction(Action action) const {
    return ActionState(action, Edge::Held);
}
bool Input::GetActionDown(Action action) const {
    return ActionState(action, Edge::Pressed);
}
bool Input::GetActionUp(Action action) const {
    return ActionState(action, Edge::Released);
}

bool Input::GetMouseButton(MouseButton b) const {
    return ValidButton(b) && buttons_[Index(b)];
}
bool Input::GetMouseButtonDown(MouseButton b) const {
    return ValidButton(b) && buttonsPressed_[Index(b)];
}
bool Input::GetMouseButtonUp(MouseButton b) const {
    return ValidButton(b) && buttonsReleased_[Index(b)];
}

float Input::DeviceAxis(std::string_view name) const {
    // Opposite directions held together cancel out: 1 - 1 gives 0.
    auto pair = [this](Action negative, Action positive) {
        return (GetAction(positive) ? 1.0f : 0.0f) - (GetAction(negative) ? 1.0f : 0.0f);
    };
    if (name == "Horizontal") {
        return pair(Action::Left, Action::Right);
    }
    if (name == "Vertical") {
        return pair(Action::Back, Action::Forward);
    }
    if (name == "Mouse X") {
        return mouseDelta_.x * kMouseAxisPerPixel;
    }
    if (name == "Mouse Y") {
        return mouseDelta_.y * kMouseAxisPerPixel;
    }
    return 0.0f;
}

// The virtual axis is looked up by name alone, so a registered name that no device knows still
// works: the device part is 0 and the axis value is returned as it is.
float Input::GetAxis(std::string_view name) const {
    float v = DeviceAxis(name);
    if (const VirtualAxis* axis = FindVirtualAxis(name)) {
        v += axis->value;
    }
    // Keys and a virtual axis may push the same way: 1 + 0.5 is cut to 1, so walking gets no
    // faster. The mouse axes stay unlimited because they carry a distance moved, not a direction.
    if (name == "Horizontal" || name == "Vertical") {
        v = std::clamp(v, -1.0f, 1.0f);
    }
    return v;
}

// "Jump" is the one name known here; any other gives false.
bool Input::GetButton(std::string_view name) const {
    return name == "Jump" && GetAction(Action::Jump);
}
bool Input::GetButtonDown(std::string_view name) const {
    return name == "Jump" && GetActionDown(Action::Jump);
}
bool Input::GetButtonUp(std::string_view name) const {
    return name == "Jump" && GetActionUp(Action::Jump);
}

// The library of axes keeps ownership; the returned pointer lets the caller set the value and is
// valid until the name is unregistered. A name already in use leaves the existing axis alone and
// gives null.
VirtualAxis* Input::RegisterVirtualAxis(const std::string& name) {
    auto [it, inserted] = virtualAxes_.try_emplace(name);
    if (!inserted) {
        Log::Error("Input: there is already a virtual axis named \"" + name + "\"");
        return nullptr;
    }
    // try_emplace has just added a null entry under the name, so the axis must be made before
    // anything looks it up.
    it->second = std::make_unique<VirtualAxis>();
    it->second->name = name;
    return it->second.get();
}

// Destroys the axis, so pointers to it must not be used afterwards. An unknown name does nothing.
void Input::UnregisterVirtualAxis(const std::string& name) {
    virtualAxes_.erase(name);
}

VirtualAxis* Input::FindVirtualAxis(std::string_view name) const {
    auto it = virtualAxes_.find(name);
    return it == virtualAxes_.end() ? nullptr : it->second.get();
}

} // namespace platform
