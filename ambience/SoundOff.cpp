/*
 * Polls the audio source on each frame update, so a source that is missing or not yet playing
 * switches the object off at once.
 */
#include "ambience/SoundOff.h"

#include "platform/audio/AudioSource.h"

namespace game {

void SoundOff::Reflect(platform::TypeBuilder<SoundOff>& /*t*/) {}

void SoundOff::onFrame() {
    auto* source = object().GetComponent<platform::AudioSource>();
    if (!source || !source->isPlaying()) {
        object().SetActive(false);
    }
}

UNHOOKED_REGISTER(SoundOff);

} // namespace game
