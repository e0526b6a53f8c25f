#include "platform/audio/AudioListener.h"

#include "platform/audio/Mixer.h"

namespace platform {

AudioListener::AudioListener(Engine& engine) : mixer_(engine.Require<Mixer>()) {}

float AudioListener::masterVolume() const {
    return mixer_.masterVolume();
}
void AudioListener::SetMasterVolume(float volume) {
    mixer_.SetMasterVolume(volume);
}
bool AudioListener::paused() const {
    return mixer_.paused();
}
void AudioListener::SetPaused(bool paused) {
    mixer_.SetPaused(paused);
}

} // namespace platform
