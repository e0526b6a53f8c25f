#include "ambience/SoundRandomiser.h"

#include "platform/audio/AudioSource.h"
#include "platform/system/Log.h"

namespace game {

void SoundRandomiser::Reflect(platform::TypeBuilder<SoundRandomiser>& t) {
    t.Field("_as", &SoundRandomiser::_as).Field("audioArray", &SoundRandomiser::audioArray);
    t.Operation("Play", &SoundRandomiser::Play);
}

void SoundRandomiser::onCreated() {
    if (!_as) {
        platform::Log::Error("SoundRandomiser on \"" + object().path() + "\": no audio source set in _as");
    }
}

void SoundRandomiser::onEnabled() {
    Play();
}

void SoundRandomiser::onFirstFrame() {
    // Enabling at scene start or activation has played already; the start
    // of the first frame does not add a second clip over it.
    if (!playedOnce_) {
        Play();
    }
}

void SoundRandomiser::Play() {
    if (audioArray.empty()) {
        platform::Log::Error("SoundRandomiser on \"" + object().path() + "\": the clip list is empty");
        return;
    }
    // One start per frame: enabling a sound object and starting its
    // randomiser in the same step would otherwise layer two random clips.
    std::uint64_t frame = engine().time().frameCount;
    if (playedOnce_ && frame == lastPlayFrame_) {
        return;
    }
    int index = engine().random().Range(0, static_cast<int>(audioArray.size()));
    platform::AudioClip* chosen = audioArray[static_cast<std::size_t>(index)];
    if (_as) {
        _as->clip = chosen;
    }
    if (_as && enabled()) {
        _as->PlayOneShot(chosen);
    }
    playedOnce_ = true;
    lastPlayFrame_ = frame;
}

UNHOOKED_REGISTER(SoundRandomiser);

} // namespace game
