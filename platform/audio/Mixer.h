#pragma once
// The audio mixer: the voices that are sounding, the volumes (master and the
// groups), the pause of all sound, the listener's ear, and the output back
// end that the voices are heard through.
//
// Time. Sound runs in real time, not game time: a time scale of 0 (the game
// manager's pause) does not hold a voice, and a sound that was started goes
// on to its end, as a sound heard in the room would. Holding every sound is
// the listener's pause (the ads pause the game and the sound together). With
// the silent back end the voices advance by each frame's real time, at the
// start of the frame's interface phase, so that during a frame a voice
// started t seconds of frames ago reports t: a 2.5 s clip is playing for
// 2.5 s of frames and then not. A voice started during a frame (in a physics
// step or a frame hook) first advances in the next frame. With a real-time
// back end (OpenAL Soft in the window) its own clock drives the voices: once
// a frame, at the same moment, the mixer hands it the voices as they are and
// takes back where each one has got to and which have ended.
//
// Everything here runs on the game's thread; a real-time back end does its
// own mixing on its own thread from copies it was handed.

#include "platform/audio/AudioBackend.h"
#include "platform/scene/Engine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class AudioClip;
class AudioSource;

class Mixer : public EngineSystem {
public:
    using VoiceId = Voice::Id;
    using VoiceSettings = platform::VoiceSettings;

    /// The silent back end's recording: interleaved stereo float frames at
    /// this rate.
    static constexpr int kRate = 44100;

    explicit Mixer(Engine& engine);
    ~Mixer() override;

    /// Puts in another back end (the window's sound output). When it cannot
    /// be opened the silent back end takes its place; returns whether it
    /// opened. Voices carry on either way.
    bool SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    /// The silent back end when it is the one in use, else null.
    SilentAudioBackend* silentBackend();

    // --- The listener's controls. --------------------------------------------------
    /// A group's volume, 0..1 (Master scales every sound).
    float volume(VolumeGroup group) const;
    /// Clamped to 0..1; reaches sounding voices at the next frame.
    void SetVolume(VolumeGroup group, float volume);
    float masterVolume() const { return volume(VolumeGroup::Master); }
    void SetMasterVolume(float volume) { SetVolume(VolumeGroup::Master, volume); }
    bool paused() const { return paused_; }
    /// Holds every voice where it is (and silences the output); voices keep
    /// reporting that they play.
    void SetPaused(bool paused) { paused_ = paused; }
    /// How sound is placed for headphones (the window's output only); kept
    /// for a back end put in later.
    Hrtf hrtf() const { return hrtf_; }
    void SetHrtf(Hrtf mode);
    /// Where the ear was at the start of this frame's interface phase.
    const Ear& ear() const { return ear_; }

    // --- Voices (audio sources use these). ---------------------------------------------
    /// Starts a voice of `clip` at `offset` seconds into it. `scale` is a
    /// one-shot's volume scale. Returns 0 when the clip is empty.
    VoiceId Start(const AudioClip& clip, double offset, const VoiceSettings& settings, float scale = 1.0f);
    void Stop(VoiceId id);
    /// A held voice neither sounds nor advances, and does not count as playing.
    void SetHeld(VoiceId id, bool held);
    void Change(VoiceId id, const VoiceSettings& settings);
    /// True while the voice exists and is not held.
    bool IsPlaying(VoiceId id) const;
    /// True while the voice exists (held or not).
    bool Exists(VoiceId id) const;
    /// Seconds into its clip; 0 for a voice that is gone.
    double Position(VoiceId id) const;
    void Seek(VoiceId id, double seconds);
    int voiceCount() const { return static_cast<int>(voices_.size()); }
    /// The voices as they are (tests, the back ends' checks).
    const std::vector<Voice>& voices() const { return voices_; }

    /// Sources with voices are asked each frame to pass on their settings.
    void Track(AudioSource& source);
    void Untrack(AudioSource& source);

    /// Advances the voices by `seconds` of sound (frame-clocked mode).
    void Advance(double seconds);

    /// The frame's audio phase: sources pass on their settings, the ear
    /// follows the main camera and the voices advance.
    void Update();

private:
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    float GainOf(const Voice& v) const;
    void Render(float* out, int frames);
    void RemoveEnded();

    Engine& engine_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    std::array<float, 3> volumes_{1.0f, 1.0f, 1.0f};
    bool paused_ = false;
    Hrtf hrtf_ = Hrtf::Auto;
    Ear ear_;
    std::unique_ptr<AudioBackend> backend_;
    double clock_ = 0.0; // seconds of sound the frame clock has run
    std::vector<AudioSource*> tracked_;
    std::vector<float> scratch_;
};

} // namespace platform
