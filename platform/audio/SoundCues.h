#pragma once
// Every sound a source starts, told to whoever listens for it: the captions
// show what can be heard. A service that exists once something listens, so
// that a game without listeners pays nothing:
//
//     engine.Require<platform::SoundCues>().AddListener(this);

#include "platform/math/Math.h"

#include <algorithm>
#include <vector>

namespace platform {

class AudioClip;
class Engine;

/// A sound as it starts.
struct SoundCue {
    const AudioClip* clip = nullptr;
    Vec3 position{0.0f}; ///< where its source is, in the world
    bool placed = false; ///< heard from its place (spatialBlend above 0), not everywhere
};

class SoundCueListener {
public:
    virtual ~SoundCueListener() = default;
    /// A source started `cue` (its main clip or a one-shot).
    virtual void OnSoundStarted(const SoundCue& cue) = 0;
};

class SoundCues {
public:
    explicit SoundCues(Engine& /*engine*/) {}

    void AddListener(SoundCueListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(SoundCueListener* listener) { std::erase(listeners_, listener); }
    /// Called by audio sources as they start a voice.
    void Started(const SoundCue& cue) const {
        for (SoundCueListener* l : listeners_) {
            l->OnSoundStarted(cue);
        }
    }

private:
    std::vector<SoundCueListener*> listeners_;
};

} // namespace platform
