#pragma once
// The listener: the game's one ear. It holds the master volume (the sound
// setting turns it to 0 or 1) and the pause of all sound (the ads hold every
// voice while they show). Both are global: they survive scene loads.
//
//     engine.Require<platform::AudioListener>().SetMasterVolume(0.0f);

namespace platform {

class Engine;
class Mixer;

class AudioListener {
public:
    explicit AudioListener(Engine& engine);

    /// 0..1; every voice is heard at its own volume times this.
    float masterVolume() const;
    void SetMasterVolume(float volume);
    /// While paused, every voice holds where it is and the output is silent;
    /// sources still report that they play. Sounds started while paused
    /// wait too.
    bool paused() const;
    void SetPaused(bool paused);

private:
    Mixer& mixer_;
};

} // namespace platform
