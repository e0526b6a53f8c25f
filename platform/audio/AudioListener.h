#pragma once
// The listener: the game's one ear. It holds the volumes (the master volume,
// which the sound setting turns to 0 or 1, and the effects and ambience
// groups for volume settings), the pause of all sound (the ads hold every
// voice while they show) and how sound is placed for headphones. All of it
// is global: it survives scene loads.
//
//     auto& listener = engine.Require<platform::AudioListener>();
//     listener.SetMasterVolume(0.0f);
//     listener.SetVolume(platform::VolumeGroup::Ambience, 0.5f);
//
// The ear itself is the main camera: the player's head, the intro's camera.

#include "platform/audio/AudioBackend.h"

namespace platform {

class Engine;
class Mixer;

class AudioListener {
public:
    explicit AudioListener(Engine& engine);

    /// 0..1; every voice is heard at its own volume times this.
    float masterVolume() const;
    void SetMasterVolume(float volume);
    /// 0..1 per group; a source is heard at its volume × its group's × the
    /// master volume. Changes reach sounding voices at the next frame.
    float volume(VolumeGroup group) const;
    void SetVolume(VolumeGroup group, float volume);
    /// While paused, every voice holds where it is and the output is silent;
    /// sources still report that they play. Sounds started while paused
    /// wait too.
    bool paused() const;
    void SetPaused(bool paused);
    /// Sound placed around the head for headphones (the window's output).
    Hrtf hrtf() const;
    void SetHrtf(Hrtf mode);
    /// Whether the output uses it now (the library may refuse it).
    bool hrtfActive() const;

private:
    Mixer& mixer_;
};

} // namespace platform
