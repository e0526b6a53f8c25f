#pragma once
// Sound clips: a named buffer of float samples with its rate and channel
// count. Clips never change once built; the audio library owns the game's
// clips for the engine's whole life, so behaviours and audio sources hold
// plain `AudioClip*` pointers to them. The samples sit behind a shared
// pointer so that a voice still sounding on the output thread keeps its
// buffer alive whatever is torn down first.

#include "platform/reflect/FieldCodec.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip {
public:
    /// `samples` holds frames * channels values, channels interleaved.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);
    /// Shares samples another clip holds already.
    AudioClip(std::string name, int sampleRate, int channels,
              std::shared_ptr<const std::vector<float>> samples);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    /// Sample frames (one value per channel each).
    std::size_t frames() const { return frames_; }
    /// Length in seconds: frames / sample rate, exactly.
    double lengthExact() const { return static_cast<double>(frames_) / sampleRate_; }
    /// Length in seconds, as behaviours use it for delayed calls.
    float length() const { return static_cast<float>(lengthExact()); }

    const std::vector<float>& samples() const { return *samples_; }
    const std::shared_ptr<const std::vector<float>>& sharedSamples() const { return samples_; }

private:
    std::string name_;
    int sampleRate_;
    int channels_;
    std::size_t frames_;
    std::shared_ptr<const std::vector<float>> samples_;
};

/// Clip fields in scene files are written as the sound's name ("Footstep1",
/// from content/audio/sounds.json) or null; the clip comes from the engine's
/// audio library. An unknown name is a content error naming the field.
template <> struct FieldCodec<AudioClip*> {
    static void Read(const nlohmann::json& v, AudioClip*& out, FieldReader& r);
    static nlohmann::json Write(const AudioClip* clip);
};

} // namespace platform
