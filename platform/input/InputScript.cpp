/*
 * Reads an input script and plays it into an Input, frame by frame. Load reads the text, Parse
 * cuts it into lines, and a Line splits into words and turns them into checked values or throws a
 * ContentError naming file and line. Lines about how the game began go to start_, the rest become
 * commands. FeedFrame is then to be called once per frame, before the frame latches its input: it
 * ends holds that are due, runs commands until one waits, and moves the frame counter and clock
 * on. Holds and waits are stored as end points on those two counters.
 */
#include "platform/input/InputScript.h"

#include "platform/reflect/FieldCodec.h"
#include "platform/system/FloatText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Indexed by GamepadButton.
constexpr std::array<std::string_view, static_cast<size_t>(GamepadButton::Count)> kPadNames = {
    "A",        "B",           "X",         "Y",           "Back",      "Start",
    "LeftStick", "RightStick", "LeftShoulder", "RightShoulder", "DPadUp", "DPadDown",
    "DPadLeft", "DPadRight",   "StickUp",   "StickDown",   "StickLeft", "StickRight",
};
// A missing name would leave the last entry empty, since an array pads its end, and this stops the
// build. Two names swapped in the middle would still pass, so their order has to be kept by hand.
static_assert(kPadNames.back() == "StickRight", "every gamepad button needs a name, in the order of GamepadButton");

// A wait in seconds ends on the first frame that starts at or after its end,
// allowing for the rounding of frame times summed over a long run.
constexpr double kSecondsSlack = 1e-4;
// The longest wait or hold a script may ask for: far beyond any run, and far
// from the limit of the frame and time counters they are added to.
constexpr std::int64_t kMaxFrames = 1'000'000'000;  // about 190 days at 60 frames a second
constexpr float kMaxSeconds = 10'000'000.0f;        // about 115 days

