#pragma once
// A headless run's input: a text file of commands, one a line, that feeds an
// Input frame by frame as a player at the keyboard, mouse or screen would.
// The format is described in docs/input-script.md.
//
// The script is fed before each frame's BeginFrame. Commands run in order
// until a wait; everything between two waits lands on the same frame.
//
// A recording of a played game (`unhooked --record`) is a script too: it
// starts with how the game began (seed, scene, controls, the stored
// preferences) and gives every frame its own length with `frame DT`, so
// that a replay runs the same frames with the same input.

#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// "A", "Start", "DPadUp", "StickLeft"... as a script writes a gamepad button.
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name);
std::string_view GamepadButtonName(GamepadButton button);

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
            PadDown,
            PadUp,
            ReleaseAll, // every key, button and pointer let go
            FocusLost,  // the window lost the keyboard: everything let go, and the game told
            Screen,     // the game view's size in pixels from this frame on
            Wait,
            Frame, // the end of a recorded frame, which lasts `frameTime`
        };
        Kind kind = Kind::Wait;
        int line = 0;
        Key key = Key::None;
        MouseButton button = MouseButton::Left;
        GamepadButton pad = GamepadButton::A;
        int pointerId = 0;
        Vec2 vec{0.0f};
        Duration duration;
        float frameTime = 0.0f; ///< seconds
    };

    /// How a recorded game began; empty in a hand-written script.
    struct Start {
        std::optional<std::uint32_t> seed;
        std::string scene;
        std::string controls; ///< "touch", "desktop" or empty
        std::optional<std::map<std::string, PreferenceStore::Value, std::less<>>> prefs;
        /// The game view's size when the scene loaded (the first `screen` line).
        std::optional<glm::ivec2> screen;
    };

    /// Reads a script. Throws ContentError "file:line: what is wrong".
    static InputScript Parse(std::string_view text, const std::string& fileName);
    /// Reads a script file. Throws ContentError naming the file.
    static InputScript Load(const std::filesystem::path& path);

    /// Call once before each frame's BeginFrame with that frame's time in
    /// seconds: feeds the events due at that frame. Returns the time the
    /// frame is to run for: the recorded one when the frame's commands end in
    /// `frame DT`, else `frameDt`.
    float FeedFrame(Input& input, float frameDt);
    /// Every command has run and every hold has ended.
    bool finished() const;
    /// Frames fed so far.
    std::int64_t framesFed() const { return frame_; }

    /// The game view's size the script last set (`screen W H`), if any.
    std::optional<glm::ivec2> screen() const { return screen_; }
    /// How many `frame` lines it holds: a recording's length in frames.
    std::int64_t recordedFrames() const { return recordedFrames_; }
    const Start& start() const { return start_; }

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
    Start start_;
    std::int64_t recordedFrames_ = 0;
    std::optional<glm::ivec2> screen_;
    // The recorded length of the frame being fed, once its `frame` line ran.
    std::optional<float> frameTime_;
};

} // namespace platform
