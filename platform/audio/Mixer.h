#pragma once
// The audio mixer: the voices that are sounding, the master volume and the
// pause of all sound, and the output back end.
//
// Time. Sound runs in real time, not game time: a time scale of 0 (the game
// manager's pause) does not hold a voice, and a sound that was started goes
// on to its end, as a sound heard in the room would. Holding every sound is
// the listener's pause (the ads pause the game and the sound together). With
// the silent back end the voices advance by each frame's real time, at the
// start of the frame's interface phase, so that during a frame a voice
// started t seconds of frames ago reports t: a 2.5 s clip is playing for
// 2.5 s of frames and then not. A voice started during a frame (in a physics
// step or a frame hook) first advances in the next frame. With a device the
// device's clock drives the voices instead.
//
// Threads. A device pulls Mix on its own thread while the game's thread
// starts, stops and changes voices. One mutex guards the voice list: the
// game's calls hold it for a few operations, Mix for one buffer (a few
// milliseconds of sound at most). Clip samples are shared with the voices,
// so the output thread never reads a clip that was freed.

#include "platform/audio/AudioBackend.h"
#include "platform/scene/Engine.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class AudioClip;
class AudioSource;

class Mixer : public EngineSystem {
public:
    using VoiceId = std::uint64_t;

    /// Output format: interleaved stereo float frames.
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    /// What a source may change while its voice sounds.
    struct VoiceSettings {
        float volume = 1.0f; ///< 0..1, times the one-shot's volume scale
        float pitch = 1.0f;  ///< playback speed; 1 is normal
        bool loop = false;
        /// Each channel's share (left, right): where the sound comes from
        /// and how far away it is, 1 for sounds that have no place.
        float left = 1.0f;
        float right = 1.0f;
    };

    explicit Mixer(Engine& engine);
    ~Mixer() override;

    /// Puts in another back end (the window's sound device). When it cannot
    /// be opened the silent back end takes its place; returns whether it
    /// opened. Voices carry on either way.
    bool SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    /// The silent back end when it is the one in use, else null.
    SilentAudioBackend* silentBackend();

    /// Renders `frames` stereo frames into `out` and advances the voices by
    /// that much sound. Called by real-time back ends, on any thread.
    void Mix(float* out, int frames);

    // --- The listener's controls. --------------------------------------------------
    float masterVolume() const;
    /// Clamped to 0..1.
    void SetMasterVolume(float volume);
    bool paused() const;
    /// Holds every voice where it is (and silences the output); voices keep
    /// reporting that they play.
    void SetPaused(bool paused);

    // --- Voices (the game's thread; audio sources use these). --------------------------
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
    int voiceCount() const;

    /// Sources with voices are asked each frame to pass on their settings.
    void Track(AudioSource& source);
    void Untrack(AudioSource& source);

    /// Advances the voices by `seconds` of sound (frame-clocked mode). The
    /// engine calls it each frame through onInterface.
    void Advance(double seconds);

    void onInterface() override;

private:
    struct Voice;
    Voice* FindLocked(VoiceId id);
    const Voice* FindLocked(VoiceId id) const;
    void RenderLocked(float* out, int frames, bool advance);
    void AdvanceLocked(double seconds, std::uint64_t skipFrame);
    void RemoveEndedLocked();

    Engine& engine_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    float masterVolume_ = 1.0f;
    bool paused_ = false;
    std::unique_ptr<AudioBackend> backend_;
    double clock_ = 0.0; // seconds of sound the frame clock has run
    std::vector<AudioSource*> tracked_;
    std::vector<float> scratch_;
};

} // namespace platform