// One line of the script, split into words, with its place for messages.
class Line {
public:
    // Carriage returns count as blanks, so files with Windows line ends split the same way. The
    // words are copies, but the file name is kept by reference and must outlive the Line.
    Line(const std::string& file, int number, std::string_view text) : file_(file), number_(number) {
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) {
                ++i;
            }
            size_t start = i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
                ++i;
            }
            if (i > start) {
                words_.emplace_back(text.substr(start, i - start));
            }
        }
    }

    bool empty() const { return words_.empty(); }
    size_t size() const { return words_.size(); }
    // No range check: callers settle the word count first, through Expect, size() or empty().
    std::string_view operator[](size_t i) const { return words_[i]; }
    int number() const { return number_; }

    [[noreturn]] void Fail(const std::string& what) const {
        throw ContentError(file_ + ":" + std::to_string(number_) + ": " + what);
    }

    /// Requires exactly `n` words; `usage` shows the command's form.
    void Expect(size_t n, const char* usage) const {
        if (words_.size() < n) {
            Fail(std::string("expected \"") + usage + "\"");
        }
        if (words_.size() > n) {
            Fail("unexpected \"" + std::string(words_[n]) + "\" at the end of \"" + usage + "\"");
        }
    }

    float Number(size_t i) const {
        std::string_view w = words_[i];
        std::optional<float> parsed = ParseFloat(w);
        float v = parsed.value_or(0.0f);
        if (!parsed || !std::isfinite(v)) {
            Fail("\"" + std::string(w) + "\" is not a number");
        }
        // Pixels: a screen is a few thousand wide; sums of huge moves would reach infinity.
        if (std::abs(v) > 1e6f) {
            Fail("\"" + std::string(w) + "\" is beyond the 1000000 pixels a mouse or pointer value may be");
        }
        return v;
    }

    int Integer(size_t i, const char* what) const {
        std::string_view w = words_[i];
        int v = 0;
        // from_chars stops at the first character it can't use, so the end pointer must be
        // compared too: "12px" would otherwise pass as 12. A number too big for int sets ec, and a
        // leading plus sign is refused.
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc{} || end != w.data() + w.size() || v < 0) {
            Fail(std::string(what) + " must be a whole number of 0 or more, not \"" + std::string(w) + "\"");
        }
        return v;
    }

    /// A recorded frame's length: seconds from 0 to 1.
    float FrameTime(size_t i) const {
        std::string_view w = words_[i];
        std::optional<float> parsed = ParseFloat(w);
        float v = parsed.value_or(0.0f);
        if (!parsed || !std::isfinite(v) || v < 0.0f || v > 1.0f) {
            Fail("\"" + std::string(w) + "\" is not a frame time of 0 to 1 seconds");
        }
        return v;
    }

    Key KeyAt(size_t i) const {
        std::optional<Key> k = KeyFromName(words_[i]);
        if (!k) {
            Fail("unknown key \"" + std::string(words_[i]) + "\"");
        }
        return *k;
    }

    GamepadButton PadAt(size_t i) const {
        std::optional<GamepadButton> b = GamepadButtonFromName(words_[i]);
        if (!b) {
            Fail("unknown gamepad button \"" + std::string(words_[i]) + "\"");
        }
        return *b;
    }

    MouseButton ButtonAt(size_t i) const {
        std::string_view w = words_[i];
        if (w == "left") {
            return MouseButton::Left;
        }
        if (w == "right") {
            return MouseButton::Right;
        }
        if (w == "middle") {
            return MouseButton::Middle;
        }
        Fail("unknown mouse button \"" + std::string(w) + "\" (left, right or middle)");
    }

    /// Words from `i` on as a duration: "30", "30 frames", "1 frame",
    /// "1.5s", "1.5 s", "2 seconds", "1 second".
    InputScript::Duration DurationFrom(size_t i, const char* usage) const {
        if (words_.size() <= i) {
            Fail(std::string("expected \"") + usage + "\"");
        }
        std::string_view w = words_[i];
        std::string_view unit;
        // The unit is the word after the number, if there is one. For "hold W for 2 seconds" i is
        // 3 and there are 5 words, so words_[4] is the unit.
        if (words_.size() == i + 2) {
            unit = words_[i + 1];
        } else if (words_.size() > i + 2) {
            Fail("unexpected \"" + std::string(words_[i + 2]) + "\" at the end of \"" + usage + "\"");
        }
        // Handles an s joined to the number: "1.5s" becomes "1.5" with unit "s". A lone "s" is
        // left whole and fails below as a frame count.
        if (unit.empty() && w.size() > 1 && w.back() == 's') {
            unit = "s";
            w.remove_suffix(1);
        }
        InputScript::Duration d;
        if (unit == "s" || unit == "second" || unit == "seconds") {
            std::optional<float> parsed = ParseFloat(w);
            float v = parsed.value_or(0.0f);
            if (!parsed || !std::isfinite(v) || v < 0.0f) {
                Fail("\"" + std::string(w) + "\" is not a number of seconds of 0 or more");
            }
            if (v > kMaxSeconds) {
                Fail("\"" + std::string(w) + "\" seconds is longer than the longest wait, " +
                     std::to_string(static_cast<long>(kMaxSeconds)) + " s");
            }
            d.seconds = true;
            d.secondsValue = v;
            return d;
        }
        // An empty unit falls through to here and counts as frames, so "wait 30" and "wait 30
        // frames" give the same duration.
        if (!unit.empty() && unit != "frame" && unit != "frames") {
            Fail("unknown unit \"" + std::string(unit) + "\" (frames or s)");
        }
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
        if (ec != std::errc{} || end != w.data() + w.size() || n < 0) {
            Fail("\"" + std::string(w) + "\" is not a whole number of frames of 0 or more (write \"" +
                 std::string(w) + "s\" for seconds)");
        }
        if (n > kMaxFrames) {
            Fail("\"" + std::string(w) + "\" frames is longer than the longest wait, " + std::to_string(kMaxFrames) +
                 " frames");
        }
        d.frames = n;
        return d;
    }

