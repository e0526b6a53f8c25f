/*
 * Owns the desktop window, its OpenGL 3.3 core context and one gamepad, and turns SDL's events
 * into calls on Input. PumpEvents empties SDL's queue once per call, sending each event to its
 * handler, and then adds the look stick's motion for the elapsed time. The handlers share the
 * mouse button state, the finger table and the held stick directions, which keep presses and
 * releases paired. A signal or RequestShutdown sets one process-wide flag, which closeRequested
 * reports along with the window's own close events.
 */
#include "platform/window/Window.h"

#include "platform/system/Log.h"
#include "platform/window/KeyMap.h"

#include <epoxy/gl.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <utility>

// The leak check's hooks exist only when it is linked in.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace platform {

namespace {

// Written from a signal handler and read by the main loop, hence atomic.
std::atomic<bool> gShutdown{false};

// Does nothing but set the flag, since very little may be called inside a signal handler.
extern "C" void OnShutdownSignal(int) {
    gShutdown.store(true);
}

// Stick values run from -1 to 1. Below the dead zone a stick counts as centred; from kStickPressAt
// on, the left stick counts as a pressed direction.
constexpr float kStickDeadZone = 0.25f;
constexpr float kStickPressAt = 0.5f;
// Speed at full deflection: a frame of 1/60 s moves the look by 15 pixels.
constexpr float kLookStickPixelsPerSecond = 900.0f;

// The pad's buttons as the game names them.
constexpr std::pair<SDL_GameControllerButton, GamepadButton> kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, GamepadButton::A},
    {SDL_CONTROLLER_BUTTON_B, GamepadButton::B},
    {SDL_CONTROLLER_BUTTON_X, GamepadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, GamepadButton::Y},
    {SDL_CONTROLLER_BUTTON_BACK, GamepadButton::Back},
    {SDL_CONTROLLER_BUTTON_START, GamepadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, GamepadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, GamepadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamepadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GamepadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, GamepadButton::DPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GamepadButton::DPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamepadButton::DPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamepadButton::DPadRight},
};

// Gives nullopt for a button that is not in the table, and the caller then ignores the event.
std::optional<GamepadButton> PadButton(Uint8 button) {
    for (const auto& [sdl, game] : kPadButtons) {
        if (sdl == button) {
            return game;
        }
    }
    return std::nullopt;
}

// The raw range is lopsided: -32768 / 32767 lies just beyond -1, which is why the value is
// clamped. A raw 8191 is still inside the dead zone and gives 0, while 8192 gives about 0.25, so
// the value jumps at the edge instead of growing from zero.
float StickValue(Sint16 raw) {
    float v = static_cast<float>(raw) / 32767.0f;
    return std::abs(v) < kStickDeadZone ? 0.0f : Clamp(v, -1.0f, 1.0f);
}

} // namespace

// Allocations made while this object lives are not reported as leaks. The hooks are weak symbols:
// without the leak check their addresses are null, and both tests skip the call.
DriverAllocations::DriverAllocations() {
    if (__lsan_disable) {
        __lsan_disable();
    }
}

DriverAllocations::~DriverAllocations() {
    if (__lsan_enable) {
        __lsan_enable();
    }
}

void InstallShutdownSignals() {
    std::signal(SIGINT, OnShutdownSignal);
    std::signal(SIGTERM, OnShutdownSignal);
}

bool ShutdownRequested() {
    return gShutdown.load();
}

void RequestShutdown() {
    gShutdown.store(true);
}

Window::Window(const WindowOptions& options)
    : options_(options), fullscreen_(options.fullscreen), vsync_(options.vsync) {
    // Lives to the end of the constructor, so it covers the window, the context and the first GL
    // calls, and leak checking resumes even when one of the throws below is taken.
    DriverAllocations driver;
    // Our own signal handlers end the loop; SDL's would only post a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touch and mouse stay apart: we emulate a finger ourselves when asked.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("cannot start SDL's video: ") + SDL_GetError());
    }
    // The game can be played without a gamepad, so this failure is only logged.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Info(std::string("no gamepad support: ") + SDL_GetError());
    }
    // SDL reads these when it creates the window and the context, so they must be set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) {
        // The message is copied before the cleanup, whose SDL calls could replace it. The
        // destructor does not run when a constructor throws, so each failure here undoes the
        // earlier steps itself.
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("cannot open the window: " + why);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("cannot create an OpenGL 3.3 core context: " + why);
    }
    // The swap interval belongs to the current context, which SDL_GL_CreateContext has just made
    // current. Failing to turn vsync off is not reported.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) {
        Log::Info("vsync is not available; frames are not paced by the display");
    }
    Log::Info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

// Releases the mouse first, then goes from the inside out: the gamepad and the context before the
// window, and SDL's subsystems last.
Window::~Window() {
    if (SDL_GetRelativeMouseMode() == SDL_TRUE) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
    }
    if (gamepad_) {
        SDL_GameControllerClose(gamepad_);
    }
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

bool Window::closeRequested() const {
    return closed_ || ShutdownRequested();
}

