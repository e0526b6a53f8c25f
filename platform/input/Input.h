#pragma once
// Per-frame input: keys, mouse buttons and motion, pointers (mouse and
// fingers), the named axes and buttons, the virtual-axis registry and the
// cursor state. The window (or a headless input script) feeds raw events
// between frames; BeginFrame latches them for the frame that follows.
//
// Screen positions are in pixels with the origin at the bottom-left corner
// of the window and y pointing up.

#include "platform/math/Math.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Key {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Space,
    Escape,
    Enter,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Up,
    Down,
    Left,
    Right,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    // The punctuation keys, by their place on a US keyboard (the key left of
    // Backspace is Equals wherever the layout prints another sign on it).
    Minus,
    Equals,
    LeftBracket,
    RightBracket,
    Backslash,
    Semicolon,
    Apostrophe,
    Grave,
    Comma,
    Period,
    Slash,
    // The number pad (its Enter is Enter).
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod,
    KeypadDivide,
    KeypadMultiply,
    KeypadMinus,
    KeypadPlus,
    Count
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

/// The gamepad's buttons. The left stick counts as four more buttons, one
/// for each way it is pushed past half-way, so that it walks like keys.
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    StickUp,
    StickDown,
    StickLeft,
    StickRight,
    Count
};

enum class Action;
class ActionMap;

/// "W", "Space", "LeftShift", "Escape", "Up", "F11", "Comma", "Keypad5"...
/// (case-sensitive).
std::optional<Key> KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

struct PointerEvent {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    /// 0 is the desktop mouse; fingers (real ones, and the mouse acting as a
    /// finger with --controls touch) count from 1.
    int id = 0;
    Vec2 position{0.0f};
};

/// A named axis that another part of the game drives (the on-screen joystick).
struct VirtualAxis {
    std::string name;
    float value = 0.0f;
};

/// One raw event as it reached the input, for whoever writes the game down
/// as it is played (the recorder of `--record`).
struct RawInput {
    enum class Kind {
        KeyDown,
        KeyUp,
        MouseDown,
        MouseUp,
        MouseMove,     // relative, pixels
        MousePosition, // absolute, pixels
        PointerDown,
        PointerMove,
        PointerUp,
        PadDown,
        PadUp,
        ReleaseAll,
        FocusLost,
    };
    Kind kind = Kind::KeyDown;
    Key key = Key::None;
    MouseButton button = MouseButton::Left;
    GamepadButton pad = GamepadButton::A;
    int pointerId = 0;
    Vec2 vec{0.0f};
};

/// Hears every raw event fed to an Input, in the order they arrive.
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void OnRawInput(const RawInput& event) = 0;
};

struct CursorState {
    bool locked = false;
    bool visible = true;
};

class Input {
public:
    Input();
    ~Input();

    // --- Raw events, fed between frames. ---------------------------------
    void KeyDown(Key key);
    void KeyUp(Key key);
    void MouseButtonDown(MouseButton b);
    void MouseButtonUp(MouseButton b);
    /// Relative mouse motion in pixels (x right, y up).
    void MouseMotion(Vec2 delta);
    void MousePosition(Vec2 position);
    void PointerDown(int id, Vec2 position);
    void PointerMove(int id, Vec2 position);
    void PointerUp(int id, Vec2 position);
    void GamepadButtonDown(GamepadButton b);
    void GamepadButtonUp(GamepadButton b);
    /// Forgets held keys, buttons and pointers (the window lost focus).
    void ReleaseAll();
    /// The window lost the keyboard: everything held is let go, and the
    /// next frame reports focusLost() (the game pauses).
    void FocusLost();
    /// Every raw event from now on is also told to `observer` (null: none).
    void SetObserver(InputObserver* observer) { observer_ = observer; }

    /// Latches the events that arrived since the last frame: "pressed this
    /// frame" and "released this frame" hold for exactly one frame.
    void BeginFrame();

    // --- What the frame sees. ---------------------------------------------
    bool GetKey(Key key) const;     // held
    bool GetKeyDown(Key key) const; // pressed this frame
    bool GetKeyUp(Key key) const;   // released this frame
    /// The interface took this frame's press of `key` (a panel's main
    /// button): the rest of the frame does not see it pressed, so the key that
    /// resumes the game does not also make the player jump. It stays held.
    void TakeKeyDown(Key key);
    bool GetGamepadButton(GamepadButton b) const;
    bool GetGamepadButtonDown(GamepadButton b) const;
    /// The interface took this frame's press of a gamepad button.
    void TakeGamepadButtonDown(GamepadButton b);
    /// The window lost focus since the last frame.
    bool focusLost() const { return focusLost_; }
    bool GetMouseButton(MouseButton b) const;
    bool GetMouseButtonDown(MouseButton b) const;
    bool GetMouseButtonUp(MouseButton b) const;
    Vec2 mouseDelta() const { return mouseDelta_; }
    Vec2 mousePosition() const { return mousePosition_; }