private:
    const std::string& file_;
    int number_;
    std::vector<std::string> words_;
};

using Kind = InputScript::Command::Kind;

InputScript::Command ParseKey(const Line& l) {
    InputScript::Command c;
    l.Expect(3, "key down|up KEY");
    if (l[1] == "down") {
        c.kind = Kind::KeyDown;
    } else if (l[1] == "up") {
        c.kind = Kind::KeyUp;
    } else {
        l.Fail("expected \"key down KEY\" or \"key up KEY\", not \"key " + std::string(l[1]) + "\"");
    }
    c.key = l.KeyAt(2);
    return c;
}

InputScript::Command ParseMouse(const Line& l) {
    InputScript::Command c;
    if (l.size() < 2) {
        l.Fail("expected \"mouse move DX DY\", \"mouse position X Y\" or \"mouse down|up BUTTON\"");
    }
    std::string_view what = l[1];
    if (what == "move" || what == "position") {
        l.Expect(4, what == "move" ? "mouse move DX DY" : "mouse position X Y");
        c.kind = what == "move" ? Kind::MouseMove : Kind::MousePosition;
        c.vec = Vec2(l.Number(2), l.Number(3));
    } else if (what == "down" || what == "up") {
        l.Expect(3, "mouse down|up left|right|middle");
        c.kind = what == "down" ? Kind::MouseDown : Kind::MouseUp;
        c.button = l.ButtonAt(2);
    } else {
        l.Fail("unknown mouse command \"" + std::string(what) + "\" (move, position, down or up)");
    }
    return c;
}

InputScript::Command ParsePointer(const Line& l) {
    InputScript::Command c;
    l.Expect(5, "pointer down|move|up ID X Y");
    if (l[1] == "down") {
        c.kind = Kind::PointerDown;
    } else if (l[1] == "move") {
        c.kind = Kind::PointerMove;
    } else if (l[1] == "up") {
        c.kind = Kind::PointerUp;
    } else {
        l.Fail("unknown pointer command \"" + std::string(l[1]) + "\" (down, move or up)");
    }
    c.pointerId = l.Integer(2, "a pointer id");
    c.vec = Vec2(l.Number(3), l.Number(4));
    return c;
}

