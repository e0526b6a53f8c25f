/*
 * Turns a live game into a text script that InputScript::Parse can read back. The constructor
 * writes the starting conditions, OnRawInput adds a line for an event as it arrives, and EndFrame
 * closes the frame with its length, so events stand above the frame line they belong to. The last
 * written view size and the seconds since the last flush are kept between calls.
 */
#include "platform/input/InputRecorder.h"

#include "platform/system/FloatText.h"

#include <nlohmann/json.hpp>

namespace platform {
namespace {

// Seconds of play between two flushes of the file.
constexpr float kFlushEvery = 1.0f;

// The shortest text that reads back as the same float: a replay sums the
// same mouse motion and frame times bit for bit.
std::string Number(float v) {
    return FloatToText(v);
}

std::string_view ButtonName(MouseButton b) {
    switch (b) {
    case MouseButton::Right:
        return "right";
    case MouseButton::Middle:
        return "middle";
    default:
        return "left";
    }
}

std::string Pair(Vec2 v) {
    return Number(v.x) + " " + Number(v.y);
}

} // namespace

// The wording must stay in step with ParseLine in InputScript.cpp, which reads these lines back
// word by word.
std::string FormatRawInput(const RawInput& e) {
    using Kind = RawInput::Kind;
    switch (e.kind) {
    case Kind::KeyDown:
        return "key down " + std::string(KeyName(e.key));
    case Kind::KeyUp:
        return "key up " + std::string(KeyName(e.key));
    case Kind::MouseDown:
        return "mouse down " + std::string(ButtonName(e.button));
    case Kind::MouseUp:
        return "mouse up " + std::string(ButtonName(e.button));
    case Kind::MouseMove:
        return "mouse move " + Pair(e.vec);
    case Kind::MousePosition:
        return "mouse position " + Pair(e.vec);
    case Kind::PointerDown:
        return "pointer down " + std::to_string(e.pointerId) + " " + Pair(e.vec);
    case Kind::PointerMove:
        return "pointer move " + std::to_string(e.pointerId) + " " + Pair(e.vec);
    case Kind::PointerUp:
        return "pointer up " + std::to_string(e.pointerId) + " " + Pair(e.vec);
    case Kind::PadDown:
        return "pad down " + std::string(GamepadButtonName(e.pad));
    case Kind::PadUp:
        return "pad up " + std::string(GamepadButtonName(e.pad));
    case Kind::ReleaseAll:
        return "release all";
    case Kind::FocusLost:
        return "focus lost";
    }
    return {};
}

InputRecorder::InputRecorder(std::ostream& out, const InputScript::Start& start) : out_(out) {
    out_ << "# A game of Unhooked as it was played: unhooked --headless --input THIS_FILE --report\n";
    out_ << "seed " << start.seed.value_or(0) << '\n';
    if (!start.scene.empty()) {
        out_ << "scene " << start.scene << '\n';
    }
    if (!start.controls.empty()) {
        out_ << "controls " << start.controls << '\n';
    }
    // A line break would end the value early, as Parse cuts the script at line breaks; dump() with
    // no indent writes none.
    if (start.prefs) {
        // The preference file on one line.
        out_ << "prefs " << nlohmann::json::parse(WritePreferenceFile(*start.prefs)).dump() << '\n';
    }
    // The screen comes last because Parse treats it as a command and refuses a seed, scene,
    // controls or prefs line after one. Without a start size the fields stay 0 by 0, and the first
    // EndFrame with a real size writes the line.
    if (start.screen) {
        width_ = start.screen->x;
        height_ = start.screen->y;
        out_ << "screen " << width_ << ' ' << height_ << '\n';
    }
    out_.flush();
}

InputRecorder::~InputRecorder() {
    Flush();
}

void InputRecorder::OnRawInput(const RawInput& event) {
    bool keyEvent = event.kind == RawInput::Kind::KeyDown || event.kind == RawInput::Kind::KeyUp;
    // A nameless key would give a line of two words where ParseKey expects three, and the whole
    // script would fail to load.
    if (keyEvent && (event.key == Key::None || KeyName(event.key).empty())) {
        return;
    }
    bool padEvent = event.kind == RawInput::Kind::PadDown || event.kind == RawInput::Kind::PadUp;
    if (padEvent && GamepadButtonName(event.pad).empty()) {
        return;
    }
    // Pointer ids below 0 never reach the game from a device; a script cannot name them.
    if (event.pointerId < 0) {
        return;
    }
    out_ << FormatRawInput(event) << '\n';
}

void InputRecorder::EndFrame(float frameTime, int width, int height) {
    // Written before the frame line, so that on replay the new size is in force for the frame
    // being closed.
    if (width != width_ || height != height_) {
        out_ << "screen " << width << ' ' << height << '\n';
        width_ = width;
        height_ = height;
    }
    out_ << "frame " << Number(frameTime) << '\n';
    ++frames_;
    sinceFlush_ += frameTime;
    if (sinceFlush_ >= kFlushEvery) {
        Flush();
    }
}

void InputRecorder::Flush() {
    out_.flush();
    sinceFlush_ = 0.0f;
}

} // namespace platform
