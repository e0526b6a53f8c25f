/*
 * Passes each listener control on to the engine's mixer, which holds the actual state. The mixer
 * is fetched once, at construction, and must outlive the listener.
 */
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
float AudioListener::volume(VolumeGroup group) const {
    return mixer_.volume(group);
}
void AudioListener::SetVolume(VolumeGroup group, float volume) {
    mixer_.SetVolume(group, volume);
}
bool AudioListener::paused() const {
    return mixer_.paused();
}
void AudioListener::SetPaused(bool paused) {
    mixer_.SetPaused(paused);
}
Hrtf AudioListener::hrtf() const {
    return mixer_.hrtf();
}
void AudioListener::SetHrtf(Hrtf mode) {
    mixer_.SetHrtf(mode);
}
// Asks the output in use at this moment, while hrtf() gives the mode that was requested, so the
// two can disagree.
bool AudioListener::hrtfActive() const {
    return mixer_.backend().hrtfActive();
}

} // namespace platform
