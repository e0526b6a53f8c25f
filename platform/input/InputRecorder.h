#pragma once
// Writes the game down as it is played (`unhooked --record run.txt`): how it
// began, then every frame's raw input in the order it arrived and the
// frame's length, as an input script (docs/input-script.md). Fed to a
// headless run, the script plays the same frames with the same input, so the
// run ends where the played game ended.
//
// Each frame is written when it ends and the file is flushed every second
// of play, so a game that crashes still leaves its recording up to the end.

#include "platform/input/Input.h"
#include "platform/input/InputScript.h"

#include <ostream>
#include <string>

namespace platform {

/// The text of a raw event as a script line ("key down W", "mouse move 3 -1.5").
std::string FormatRawInput(const RawInput& event);

class InputRecorder : public InputObserver {
public:
    /// Writes the start of the recording to `out`, which must outlive it.
    InputRecorder(std::ostream& out, const InputScript::Start& start);
    ~InputRecorder() override;

    void OnRawInput(const RawInput& event) override;
    /// Closes a frame that is about to run: the game view's size (written
    /// when it changed) and the frame's length in seconds.
    void EndFrame(float frameTime, int width, int height);
    /// Pushes what is written so far to the file.
    void Flush();

    std::int64_t frames() const { return frames_; }

private:
    std::ostream& out_;
    std::int64_t frames_ = 0;
    int width_ = 0;
    int height_ = 0;
    float sinceFlush_ = 0.0f; // seconds of frames since the last flush
};

} // namespace platform
