#pragma once
// Game time: frame time, fixed step, time scale and unscaled time.

#include <cstdint>

namespace platform {

struct Time {
    /// Seconds of game time this frame (scaled). Inside a physics step it is
    /// the fixed step.
    float deltaTime = 0.0f;
    /// Seconds of real frame time, unaffected by the time scale.
    float unscaledDeltaTime = 0.0f;
    /// The physics step in seconds of game time.
    float fixedDeltaTime = 0.02f;
    /// 1 is normal speed; 0 stops game time (pause, ads).
    float timeScale = 1.0f;
    /// Seconds of game time since the program started.
    double time = 0.0;
    /// Seconds of real time since the program started.
    double unscaledTime = 0.0;
    /// Frames run so far; the first frame is frame 1.
    std::uint64_t frameCount = 0;
    /// Most physics steps one frame may run (a slow frame drops time instead
    /// of spiralling).
    int maxStepsPerFrame = 8;
};

} // namespace platform
