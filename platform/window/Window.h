#pragma once
// The game's window on SDL2: an OpenGL 3.3 core context, keyboard, mouse,
// touch and a gamepad fed into platform::Input, the cursor's lock and
// visibility, fullscreen and vertical sync as the settings ask, and a clean
// close from the window's close button or SIGINT/SIGTERM.
//
// Screen positions handed to Input are window pixels, origin bottom-left,
// y up. In touch mode the mouse stands in for a finger (pointer id 1); in
// desktop mode it is pointer 0.

#include "platform/input/Input.h"
#include "platform/math/Math.h"

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>

namespace platform {

struct WindowOptions {
    std::string title = "Unhooked";
    int width = 1280; ///< pixels
    int height = 720; ///< pixels
    bool vsync = true;
    bool fullscreen = false;
    /// Not shown on screen (screenshots, tests, measurements).
    bool hidden = false;
    /// The mouse acts as a finger instead of a mouse pointer.
    bool touchControls = false;
};

class Window {
public:
    /// Pointer id of the mouse in desktop mode and of the mouse-emulated
    /// finger in touch mode.
    static constexpr int kMousePointer = 0;
    static constexpr int kEmulatedFinger = 1;

    /// Opens the window and its GL context. Throws std::runtime_error naming
    /// what SDL or the driver refused.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Moves the events that arrived since the last call into `input`;
    /// `dt` is the real frame time (seconds), for the gamepad's look stick.
    void PumpEvents(Input& input, float dt);
    /// Applies the game's cursor state: locked means relative motion and no
    /// cursor; otherwise the cursor shows when visible.
    void ApplyCursor(const CursorState& cursor);
    void Present();
    /// Switches fullscreen and vertical sync when they differ from what the
    /// window has now (the settings change them at any time).
    void SetDisplay(bool fullscreen, bool vsync);

    /// The player closed the window or the system asked the program to end.
    bool closeRequested() const;
    /// The drawable's size in pixels.
    int width() const;
    int height() const;
    SDL_Window* handle() const { return window_; }

private:
    Vec2 ToScreen(float windowX, float windowY) const;
    Vec2 FingerToScreen(float normalisedX, float normalisedY) const;
    int FingerId(SDL_FingerID finger, bool allocate);
    void HandleKey(const SDL_KeyboardEvent& key, Input& input);
    void HandleMouseButton(const SDL_MouseButtonEvent& button, Input& input);
    void HandleFinger(const SDL_TouchFingerEvent& finger, Input& input);
    void HandleGamepad(const SDL_Event& event, Input& input);
    void GamepadLook(Input& input, float dt);

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool closed_ = false;
    bool fullscreen_ = false;
    bool vsync_ = true;
    bool mouseDown_ = false; // left button held: the mouse pointer is down
    CursorState appliedCursor_{false, true};
    std::map<SDL_FingerID, int> fingers_;
    SDL_GameController* gamepad_ = nullptr;
    Vec2 lookStick_{0.0f};
    std::map<int, bool> stickKeys_; // the stick directions held down (GamepadButton)
};

/// While one lives, allocations made on this thread are not reported by the
/// sanitizer build's leak check: the GL driver keeps some made while the
/// context opens and the first shaders compile until the process ends, in a
/// library it unloads at exit. Does nothing without the leak check.
class DriverAllocations {
public:
    DriverAllocations();
    ~DriverAllocations();
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};

/// Installs SIGINT and SIGTERM handlers that ask the program to end cleanly
/// (the frame loop notices at its next frame). Safe to call more than once.
void InstallShutdownSignals();
bool ShutdownRequested();
/// Asks for the end as a signal would (tests).
void RequestShutdown();

} // namespace platform
