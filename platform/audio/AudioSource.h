#pragma once
// An audio source: a component that plays clips on the mixer. Its main
// voice plays `clip` (Play, Stop, Pause, time); one-shots play any clip over
// whatever already sounds, each to its own end. Sound objects are built on
// "play when activated": a source with `playOnAwake` starts its clip each
// time it becomes enabled and active, and every source falls silent when it
// is disabled, deactivated or destroyed.

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/reflect/Reflect.h"

#include <vector>

namespace platform {

class AudioSource : public Component {
public:
    AudioClip* clip = nullptr; ///< the clip Play plays (scene: a sound name)
    float volume = 1.0f;       ///< 0..1; changes reach voices that sound already
    float pitch = 1.0f;        ///< playback speed; 2 plays an octave up in half the time
    bool loop = false;         ///< the main voice starts over at the clip's end
    bool playOnAwake = true;   ///< play `clip` each time the source becomes enabled and active
    /// 0: heard the same wherever it is (music, the interface); 1: heard
    /// from its place in the world, panned toward its side of the listener
    /// and fainter with distance; between: heard from that fraction of the
    /// way from the listener to its place.
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;  ///< world units; nearer than this it is at full volume
    float maxDistance = 25.0f; ///< world units; it fades out to nothing by here
    /// The volume setting it is heard through besides the master volume
    /// (scene: "effects", the default, or "ambience").
    VolumeGroup group = VolumeGroup::Effects;

    /// Starts `clip` from the start (or from the position set with SetTime
    /// while stopped); a main voice already sounding starts over. Nothing
    /// happens on a disabled or inactive source or without a clip.
    void Play();
    /// Plays `oneShot` once at volume × `volumeScale`, over what already
    /// sounds; later calls overlap rather than cut it off.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);

    /// Silences the source: its main voice and its one-shots.
    void Stop();
    /// Holds the source's voices where they are; UnPause lets them go on.
    void Pause();
    void UnPause();
    /// True while any voice of the source sounds (also while the listener's
    /// pause holds all sound); false while paused by Pause.
    bool isPlaying() const;
    /// Seconds into `clip` of the main voice; 0 when it is not sounding
    /// (or the start position set for the next Play).
    float time() const;
    /// Moves the main voice, or sets where the next Play starts.
    void SetTime(float seconds);

    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

    /// The mixer asks each frame for the current volume, pitch and loop.
    void PassSettings();

    static void Reflect(TypeBuilder<AudioSource>& t);

private:
    Mixer& mixer();
    Mixer::VoiceSettings Settings() const;
    void Prune() const;
    /// Tells the sound's listeners (the captions) that `started` sounds.
    void TellStarted(const AudioClip& started);

    Mixer* mixer_ = nullptr;
    Mixer::VoiceId main_ = 0;
    mutable std::vector<Mixer::VoiceId> shots_;
    double startAt_ = 0.0;
    bool paused_ = false;
};

} // namespace platform