InputScript::Command ParseLine(const Line& l) {
    std::string_view cmd = l[0];
    InputScript::Command c;
    if (cmd == "key") {
        c = ParseKey(l);
    } else if (cmd == "tap") {
        l.Expect(2, "tap KEY");
        c.kind = Kind::Tap;
        c.key = l.KeyAt(1);
    } else if (cmd == "hold") {
        if (l.size() < 3 || l[2] != "for") {
            l.Fail("expected \"hold KEY for N frames\" or \"hold KEY for Ns\"");
        }
        c.kind = Kind::Hold;
        c.key = l.KeyAt(1);
        c.duration = l.DurationFrom(3, "hold KEY for N frames");
        // Run feeds the key press, and the release is looked for at the start of a later
        // FeedFrame, so a hold of 0 could not end within its own frame.
        if (c.duration.seconds ? c.duration.secondsValue <= 0.0 : c.duration.frames == 0) {
            l.Fail("a hold must last longer than 0 (use \"tap KEY\" for a press within one frame)");
        }
    } else if (cmd == "mouse") {
        c = ParseMouse(l);
    } else if (cmd == "pointer") {
        c = ParsePointer(l);
    } else if (cmd == "wait") {
        c.kind = Kind::Wait;
        c.duration = l.DurationFrom(1, "wait N frames");
    } else if (cmd == "frame") {
        l.Expect(2, "frame SECONDS");
        c.kind = Kind::Frame;
        c.frameTime = l.FrameTime(1);
    } else if (cmd == "pad") {
        l.Expect(3, "pad down|up BUTTON");
        if (l[1] != "down" && l[1] != "up") {
            l.Fail("expected \"pad down BUTTON\" or \"pad up BUTTON\", not \"pad " + std::string(l[1]) + "\"");
        }
        c.kind = l[1] == "down" ? Kind::PadDown : Kind::PadUp;
        c.pad = l.PadAt(2);
    } else if (cmd == "focus") {
        l.Expect(2, "focus lost");
        if (l[1] != "lost") {
            l.Fail("expected \"focus lost\", not \"focus " + std::string(l[1]) + "\"");
        }
        c.kind = Kind::FocusLost;
    } else if (cmd == "release") {
        l.Expect(2, "release all");
        if (l[1] != "all") {
            l.Fail("expected \"release all\", not \"release " + std::string(l[1]) + "\"");
        }
        c.kind = Kind::ReleaseAll;
    } else if (cmd == "screen") {
        l.Expect(3, "screen WIDTH HEIGHT");
        c.kind = Kind::Screen;
        // Whole numbers up to 100000 fit a float exactly, so the casts back to int in Parse and
        // Run lose nothing.
        c.vec = Vec2(static_cast<float>(l.Integer(1, "a width")), static_cast<float>(l.Integer(2, "a height")));
        if (c.vec.x < 1.0f || c.vec.y < 1.0f || c.vec.x > 100000.0f || c.vec.y > 100000.0f) {
            l.Fail("a screen must be 1 to 100000 pixels wide and high");
        }
    } else {
        l.Fail("unknown command \"" + std::string(cmd) + "\"");
    }
    // Set last because ParseKey, ParseMouse and ParsePointer return a fresh Command that replaces
    // c.
    c.line = l.number();
    return c;
}

// The start of a recording: how the game began. Returns false for any other line.
bool ParseStart(const Line& l, std::string_view raw, InputScript::Start& start) {
    std::string_view cmd = l[0];
    if (cmd == "seed") {
        l.Expect(2, "seed N");
        std::uint32_t v = 0;
        std::string_view w = l[1];
        // Reading into an unsigned 32-bit value makes from_chars refuse both "-1" and 4294967296,
        // so no range check follows.
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc{} || end != w.data() + w.size()) {
            l.Fail("the seed must be a whole number from 0 to 4294967295, not \"" + std::string(w) + "\"");
        }
        start.seed = v;
    } else if (cmd == "scene") {
        // A build-list name or a scene file's path, which may hold spaces.
        if (l.size() < 2) {
            l.Fail("expected \"scene NAME\"");
        }
        // Taken from the raw text because the split words lose the spacing inside a name. The
        // first "scene" in raw is the command word, as just blanks can stand before it.
        std::string_view rest = raw.substr(raw.find("scene") + 5);
        // With two or more words there is text to find, so first and last are valid. In "  My
        // Level " they are 2 and 9, and 9 - 2 + 1 = 8 characters give "My Level".
        size_t first = rest.find_first_not_of(" \t");
        size_t last = rest.find_last_not_of(" \t\r");
        start.scene = std::string(rest.substr(first, last - first + 1));
    } else if (cmd == "controls") {
        l.Expect(2, "controls touch|desktop");
        if (l[1] != "touch" && l[1] != "desktop") {
            l.Fail("the controls must be \"touch\" or \"desktop\", not \"" + std::string(l[1]) + "\"");
        }
        start.controls = std::string(l[1]);
    } else if (cmd == "prefs") {
        // The rest of the line is the preference file, on one line.
        std::string_view json = raw.substr(raw.find("prefs") + 5);
        try {
            start.prefs = ParsePreferenceFile(json);
        } catch (const std::exception& e) {
            l.Fail(std::string("the stored preferences cannot be read: ") + e.what());
        }
    } else {
        return false;
    }
    return true;
}

