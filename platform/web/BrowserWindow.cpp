/*
 * Browser events reach the game in two steps. The callbacks run whenever the page delivers an
 * event, turn it into an Event in screen positions and queue it on the window passed as their user
 * pointer. PumpEvents then measures the canvas and replays the queue in order through Hand, which
 * turns mouse and touch events into pointer ids for Input. The mouse button state and the finger
 * table change in Hand alone, so they stay in step with what Input has been told. ApplyCursor
 * works the other way, from the game to the browser's pointer lock.
 */
#include "platform/web/BrowserWindow.h"

#include "platform/input/DomKeyCodes.h"
#include "platform/system/Log.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace platform {

namespace {

using Event = BrowserWindow::Event;

// The user pointer is the `this` given when each callback was registered.
BrowserWindow* Self(void* user) {
    return static_cast<BrowserWindow*>(user);
}

// Returning EM_TRUE keeps the browser from its own action for the key. Keys the game does not know
// are left to the page untouched.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    std::string_view code = e->code;
    Key key = KeyFromDomCode(code);
    if (key == Key::None) {
        return EM_FALSE;
    }
    // Holding a key makes the browser repeat keydown. The repeats are not queued, yet they still
    // reach the return below, so a held Space does not scroll either.
    if (!e->repeat) {
        Self(user)->Queue(
            {type == EMSCRIPTEN_EVENT_KEYDOWN ? Event::Kind::KeyDown : Event::Kind::KeyUp, key});
    }
    // The game's keys are not the page's (no scrolling on Space or the
    // arrows), but the function keys stay the browser's too (F5 reloads,
    // F11 goes full screen).
    bool functionKey =
        code.size() >= 2 && code[0] == 'F' && std::isdigit(static_cast<unsigned char>(code[1]));
    // A digit must follow the F: "F5" passes, while the letter key's code is "KeyF" and starts
    // with K. Function keys have been queued by now, so both the game and the browser get them.
    return functionKey ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    Event ev{Event::Kind::MouseMove};
    ev.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? Event::Kind::MouseDown
              : type == EMSCRIPTEN_EVENT_MOUSEUP ? Event::Kind::MouseUp
                                                 : Event::Kind::MouseMove;
    ev.button = e->button == 2   ? MouseButton::Right
                : e->button == 1 ? MouseButton::Middle
                                 : MouseButton::Left;
    // Converted on arrival, with the canvas size measured by the last Resize.
    ev.at = Self(user)->FromCss(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
    // The browser counts y downwards; the sign is turned so that moving the mouse up gives a
    // positive y.
    ev.move = Vec2(static_cast<float>(e->movementX), -static_cast<float>(e->movementY));
    Self(user)->Queue(ev);
    return EM_TRUE;
}

// A cancelled touch takes the last branch and counts as a lifted finger, so its pointer does not
// stay down.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    Event::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? Event::Kind::TouchDown
                       : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? Event::Kind::TouchMove
                                                            : Event::Kind::TouchUp;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The browser lists the other fingers on the screen too. Without this check, lifting one
        // finger would queue a TouchUp for those still down.
        if (!t.isChanged) {
            continue;
        }
        Event ev{kind};
        ev.touch = t.identifier;
        ev.at = Self(user)->FromCss(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
        Self(user)->Queue(ev);
    }
    // No mouse events made up from the touches, no page scroll or zoom.
    return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    if (e->hidden) {
        Self(user)->Queue({Event::Kind::FocusLost});
    }
    return EM_FALSE;
}

// Blur and a hidden page can both report the same loss of focus. For this class's own state the
// second one changes nothing, as Hand has already cleared it.
EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    Self(user)->Queue({Event::Kind::FocusLost});
    return EM_FALSE;
}

} // namespace

BrowserWindow::BrowserWindow(const BrowserWindowOptions& options) : options_(options) {
    EmscriptenWebGLContextAttributes attributes;
    // Fills in the defaults first; the lines below change just the fields that matter here.
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.antialias = EM_FALSE;
    // Screenshots and the tests read the picture back after it is shown.
    attributes.preserveDrawingBuffer = EM_TRUE;
    context_ = emscripten_webgl_create_context(options_.canvas.c_str(), &attributes);
    // Failure throws before any callback is registered, so the page never holds a pointer to a
    // window that was not fully built.
    if (context_ <= 0 || emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS) {
        throw std::runtime_error("this browser has no WebGL 2 for " + options_.canvas);
    }
    const char* canvas = options_.canvas.c_str();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_mousedown_callback(canvas, this, EM_TRUE, OnMouse);
    // Releases are heard on the whole page, unlike presses, so that a button let go outside the
    // canvas still ends the press.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(canvas, this, EM_TRUE, OnMouse);
    emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnBlur);
    // Sets the real size before the first event or the first call to width().
    Resize();
}

BrowserWindow::~BrowserWindow() {
    // The listeners hold `this`, so they go first. The call removes every html5.h listener in the
    // program, not just those registered here.
    emscripten_html5_remove_all_event_listeners();
    emscripten_webgl_destroy_context(context_);
}

