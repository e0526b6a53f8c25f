#pragma once
// Where the mixer's output goes. A back end opens an output and pulls
// interleaved float frames from the mixer whenever it needs them; a sound
// device does that on its own thread and so keeps time by its own clock.
// The silent back end opens nothing: the mixer then keeps time by the
// engine's frames (each frame's real time, exactly), which is what headless
// runs and tests need.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class AudioBackend {
public:
    /// Fills `out` with `frames` interleaved frames of the opened channel
    /// count. Safe to call from any thread.
    using Pull = std::function<void(float* out, int frames)>;

    virtual ~AudioBackend() = default;
    /// Opens the output at `rate` frames per second and `channels`
    /// interleaved channels. From then on a real-time back end calls `pull`
    /// whenever it needs sound. Returns false when nothing could be opened
    /// (the mixer then falls back to the silent back end).
    virtual bool Open(int rate, int channels, Pull pull) = 0;
    /// Stops pulling; once it returns, `pull` is never called again.
    virtual void Close() = 0;
    /// True when the back end pulls on its own clock (a device); false when
    /// the mixer advances the voices by the engine's frame time.
    virtual bool realtime() const = 0;
    virtual std::string name() const = 0;

    /// Frame-clocked back ends only: whether the mixer should render the
    /// frames each engine frame covers and hand them to Record.
    virtual bool wantsSamples() const { return false; }
    virtual void Record(const float* /*frames*/, int /*count*/) {}
};

/// No device. Optionally records what would have been heard (tests read the
/// level of the output through it).
class SilentAudioBackend : public AudioBackend {
public:
    bool Open(int rate, int channels, Pull) override {
        rate_ = rate;
        channels_ = channels;
        return true;
    }
    void Close() override {}
    bool realtime() const override { return false; }
    std::string name() const override { return "silent"; }

    bool wantsSamples() const override { return recording_; }
    void Record(const float* frames, int count) override {
        recorded_.insert(recorded_.end(), frames, frames + static_cast<std::ptrdiff_t>(count) * channels_);
    }

    /// Starts or stops keeping the rendered output.
    void SetRecording(bool on) { recording_ = on; }
    /// Interleaved frames rendered while recording.
    const std::vector<float>& recorded() const { return recorded_; }
    void ClearRecording() { recorded_.clear(); }
    /// The loudest sample of each of the first two channels recorded (left,
    /// right): where a sound was heard from.
    std::pair<float, float> ChannelPeaks() const {
        std::pair<float, float> peak{0.0f, 0.0f};
        for (std::size_t i = 0; channels_ >= 2 && i + 1 < recorded_.size(); i += static_cast<std::size_t>(channels_)) {
            peak.first = std::max(peak.first, std::abs(recorded_[i]));
            peak.second = std::max(peak.second, std::abs(recorded_[i + 1]));
        }
        return peak;
    }
    int rate() const { return rate_; }
    int channels() const { return channels_; }

private:
    int rate_ = 0;
    int channels_ = 0;
    bool recording_ = false;
    std::vector<float> recorded_;
};

} // namespace platform
