#pragma once
// Where the sounding voices are heard. The mixer keeps the voices (what
// plays, from where, how loud) and hands them to its back end once a frame:
// - the silent back end opens nothing: the mixer keeps time by the engine's
//   frames (each frame's real time, exactly), which is what headless runs
//   and tests need, and can render what would have been heard with its own
//   panning (tests read levels through it);
// - a real-time back end (OpenAL Soft in the window) plays the voices on its
//   own clock, placed in the world around the listener, and reports back
//   where each voice is and when it has ended.

#include "platform/math/Math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// The volume groups a sound setting can turn up or down. Every sound is
/// heard through the master volume; each source belongs to one of the other
/// groups (effects unless its content says ambience).
enum class VolumeGroup { Master, Effects, Ambience };

template <class E> struct EnumNames;
template <> struct EnumNames<VolumeGroup> {
    static constexpr std::array<std::string_view, 3> names{"master", "effects", "ambience"};
};

/// Head-related transfer functions: sound placed around the head for
/// headphones (above, behind, in front) rather than only panned left and
/// right. Auto leaves it to the sound library, which uses it when it knows
/// headphones are plugged in.
enum class Hrtf { Auto, On, Off };
template <> struct EnumNames<Hrtf> {
    static constexpr std::array<std::string_view, 3> names{"auto", "on", "off"};
};

/// The game's one ear: the main camera's place and facing, this frame.
struct Ear {
    bool placed = false; ///< false when the scene has no main camera
    Vec3 position{0.0f};
    Vec3 forward{0.0f, 0.0f, 1.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 right{1.0f, 0.0f, 0.0f};
};

/// What a source may change while its voice sounds.
struct VoiceSettings {
    float volume = 1.0f; ///< 0..1, times the one-shot's volume scale
    float pitch = 1.0f;  ///< playback speed; 1 is normal
    bool loop = false;
    VolumeGroup group = VolumeGroup::Effects;
    /// 0: heard the same wherever it is; 1: heard from `position`; between:
    /// heard from that fraction of the way from the ear to `position`.
    float spatialBlend = 0.0f;
    Vec3 position{0.0f};       ///< world position of the source
    float minDistance = 1.0f;  ///< nearer than this it is at full volume
    float maxDistance = 25.0f; ///< it fades out to nothing by here
};

/// A sounding voice as the mixer keeps it and the back end plays it.
struct Voice {
    using Id = std::uint64_t;
    Id id = 0;
    std::shared_ptr<const std::vector<float>> samples;
    int clipRate = 1;
    int channels = 1;
    std::size_t frames = 0;
    double length = 0.0;   ///< seconds
    double position = 0.0; ///< seconds into the clip
    VoiceSettings settings;
    float scale = 1.0f;  ///< a one-shot's volume scale
    float gain = 1.0f;   ///< volume × scale × its group's volume (not the master's)
    bool held = false;   ///< neither sounds nor advances
    bool ended = false;
    bool seeked = true;  ///< `position` was set by the game since the output last took it
    std::uint64_t startFrame = 0;

    /// Moves the position on; a voice that runs off its clip's end ends
    /// (or wraps round when it loops).
    void Move(double seconds);
};

/// How the world places a voice for the ear: the gain each of the two
/// channels gets (the silent back end's panning), and what a real-time
/// back end needs to place it itself.
struct Heard {
    bool positional = false; ///< false: heard the same everywhere, at full level
    Vec3 at{0.0f};           ///< where the ear hears it from (world)
    float distance = 0.0f;   ///< from the ear to `at`
};
Heard HeardFrom(const Ear& ear, const VoiceSettings& s);
/// Level by distance: full within `minDistance`, then halved each time the
/// distance doubles (OpenAL's clamped inverse distance with roll-off 1).
float InverseDistanceGain(float distance, float minDistance, float maxDistance);
/// The fade to nothing over the last quarter of the way to `maxDistance`,
/// so that no sound cuts off: 1 nearer than that, 0 at and beyond it.
float FarFade(float distance, float minDistance, float maxDistance);
/// The silent back end's left and right gains for a voice: the distance
/// model above, panned by equal power toward the side it lies on.
std::pair<float, float> ChannelGains(const Ear& ear, const VoiceSettings& s);

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Opens the output. Returns false when nothing could be opened (the
    /// mixer then falls back to the silent back end).
    virtual bool Open() = 0;
    /// Stops the output; nothing is heard afterwards.
    virtual void Close() = 0;
    /// True when the back end plays the voices on its own clock; false when
    /// the mixer advances them by the engine's frame time.
    virtual bool realtime() const = 0;
    virtual std::string name() const = 0;

    /// Real-time back ends, once a frame: plays `voices` as they are now for
    /// `ear` (master volume `master`, everything held while `paused`), and
    /// writes back each voice's position and whether it has ended.
    virtual void Play(const Ear& /*ear*/, float /*master*/, bool /*paused*/, std::vector<Voice>& /*voices*/) {}

    /// How to place sound for headphones; a back end takes it before Open
    /// and, when it can, while open too. Only real outputs use it.
    virtual void SetHrtf(Hrtf /*mode*/) {}
    /// Whether the output places sound with HRTF now.
    virtual bool hrtfActive() const { return false; }

    /// Frame-clocked back ends only: whether the mixer should render the
    /// frames each engine frame covers and hand them to Record.
    virtual bool wantsSamples() const { return false; }
    virtual void Record(const float* /*frames*/, int /*count*/) {}
};

/// No device. Optionally records what would have been heard (tests read the
/// level of the output through it).
class SilentAudioBackend : public AudioBackend {
public:
    static constexpr int kChannels = 2;

    bool Open() override { return true; }
    void Close() override {}
    bool realtime() const override { return false; }
    std::string name() const override { return "silent"; }

    bool wantsSamples() const override { return recording_; }
    void Record(const float* frames, int count) override {
        recorded_.insert(recorded_.end(), frames, frames + static_cast<std::ptrdiff_t>(count) * kChannels);
    }

    /// Starts or stops keeping the rendered output.
    void SetRecording(bool on) { recording_ = on; }
    /// Interleaved stereo frames rendered while recording.
    const std::vector<float>& recorded() const { return recorded_; }
    void ClearRecording() { recorded_.clear(); }
    /// The loudest sample of each channel recorded (left, right): where a
    /// sound was heard from.
    std::pair<float, float> ChannelPeaks() const {
        std::pair<float, float> peak{0.0f, 0.0f};
        for (std::size_t i = 0; i + 1 < recorded_.size(); i += kChannels) {
            peak.first = std::max(peak.first, std::abs(recorded_[i]));
            peak.second = std::max(peak.second, std::abs(recorded_[i + 1]));
        }
        return peak;
    }

private:
    bool recording_ = false;
    std::vector<float> recorded_;
};

} // namespace platform