void BrowserWindow::Resize() {
    // The drawable follows the canvas's size on the page in device pixels, so
    // a phone's screen is drawn at its own resolution.
    emscripten_get_element_css_size(options_.canvas.c_str(), &cssWidth_, &cssHeight_);
    double ratio = emscripten_get_device_pixel_ratio();
    // Adding 0.5 rounds to the nearest pixel: 333 CSS pixels at a ratio of 1.5 give 499.5, so 500.
    // A collapsed canvas still gets 1 pixel.
    int w = std::max(1, static_cast<int>(cssWidth_ * ratio + 0.5));
    int h = std::max(1, static_cast<int>(cssHeight_ * ratio + 0.5));
    // Setting a canvas's size clears its picture, even when the size is the same, so it is done on
    // a real change only.
    if (w != width_ || h != height_) {
        emscripten_set_canvas_element_size(options_.canvas.c_str(), w, h);
        width_ = w;
        height_ = h;
    }
}

// Scales by the drawable's size over the CSS size, then flips y. On a 400x300 canvas at ratio 2
// (800x600 drawable), the CSS point (100, 50) becomes (200, 500). The lower bound of 1 avoids
// dividing by zero on a collapsed canvas.
Vec2 BrowserWindow::FromCss(double x, double y) const {
    double sx = static_cast<double>(width_) / std::max(cssWidth_, 1.0);
    double sy = static_cast<double>(height_) / std::max(cssHeight_, 1.0);
    return Vec2(static_cast<float>(x * sx), static_cast<float>(static_cast<double>(height_) - y * sy));
}

void BrowserWindow::PumpEvents(Input& input) {
    Resize();
    // The queue is taken out before it is replayed, so the loop walks a vector that Queue cannot
    // change. The clear leaves the moved-from member in a known empty state.
    std::vector<Event> events = std::move(events_);
    events_.clear();
    for (const Event& e : events) {
        Hand(e, input);
    }
}

void BrowserWindow::Hand(const Event& e, Input& input) {
    const int mouseId = options_.touchControls ? kEmulatedFinger : kMousePointer;
    switch (e.kind) {
    case Event::Kind::KeyDown:
        input.KeyDown(e.key);
        break;
    case Event::Kind::KeyUp:
        input.KeyUp(e.key);
        break;
    case Event::Kind::MouseDown:
    case Event::Kind::MouseUp: {
        bool down = e.kind == Event::Kind::MouseDown;
        down ? input.MouseButtonDown(e.button) : input.MouseButtonUp(e.button);
        // The pointer follows the left button, and only on a change. A release whose press was
        // forgotten at a focus loss sends no PointerUp.
        if (e.button == MouseButton::Left && down != mouseDown_) {
            mouseDown_ = down;
            down ? input.PointerDown(mouseId, e.at) : input.PointerUp(mouseId, e.at);
        }
        break;
    }
    case Event::Kind::MouseMove:
        input.MouseMotion(e.move);
        input.MousePosition(e.at);
        if (mouseDown_) {
            input.PointerMove(mouseId, e.at);
        }
        break;
    case Event::Kind::TouchDown: {
        // The lowest free id from 1 (0 is the mouse; in touch mode the mouse
        // holds finger 1 while its button is down), as on the desktop.
        auto taken = [&](int id) {
            if (options_.touchControls && mouseDown_ && id == kEmulatedFinger) {
                return true;
            }
            for (const auto& [touch, used] : fingers_) {
                if (used == id) {
                    return true;
                }
            }
            return false;
        };
        // With fingers 1 and 2 down, lifting the first frees id 1. The next touch takes it, while
        // the other finger keeps 2.
        int id = 1;
        while (taken(id)) {
            ++id;
        }
        fingers_[e.touch] = id;
        input.PointerDown(id, e.at);
        break;
    }
    case Event::Kind::TouchMove:
    case Event::Kind::TouchUp: {
        auto it = fingers_.find(e.touch);
        // A finger forgotten at a focus loss may still move or lift; it has no pointer any more
        // and is ignored.
        if (it == fingers_.end()) {
            break;
        }
        if (e.kind == Event::Kind::TouchMove) {
            input.PointerMove(it->second, e.at);
        } else {
            input.PointerUp(it->second, e.at);
            // Frees the id for the next touch.
            fingers_.erase(it);
        }
        break;
    }
    case Event::Kind::FocusLost:
        input.FocusLost();
        mouseDown_ = false;
        fingers_.clear();
        break;
    }
}

void BrowserWindow::ApplyCursor(const CursorState& requested) {
    bool lock = requested.locked && !options_.touchControls;
    // `locked_` is the last request made, so the browser is asked once per change and not on every
    // call.
    if (lock == locked_) {
        return;
    }
    if (lock) {
        // Deferred to the next click when the browser wants a gesture first.
        emscripten_request_pointerlock(options_.canvas.c_str(), EM_TRUE);
    } else {
        emscripten_exit_pointerlock();
    }
    locked_ = lock;
}

} // namespace platform
