#pragma once
// The game's window in a browser page, on emscripten's html5.h: a WebGL 2
// context on the page's canvas, the keyboard, the mouse, the touch points and
// the page's visibility fed into platform::Input, and the pointer lock for
// the mouse look. The browser's counterpart of the desktop's SDL window, with
// the same duties and the same screen positions: drawable pixels, origin
// bottom-left, y up. Each touch point keeps a pointer id from 1 up while it
// is down (the joystick, the look and the buttons each follow their finger);
// in touch mode the mouse stands in for a finger (pointer 1), otherwise it is
// pointer 0.
//
// The browser delivers its events between frames; they are kept in order and
// handed over at the next PumpEvents, so the frame sees them as the desktop's
// frame sees SDL's.

#include "platform/input/Input.h"
#include "platform/math/Math.h"

#include <map>
#include <string>
#include <vector>

namespace platform {

struct BrowserWindowOptions {
    std::string canvas = "#canvas"; ///< the page's canvas, as a CSS selector
    /// The mouse acts as a finger instead of a mouse pointer.
    bool touchControls = false;
};

class BrowserWindow {
public:
    static constexpr int kMousePointer = 0;
    static constexpr int kEmulatedFinger = 1;

    /// Makes the WebGL 2 context current and listens to the page. Throws
    /// std::runtime_error when the browser has no WebGL 2.
    explicit BrowserWindow(const BrowserWindowOptions& options);
    ~BrowserWindow();
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    /// Sizes the drawable to the canvas's place on the page and moves the
    /// events that arrived since the last call into `input`.
    void PumpEvents(Input& input);
    /// Locked asks the browser for the pointer lock (granted only after a
    /// click); with touch controls nothing is locked.
    void ApplyCursor(const CursorState& cursor);

    int width() const { return width_; }
    int height() const { return height_; }

    /// One event as the page gave it, in screen positions (for the callbacks).
    struct Event {
        enum class Kind {
            KeyDown,
            KeyUp,
            MouseDown,
            MouseUp,
            MouseMove,
            TouchDown,
            TouchMove,
            TouchUp,
            FocusLost
        };
        Kind kind;
        Key key = Key::None;
        MouseButton button = MouseButton::Left;
        long touch = 0;  ///< the browser's touch identifier
        Vec2 at{0.0f};   ///< screen position
        Vec2 move{0.0f}; ///< mouse motion, pixels, y up
    };
    void Queue(const Event& e) { events_.push_back(e); }
    /// A position on the canvas in CSS pixels as a screen position.
    Vec2 FromCss(double x, double y) const;

private:
    void Resize();
    void Hand(const Event& e, Input& input);

    BrowserWindowOptions options_;
    int context_ = 0;
    int width_ = 1;
    int height_ = 1;
    double cssWidth_ = 1.0;
    double cssHeight_ = 1.0;
    bool mouseDown_ = false;
    bool locked_ = false;
    std::vector<Event> events_;
    std::map<long, int> fingers_; // the browser's touch identifier -> pointer id
};

} // namespace platform