// The size in drawable pixels, asked from SDL each time, so it follows a resize at once. On a
// high-DPI display it is larger than the window's size in SDL's units.
int Window::width() const {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

// Example: in an 800x600 window with a 1600x1200 drawable, the point (100, 50) is scaled by 2 and
// flipped, giving (200, 1100).
Vec2 Window::ToScreen(float windowX, float windowY) const {
    // SDL reports points from the top-left; the game wants drawable pixels
    // from the bottom-left.
    int ww = 1;
    int wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = static_cast<float>(width()) / static_cast<float>(std::max(ww, 1));
    float sy = static_cast<float>(height()) / static_cast<float>(std::max(wh, 1));
    return {windowX * sx, static_cast<float>(height()) - windowY * sy};
}

// SDL gives fingers as fractions of the window, again from the top-left: (0.25, 0.25) on an
// 800x600 drawable is (200, 450).
Vec2 Window::FingerToScreen(float normalisedX, float normalisedY) const {
    return {normalisedX * static_cast<float>(width()), (1.0f - normalisedY) * static_cast<float>(height())};
}

// Looks up the pointer id of an SDL finger. An unknown finger gets a new id when `allocate` is
// set, otherwise -1.
int Window::FingerId(SDL_FingerID finger, bool allocate) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end() || !allocate) {
        return it == fingers_.end() ? -1 : it->second;
    }
    // The lowest free id from 1 (0 is the mouse; in touch mode the mouse
    // holds finger 1 while its button is down).
    auto taken = [&](int id) {
        if (options_.touchControls && mouseDown_ && id == kEmulatedFinger) {
            return true;
        }
        for (const auto& entry : fingers_) {
            if (entry.second == id) {
                return true;
            }
        }
        return false;
    };
    // Ids are reused: with fingers 1 and 3 down, the next one gets 2. The search ends because only
    // finitely many ids are taken.
    int id = 1;
    while (taken(id)) {
        ++id;
    }
    fingers_[finger] = id;
    return id;
}

void Window::PumpEvents(Input& input, float dt) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                closed_ = true;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                input.FocusLost();
                // Releases may go to another window from here on, so nothing is kept as held. A
                // finger still down is ignored until it touches again, and a stick still pushed
                // counts as a new press at its next event.
                mouseDown_ = false;
                fingers_.clear();
                stickKeys_.clear();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key, input);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(event.button, input);
            break;
        case SDL_MOUSEMOTION: {
            // Mouse events that SDL makes up from touches are dropped here and in
            // HandleMouseButton; the finger events already carry them.
            if (event.motion.which == SDL_TOUCH_MOUSEID) {
                break;
            }
            // SDL's y grows downwards, the game's upwards.
            input.MouseMotion(
                Vec2(static_cast<float>(event.motion.xrel), -static_cast<float>(event.motion.yrel)));
            Vec2 at = ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            input.MousePosition(at);
            if (mouseDown_) {
                input.PointerMove(options_.touchControls ? kEmulatedFinger : kMousePointer, at);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(event.tfinger, input);
            break;
        default:
            HandleGamepad(event, input);
            break;
        }
    }
    // Runs on every call, not just on stick events: SDL reports an axis when it changes, but a
    // stick held still must keep turning the view. Coming after the loop, it uses the newest
    // position.
    GamepadLook(input, dt);
}

void Window::HandleKey(const SDL_KeyboardEvent& key, Input& input) {
    // A held key repeats its SDL_KEYDOWN; the game hears of the first one only.
    if (key.repeat != 0) {
        return;
    }
    bool down = key.type == SDL_KEYDOWN;
    Key k = KeyFromScancode(key.keysym.scancode);
    if (k == Key::None) {
        return;
    }
    if (down) {
        input.KeyDown(k);
    } else {
        input.KeyUp(k);
    }
}

