/*
 * Builds clips from either fresh samples or a buffer another clip already holds. Both constructors
 * raise the rate and channel count to at least 1, so the frame count here and the length in the
 * header never divide by zero. A clip's buffer is never null.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>

namespace platform {

// The member order in the header matters: frames_ needs the corrected channels_ and must read the
// size before samples is moved from. Integer division drops an incomplete last frame, so 7 values
// in 2 channels make 3 frames.
AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(std::max(1, sampleRate)), channels_(std::max(1, channels)),
      frames_(samples.size() / static_cast<std::size_t>(channels_)),
      samples_(std::make_shared<const std::vector<float>>(std::move(samples))) {}

AudioClip::AudioClip(std::string name, int sampleRate, int channels,
                     std::shared_ptr<const std::vector<float>> samples)
    : name_(std::move(name)), sampleRate_(std::max(1, sampleRate)), channels_(std::max(1, channels)),
      frames_(samples ? samples->size() / static_cast<std::size_t>(channels_) : 0),
      samples_(samples ? std::move(samples) : std::make_shared<const std::vector<float>>()) {}

} // namespace platform