    /// "Horizontal" (the Left and Right actions: A/D and the arrows unless
    /// rebound), "Vertical" (Back and Forward: W/S and the arrows): -1, 0 or 1;
    /// "Mouse X", "Mouse Y": this frame's mouse motion, 0.1 per pixel; a
    /// registered virtual axis: its value. A virtual axis that shares the name
    /// of a device axis is tied to it: its value is added to the device's
    /// ("Horizontal" and "Vertical" stay within -1..1). Unknown names give 0.
    float GetAxis(std::string_view name) const;
    /// "Jump" (the Jump action: Space unless rebound). Unknown names are never held.
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    /// An action of the desktop controls (ActionMap): held, pressed or
    /// released this frame by either of its bound keys or mouse buttons,
    /// or by its gamepad button.
    bool GetAction(Action action) const;
    bool GetActionDown(Action action) const;
    bool GetActionUp(Action action) const;
    /// The bindings the actions read; the settings change them.
    ActionMap& actions() { return *actions_; }
    const ActionMap& actions() const { return *actions_; }

    /// This frame's pointer events, in arrival order.
    const std::vector<PointerEvent>& pointerEvents() const { return framePointerEvents_; }
    /// Pointers down now, by id, with their live positions.
    const std::map<int, Vec2>& pointers() const { return framePointers_; }

    // --- Virtual axes. ----------------------------------------------------
    /// Registers an axis. The first registration of a name wins: a later one
    /// logs an error and returns null.
    VirtualAxis* RegisterVirtualAxis(const std::string& name);
    void UnregisterVirtualAxis(const std::string& name);
    VirtualAxis* FindVirtualAxis(std::string_view name) const;

    /// Mouse motion in pixels to the "Mouse X" / "Mouse Y" axes.
    static constexpr float kMouseAxisPerPixel = 0.1f;

    CursorState& cursor() { return cursor_; }
    const CursorState& cursor() const { return cursor_; }

private:
    enum class Edge { Held, Pressed, Released };
    bool ActionState(Action action, Edge edge) const;
    /// The keyboard or mouse part of a named axis (0 for other names).
    float DeviceAxis(std::string_view name) const;
    /// Lets go of everything held (ReleaseAll without telling the observer).
    void LetGoOfAll();
    void Tell(const RawInput& event) {
        if (observer_) {
            observer_->OnRawInput(event);
        }
    }

    InputObserver* observer_ = nullptr;

    static constexpr int kKeys = static_cast<int>(Key::Count);
    static constexpr int kPadButtons = static_cast<int>(GamepadButton::Count);
    std::unique_ptr<ActionMap> actions_;
    std::array<bool, kPadButtons> pendingPad_{};
    std::array<bool, kPadButtons> pendingPadPressed_{};
    std::array<bool, kPadButtons> pendingPadReleased_{};
    std::array<bool, kPadButtons> pad_{};
    std::array<bool, kPadButtons> padPressed_{};
    std::array<bool, kPadButtons> padReleased_{};
    bool pendingFocusLost_ = false;
    bool focusLost_ = false;
    // Events since the last BeginFrame.
    std::array<bool, kKeys> pendingHeld_{};
    std::array<bool, kKeys> pendingPressed_{};
    std::array<bool, kKeys> pendingReleased_{};
    std::array<bool, 3> pendingButtons_{};
    std::array<bool, 3> pendingButtonsPressed_{};
    std::array<bool, 3> pendingButtonsReleased_{};
    Vec2 pendingMotion_{0.0f};
    Vec2 pendingMousePosition_{0.0f};
    std::vector<PointerEvent> pendingPointerEvents_;
    std::map<int, Vec2> pendingPointers_;
    // The latched frame.
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> pressed_{};
    std::array<bool, kKeys> released_{};
    std::array<bool, 3> buttons_{};
    std::array<bool, 3> buttonsPressed_{};
    std::array<bool, 3> buttonsReleased_{};
    Vec2 mouseDelta_{0.0f};
    Vec2 mousePosition_{0.0f};
    std::vector<PointerEvent> framePointerEvents_;
    std::map<int, Vec2> framePointers_;
    std::map<std::string, std::unique_ptr<VirtualAxis>, std::less<>> virtualAxes_;
    CursorState cursor_;
};

} // namespace platform
