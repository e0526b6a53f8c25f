#pragma once
// A headless run's input: a text file of commands, one a line, that feeds an
// Input frame by frame as a player at the keyboard, mouse or screen would.
// The format is described in docs/input-script.md.
//
// The script is fed before each frame's BeginFrame. Commands run in order
// until a wait; everything between two waits lands on the same frame.

#include "platform/input/Input.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class InputScript {
public:
    /// How long a wait or a hold lasts: whole frames, or seconds of the run's
    /// frame time (unaffected by the time scale).
    struct Duration {
        bool seconds = false;
        std::int64_t frames = 0;
        double secondsValue = 0.0;
    };

    struct Command {
        enum class Kind {
            KeyDown,
            KeyUp,
            Tap,  // down and up before the same frame
            Hold, // down now, up once `duration` has passed
            MouseDown,
            MouseUp,
            MouseMove,     // relative, pixels
            MousePosition, // absolute, pixels
            PointerDown,
            PointerMove,
            PointerUp,
            Wait,
        };
        Kind kind = Kind::Wait;
        int line = 0;
        Key key = Key::None;
        MouseButton button = MouseButton::Left;
        int pointerId = 0;
        Vec2 vec{0.0f};
        Duration duration;
    };

    /// Reads a script. Throws ContentError "file:line: what is wrong".
    static InputScript Parse(std::string_view text, const std::string& fileName);
    /// Reads a script file. Throws ContentError naming the file.
    static InputScript Load(const std::filesystem::path& path);

    /// Call once before each frame's BeginFrame with that frame's time in
    /// seconds: feeds the events due at that frame.
    void FeedFrame(Input& input, float frameDt);
    /// Every command has run and every hold has ended.
    bool finished() const;
    /// Frames fed so far.
    std::int64_t framesFed() const { return frame_; }

    const std::vector<Command>& commands() const { return commands_; }
    const std::string& fileName() const { return fileName_; }

private:
    // A key held by "hold", released once its time is up.
    struct PendingRelease {
        Key key = Key::None;
        bool bySeconds = false;
        std::int64_t frame = 0;
        double time = 0.0;
    };

    bool Due(bool bySeconds, std::int64_t frame, double time) const;
    void Run(const Command& c, Input& input);

    std::string fileName_;
    std::vector<Command> commands_;
    size_t next_ = 0;
    // The frame about to run and the frame time that passed before it.
    std::int64_t frame_ = 0;
    double clock_ = 0.0;
    // The wait the script is in, if any.
    bool waiting_ = false;
    bool waitBySeconds_ = false;
    std::int64_t waitFrame_ = 0;
    double waitTime_ = 0.0;
    std::vector<PendingRelease> releases_;
};

} // namespace platform
