#include "platform/input/InputScript.h"

#include "platform/reflect/FieldCodec.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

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
        float v = 0.0f;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc{} || end != w.data() + w.size() || !std::isfinite(v)) {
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
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc{} || end != w.data() + w.size() || v < 0) {
            Fail(std::string(what) + " must be a whole number of 0 or more, not \"" + std::string(w) + "\"");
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
        if (words_.size() == i + 2) {
            unit = words_[i + 1];
        } else if (words_.size() > i + 2) {
            Fail("unexpected \"" + std::string(words_[i + 2]) + "\" at the end of \"" + usage + "\"");
        }
        if (unit.empty() && w.size() > 1 && w.back() == 's') {
            unit = "s";
            w.remove_suffix(1);
        }
        InputScript::Duration d;
        if (unit == "s" || unit == "second" || unit == "seconds") {
            float v = 0.0f;
            auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
            if (ec != std::errc{} || end != w.data() + w.size() || !std::isfinite(v) || v < 0.0f) {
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
    } else {
        l.Fail("unknown command \"" + std::string(cmd) + "\"");
    }
    c.line = l.number();
    return c;
}

} // namespace

InputScript InputScript::Parse(std::string_view text, const std::string& fileName) {
    InputScript script;
    script.fileName_ = fileName;
    int number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (size_t hash = raw.find('#'); hash != std::string_view::npos) {
            raw = raw.substr(0, hash);
        }
        Line line(fileName, number, raw);
        if (!line.empty()) {
            script.commands_.push_back(ParseLine(line));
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
    case Kind::Wait:
        waiting_ = true;
        waitBySeconds_ = c.duration.seconds;
        waitFrame_ = frame_ + c.duration.frames;
        waitTime_ = clock_ + c.duration.secondsValue;
        break;
    }
}

void InputScript::FeedFrame(Input& input, float frameDt) {
    // Holds that are over end first, so that a script may press the key
    // again on the frame it is let go.
    for (size_t i = 0; i < releases_.size();) {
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
    while (!waiting_ && next_ < commands_.size()) {
        Run(commands_[next_++], input);
        // A wait that is already over (wait 0) does not hold the script.
        if (waiting_ && Due(waitBySeconds_, waitFrame_, waitTime_)) {
            waiting_ = false;
        }
    }
    ++frame_;
    clock_ += frameDt;
}

bool InputScript::finished() const {
    return next_ >= commands_.size() && !waiting_ && releases_.empty();
}

} // namespace platform