// True for a "prefs" line alone, not for seed, scene or controls, where a # still starts a
// comment. It works on the raw text because the choice has to be made before the line is cut and
// split.
bool IsStartLine(std::string_view raw) {
    size_t i = raw.find_first_not_of(" \t");
    // The character after the word must be a blank or the end of the line, so "prefsx" does not
    // match; the size is tested first so that raw[i + 5] is not read past the end.
    return i != std::string_view::npos && raw.substr(i, 5) == "prefs" &&
           (raw.size() == i + 5 || raw[i + 5] == ' ' || raw[i + 5] == '\t');
}

} // namespace

// The place in kPadNames is the enum value. Names must match exactly, capitals included; an
// unknown or empty one gives nullopt.
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
    for (size_t i = 0; i < kPadNames.size(); ++i) {
        if (kPadNames[i] == name) {
            return static_cast<GamepadButton>(i);
        }
    }
    return std::nullopt;
}

// A value outside the table, such as Count, gives an empty view, and InputRecorder relies on that
// to drop the event.
std::string_view GamepadButtonName(GamepadButton button) {
    auto i = static_cast<size_t>(button);
    return i < kPadNames.size() ? kPadNames[i] : std::string_view{};
}

InputScript InputScript::Parse(std::string_view text, const std::string& fileName) {
    InputScript script;
    script.fileName_ = fileName;
    int number = 0;
    size_t pos = 0;
    // For "a\nb" pos goes 0, 2, 4 and the loop ends past the size of 3. Text that ends in a line
    // break gives one more empty line, which is skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        // The preferences are JSON, whose texts may hold a "#".
        if (size_t hash = raw.find('#'); hash != std::string_view::npos && !IsStartLine(raw)) {
            raw = raw.substr(0, hash);
        }
        Line line(fileName, number, raw);
        if (line.empty()) {
            continue;
        }
        // Start lines may come in any order, and a repeated one replaces the earlier value, but
        // the first command closes the start.
        if (ParseStart(line, raw, script.start_)) {
            if (!script.commands_.empty()) {
                line.Fail("\"" + std::string(line[0]) + "\" belongs at the start of a recording, before any input");
            }
            continue;
        }
        script.commands_.push_back(ParseLine(line));
        const Command& c = script.commands_.back();
        if (c.kind == Command::Kind::Frame) {
            ++script.recordedFrames_;
        } else if (c.kind == Command::Kind::Screen && script.recordedFrames_ == 0 && !script.start_.screen) {
            // The first screen line before any frame is also the size the game starts with. It
            // stays in the command list too, so Run still sets screen_ from it.
            script.start_.screen = glm::ivec2(static_cast<int>(c.vec.x), static_cast<int>(c.vec.y));
        }
    }
    return script;
}

InputScript InputScript::Load(const std::filesystem::path& path) {
    // A folder opens as a stream that reads nothing: it would run as an empty script.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw ContentError(path.string() + ": cannot read the input script (" +
                           (ec ? ec.message() : std::string("not a file")) + ")");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ContentError(path.string() + ": cannot read the input script");
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw ContentError(path.string() + ": cannot read the input script");
    }
    return Parse(text.str(), path.string());
}

// The slack is for seconds alone: a clock that summed to 0.99995 counts as having reached 1.0.
// Frame counts are whole and compared exactly.
bool InputScript::Due(bool bySeconds, std::int64_t frame, double time) const {
    return bySeconds ? clock_ + kSecondsSlack >= time : frame_ >= frame;
}

