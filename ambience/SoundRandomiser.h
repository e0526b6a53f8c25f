#pragma once
// Picks a random clip from its list and plays it once on its source, as a
// one-shot over whatever already sounds there. It plays on its own before its
// first frame and each time it is enabled; other behaviours (the tool sounds,
// the thunder, the sound enders) start it directly with Play().

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <cstdint>
#include <vector>

namespace platform {
class AudioClip;
class AudioSource;
} // namespace platform

namespace game {

class SoundRandomiser : public platform::Behaviour {
public:
    platform::Ref<platform::AudioSource> _as;     ///< the source that plays
    std::vector<platform::AudioClip*> audioArray; ///< the clips to choose from

    /// Sets the source's clip to a random element of the list and, when the
    /// source is set and this behaviour enabled, plays it once.
    void Play();

    void onCreated() override;
    void onEnabled() override;
    void onFirstFrame() override;

    static void Reflect(platform::TypeBuilder<SoundRandomiser>& t);

private:
    bool playedOnce_ = false;
    std::uint64_t lastPlayFrame_ = 0;
};

} // namespace game