void Window::HandleMouseButton(const SDL_MouseButtonEvent& button, Input& input) {
    if (button.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    bool down = button.type == SDL_MOUSEBUTTONDOWN;
    MouseButton b = button.button == SDL_BUTTON_RIGHT    ? MouseButton::Right
                    : button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                         : MouseButton::Left;
    // Side buttons would have come out as Left in the choice above, so they are turned away before
    // `b` is used.
    if (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT &&
        button.button != SDL_BUTTON_MIDDLE) {
        return;
    }
    if (down) {
        input.MouseButtonDown(b);
    } else {
        input.MouseButtonUp(b);
    }
    if (b != MouseButton::Left) {
        return;
    }
    Vec2 at = ToScreen(static_cast<float>(button.x), static_cast<float>(button.y));
    int id = options_.touchControls ? kEmulatedFinger : kMousePointer;
    // Each PointerDown is paired with one PointerUp. A release after a focus loss finds mouseDown_
    // already false and sends no pointer event.
    if (down && !mouseDown_) {
        mouseDown_ = true;
        input.PointerDown(id, at);
    } else if (!down && mouseDown_) {
        mouseDown_ = false;
        input.PointerUp(id, at);
    }
}

void Window::HandleFinger(const SDL_TouchFingerEvent& finger, Input& input) {
    Vec2 at = FingerToScreen(finger.x, finger.y);
    if (finger.type == SDL_FINGERDOWN) {
        input.PointerDown(FingerId(finger.fingerId, true), at);
        return;
    }
    // Motion and lifting never allocate an id, so a finger whose press was forgotten does not
    // become a new pointer here.
    int id = FingerId(finger.fingerId, false);
    if (id < 0) {
        return;
    }
    if (finger.type == SDL_FINGERMOTION) {
        input.PointerMove(id, at);
    } else {
        input.PointerUp(id, at);
        // Erased after PointerUp, which still needs the id; from then on another finger may take
        // it.
        fingers_.erase(finger.fingerId);
    }
}

void Window::HandleGamepad(const SDL_Event& event, Input& input) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // The first pad found is used, and others are ignored while it is open.
        if (!gamepad_) {
            gamepad_ = SDL_GameControllerOpen(event.cdevice.which);
            if (gamepad_) {
                Log::Info(std::string("gamepad: ") + SDL_GameControllerName(gamepad_));
            }
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // For a removal `which` is the joystick's instance id, whereas for an added device it is
        // an index. The comparison makes sure the pad that went is the one in use.
        if (gamepad_ && SDL_GameControllerGetJoystick(gamepad_) &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gamepad_)) == event.cdevice.which) {
            SDL_GameControllerClose(gamepad_);
            gamepad_ = nullptr;
            // An unplugged pad sends no releases of its own. The look stick is centred too, or
            // GamepadLook would go on turning the view.
            input.ReleaseAll();
            stickKeys_.clear();
            lookStick_ = Vec2(0.0f);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // What each button does is the actions' business (ActionMap) and
        // the menus' (the pad's arrows, A and B).
        std::optional<GamepadButton> b = PadButton(event.cbutton.button);
        if (b) {
            if (event.type == SDL_CONTROLLERBUTTONDOWN) {
                input.GamepadButtonDown(*b);
            } else {
                input.GamepadButtonUp(*b);
            }
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        float v = StickValue(event.caxis.value);
        // Treats one axis as two buttons and reports changes only. Going from 0.6 to 0.4 releases
        // the positive side; a further 0.7 presses it again. A jump from 0.6 to -0.6 in one event
        // presses the negative side and releases the positive one.
        auto press = [&](GamepadButton negative, GamepadButton positive) {
            for (auto [button, on] :
                 {std::pair{negative, v <= -kStickPressAt}, std::pair{positive, v >= kStickPressAt}}) {
                bool& held = stickKeys_[static_cast<int>(button)];
                if (on && !held) {
                    input.GamepadButtonDown(button);
                } else if (!on && held) {
                    input.GamepadButtonUp(button);
                }
                held = on;
            }
        };
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            press(GamepadButton::StickLeft, GamepadButton::StickRight);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            // SDL's stick y is positive downwards, so the negative side is up.
            press(GamepadButton::StickUp, GamepadButton::StickDown);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            lookStick_.x = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            // The look wants y up, like the mouse motion it is added to.
            lookStick_.y = -v;
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void Window::GamepadLook(Input& input, float dt) {
    if (lookStick_ != Vec2(0.0f)) {
        // Scaling by dt makes the turning speed independent of the frame rate: half deflection for
        // 1/60 s gives 0.5 * 900 / 60 = 7.5 pixels.
        input.MouseMotion(lookStick_ * kLookStickPixelsPerSecond * dt);
    }
}

void Window::ApplyCursor(const CursorState& requested) {
    // With touch controls the mouse stands in for a finger: a phone has no
    // cursor to capture, so the game's cursor lock is not applied.
    CursorState cursor = requested;
    if (options_.touchControls) {
        cursor.locked = false;
        cursor.visible = true;
    }
    // SDL is called on a change only, compared with the state last applied.
    if (cursor.locked != appliedCursor_.locked) {
        if (SDL_SetRelativeMouseMode(cursor.locked ? SDL_TRUE : SDL_FALSE) != 0) {
            Log::Info(std::string("cursor lock is not available: ") + SDL_GetError());
        }
    }
    if (cursor.visible != appliedCursor_.visible || cursor.locked != appliedCursor_.locked) {
        // A locked cursor is hidden whatever `visible` says.
        SDL_ShowCursor(cursor.visible && !cursor.locked ? SDL_ENABLE : SDL_DISABLE);
    }
    // Recorded even when the lock failed, so an unchanged request neither tries nor logs again.
    appliedCursor_ = cursor;
}

void Window::Present() {
    SDL_GL_SwapWindow(window_);
}

// Applies only what differs from the last setting. The new values are kept even when SDL refuses
// them, so repeating the same call does not try again.
void Window::SetDisplay(bool fullscreen, bool vsync) {
    if (fullscreen != fullscreen_) {
        // The desktop kind of fullscreen keeps the display's mode and stretches the window over
        // it; 0 goes back to a normal window.
        if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Log::Warning(std::string("cannot switch fullscreen: ") + SDL_GetError());
        }
        fullscreen_ = fullscreen;
    }
    if (vsync != vsync_) {
        if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && vsync) {
            Log::Info("vsync is not available; frames are not paced by the display");
        }
        vsync_ = vsync;
    }
}

} // namespace platform