void InputScript::Run(const Command& c, Input& input) {
    switch (c.kind) {
    case Kind::KeyDown:
        input.KeyDown(c.key);
        break;
    case Kind::KeyUp:
        input.KeyUp(c.key);
        break;
    case Kind::Tap:
        input.KeyDown(c.key);
        input.KeyUp(c.key);
        break;
    case Kind::Hold:
        input.KeyDown(c.key);
        // Both ends are stored and bySeconds picks the one Due compares. With frame_ at 10, a hold
        // of 3 frames is released at 13, so frames 10, 11 and 12 run with the key down.
        releases_.push_back(
            {c.key, c.duration.seconds, frame_ + c.duration.frames, clock_ + c.duration.secondsValue});
        break;
    case Kind::MouseDown:
        input.MouseButtonDown(c.button);
        break;
    case Kind::MouseUp:
        input.MouseButtonUp(c.button);
        break;
    case Kind::MouseMove:
        input.MouseMotion(c.vec);
        break;
    case Kind::MousePosition:
        input.MousePosition(c.vec);
        break;
    case Kind::PointerDown:
        input.PointerDown(c.pointerId, c.vec);
        break;
    case Kind::PointerMove:
        input.PointerMove(c.pointerId, c.vec);
        break;
    case Kind::PointerUp:
        input.PointerUp(c.pointerId, c.vec);
        break;
    case Kind::PadDown:
        input.GamepadButtonDown(c.pad);
        break;
    case Kind::PadUp:
        input.GamepadButtonUp(c.pad);
        break;
    case Kind::ReleaseAll:
        input.ReleaseAll();
        break;
    case Kind::FocusLost:
        input.FocusLost();
        break;
    case Kind::Screen:
        screen_ = glm::ivec2(static_cast<int>(c.vec.x), static_cast<int>(c.vec.y));
        break;
    case Kind::Frame:
        // The frame's input is complete; the next commands belong to the next frame.
        frameTime_ = c.frameTime;
        // A one-frame wait stops the command loop. With frame_ at 7 the wait ends at 8, which
        // FeedFrame reaches by counting this frame, so the next call goes on with the script.
        waiting_ = true;
        waitBySeconds_ = false;
        waitFrame_ = frame_ + 1;
        break;
    case Kind::Wait:
        // Counted from the frame being fed: with frame_ at 5, "wait 3" resumes at 8, after frames
        // 5, 6 and 7.
        waiting_ = true;
        waitBySeconds_ = c.duration.seconds;
        waitFrame_ = frame_ + c.duration.frames;
        waitTime_ = clock_ + c.duration.secondsValue;
        break;
    }
}

float InputScript::FeedFrame(Input& input, float frameDt) {
    // Without this, a frame length from the last call would be used again on a frame where the
    // script just waits.
    frameTime_.reset();
    // Holds that are over end first, so that a script may press the key
    // again on the frame it is let go.
    for (size_t i = 0; i < releases_.size();) {
        // r refers into releases_, so its key is used before erase shifts the rest down. i stays
        // put after an erase, as the next entry has moved into its place.
        const PendingRelease& r = releases_[i];
        if (Due(r.bySeconds, r.frame, r.time)) {
            input.KeyUp(r.key);
            releases_.erase(releases_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (waiting_ && Due(waitBySeconds_, waitFrame_, waitTime_)) {
        waiting_ = false;
    }
    // Input between two frame lines lands in one frame, since the loop stops only at a wait or the
    // end of the list. Once the list is used up, later calls still end holds and move the clock.
    while (!waiting_ && next_ < commands_.size()) {
        Run(commands_[next_++], input);
        // A wait that is already over (wait 0) does not hold the script.
        if (waiting_ && Due(waitBySeconds_, waitFrame_, waitTime_)) {
            waiting_ = false;
        }
    }
    // A recorded length wins over the caller's frameDt. The clock below adds the same value that
    // is returned, so waits in seconds follow a recording's own timing.
    float dt = frameTime_.value_or(frameDt);
    ++frame_;
    clock_ += dt;
    return dt;
}

// A wait at the end of the script counts as unfinished until a later FeedFrame clears it, and so
// does a hold not yet released. With just "wait 3" run at frame 0, the fourth call, with frame_ at
// 3, clears it.
bool InputScript::finished() const {
    return next_ >= commands_.size() && !waiting_ && releases_.empty();
}

} // namespace platform
