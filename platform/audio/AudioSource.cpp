/*
 * Plays clips by starting voices on the mixer and keeping only their ids: one for the main voice
 * and a list for one-shots. Starting a sound registers the source with the mixer, which then calls
 * PassSettings each frame until no voice is left. Voices can end on the mixer's side, so ids are
 * checked there before they are relied on. Stop clears the ids, the pause and the start position,
 * and takes the source off the mixer's list.
 */
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundCues.h"

#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>

namespace platform {

UNHOOKED_REGISTER(AudioSource);

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("pitch", &AudioSource::pitch);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("spatialBlend", &AudioSource::spatialBlend);
    t.Field("minDistance", &AudioSource::minDistance);
    t.Field("maxDistance", &AudioSource::maxDistance);
    t.Field("group", &AudioSource::group);
    t.Operation("Play", &AudioSource::Play);
    t.Operation("Stop", &AudioSource::Stop);
    t.Operation("Pause", &AudioSource::Pause);
    t.Operation("UnPause", &AudioSource::UnPause);
}

// Fetched on the first sound that starts. A null mixer_ therefore means the source has never had a
// voice, which the other methods use to return early.
Mixer& AudioSource::mixer() {
    if (!mixer_) {
        mixer_ = &engine().Require<Mixer>();
    }
    return *mixer_;
}

Mixer::VoiceSettings AudioSource::Settings() const {
    Mixer::VoiceSettings s;
    s.volume = volume;
    s.pitch = pitch;
    s.loop = loop;
    s.group = group;
    s.spatialBlend = spatialBlend;
    s.position = transform().position();
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    return s;
}

// Const because it only drops ids whose voices are gone; shots_ is mutable for this.
void AudioSource::Prune() const {
    if (!mixer_) {
        return;
    }
    std::erase_if(shots_, [this](Mixer::VoiceId id) { return !mixer_->Exists(id); });
}

void AudioSource::Play() {
    if (!clip || !isActiveAndEnabled()) {
        return;
    }
    Mixer& m = mixer();
    // Only the main voice is cut; one-shots sound on. An id of 0 matches no voice, so a first Play
    // passes through here harmlessly.
    m.Stop(main_);
    main_ = m.Start(*clip, startAt_, Settings());
    // The start position serves one Play. After SetTime(3) on a stopped source, the next Play
    // begins at 3 s and the one after it at 0.
    startAt_ = 0.0;
    // A Play while the source is paused starts a held voice, which waits for UnPause.
    m.SetHeld(main_, paused_);
    m.Track(*this);
    TellStarted(*clip);
}

void AudioSource::TellStarted(const AudioClip& started) {
    // The cue service is optional. The last value tells whether the sound has a place in the
    // world: a blend of 0.25 gives true, 0 gives false.
    if (const SoundCues* cues = engine().Service<SoundCues>()) {
        cues->Started({&started, transform().position(), spatialBlend > 0.0f});
    }
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) {
        return;
    }
    Mixer& m = mixer();
    Prune();
    Mixer::VoiceSettings s = Settings();
    // A one-shot must run out by itself, even on a source whose main voice loops.
    s.loop = false;
    // The mixer returns 0 when nothing could be started, and such an id is not kept.
    if (Mixer::VoiceId id = m.Start(*oneShot, 0.0, s, volumeScale)) {
        m.SetHeld(id, paused_);
        shots_.push_back(id);
    }
    m.Track(*this);
    TellStarted(*oneShot);
}

void AudioSource::Stop() {
    if (mixer_) {
        mixer_->Stop(main_);
        for (Mixer::VoiceId id : shots_) {
            mixer_->Stop(id);
        }
        // The mixer's list holds plain pointers, so a source must leave it before it is destroyed;
        // onDisabled and onDestroyed get this by calling Stop. Calling Stop twice does no harm.
        mixer_->Untrack(*this);
    }
    main_ = 0;
    shots_.clear();
    paused_ = false;
    startAt_ = 0.0;
}

void AudioSource::Pause() {
    // Recorded even without voices, because later starts read it to decide whether they are held.
    paused_ = true;
    if (mixer_) {
        mixer_->SetHeld(main_, true);
        for (Mixer::VoiceId id : shots_) {
            mixer_->SetHeld(id, true);
        }
    }
}

void AudioSource::UnPause() {
    paused_ = false;
    if (mixer_) {
        mixer_->SetHeld(main_, false);
        for (Mixer::VoiceId id : shots_) {
            mixer_->SetHeld(id, false);
        }
    }
}

bool AudioSource::isPlaying() const {
    if (!mixer_ || paused_) {
        return false;
    }
    if (mixer_->IsPlaying(main_)) {
        return true;
    }
    return std::any_of(shots_.begin(), shots_.end(),
                       [this](Mixer::VoiceId id) { return mixer_->IsPlaying(id); });
}

float AudioSource::time() const {
    if (mixer_ && mixer_->Exists(main_)) {
        return static_cast<float>(mixer_->Position(main_));
    }
    return static_cast<float>(startAt_);
}

// Negative times become 0. Once the main voice has ended, the time is stored for the next Play
// instead, and time() reports it.
void AudioSource::SetTime(float seconds) {
    seconds = std::max(0.0f, seconds);
    if (mixer_ && mixer_->Exists(main_)) {
        mixer_->Seek(main_, seconds);
    } else {
        startAt_ = seconds;
    }
}

void AudioSource::onEnabled() {
    if (playOnAwake) {
        Play();
    }
}

void AudioSource::onDisabled() {
    Stop();
}

void AudioSource::onDestroyed() {
    Stop();
}

void AudioSource::PassSettings() {
    if (!mixer_) {
        return;
    }
    Prune();
    const bool mainSounds = mixer_->Exists(main_);
    // Forgets a finished main voice. When no one-shot is left either, the source leaves the
    // mixer's list until it next starts a sound.
    if (!mainSounds) {
        main_ = 0;
    }
    if (!mainSounds && shots_.empty()) {
        mixer_->Untrack(*this);
        return;
    }
    // Does nothing when main_ is 0, as when only one-shots are left.
    mixer_->Change(main_, Settings());
    Mixer::VoiceSettings s = Settings();
    // Loop is forced off again, or the source's own setting would make its one-shots repeat. Their
    // volume scale is not lost, as the mixer keeps it on the voice apart from these settings.
    s.loop = false;
    for (Mixer::VoiceId id : shots_) {
        mixer_->Change(id, s);
    }
}

} // namespace platform
