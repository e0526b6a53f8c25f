#include "platform/audio/AudioSource.h"

#include "platform/graphics/Camera.h"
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
    t.Operation("Play", &AudioSource::Play);
    t.Operation("Stop", &AudioSource::Stop);
    t.Operation("Pause", &AudioSource::Pause);
    t.Operation("UnPause", &AudioSource::UnPause);
}

Mixer& AudioSource::mixer() {
    if (!mixer_) {
        mixer_ = &engine().Require<Mixer>();
    }
    return *mixer_;
}

std::pair<float, float> AudioSource::SpatialGains(Vec3 listener, Vec3 right, Vec3 source, float minDistance,
                                                  float maxDistance) {
    Vec3 to = source - listener;
    float d = glm::length(to);
    float nearest = std::max(minDistance, 1e-3f);
    float farthest = std::max(maxDistance, nearest * 1.001f);
    if (d >= farthest) {
        return {0.0f, 0.0f};
    }
    // Inverse distance (twice as far, half as loud), brought down to nothing
    // over the last quarter of the way to maxDistance so that nothing cuts off.
    float level = d <= nearest ? 1.0f : nearest / d;
    float fadeFrom = farthest * 0.75f;
    if (d > fadeFrom) {
        level *= 1.0f - (d - fadeFrom) / (farthest - fadeFrom);
    }
    // Equal-power pan by how far the sound lies to the listener's side: a
    // sound straight to the left is in the left channel only, one ahead or
    // behind is in both at full level.
    float side = d > 1e-4f ? std::clamp(glm::dot(to / d, NormalizedOrZero(right)), -1.0f, 1.0f) : 0.0f;
    float angle = (side + 1.0f) * kPi * 0.25f;
    float left = std::min(1.0f, std::sqrt(2.0f) * std::cos(angle));
    float rightGain = std::min(1.0f, std::sqrt(2.0f) * std::sin(angle));
    return {level * std::max(left, 0.0f), level * std::max(rightGain, 0.0f)};
}

Mixer::VoiceSettings AudioSource::Settings() const {
    Mixer::VoiceSettings s{volume, pitch, loop};
    float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    Camera* ear = blend > 0.0f ? MainCamera(engine()) : nullptr;
    if (ear) {
        // Heard by the view: the player's head, the intro's camera.
        auto [left, right] = SpatialGains(ear->transform().position(), ear->transform().right(),
                                          transform().position(), minDistance, maxDistance);
        s.left = 1.0f + (left - 1.0f) * blend;
        s.right = 1.0f + (right - 1.0f) * blend;
    }
    return s;
}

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
    m.Stop(main_);
    main_ = m.Start(*clip, startAt_, Settings());
    startAt_ = 0.0;
    m.SetHeld(main_, paused_);
    m.Track(*this);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) {
        return;
    }
    Mixer& m = mixer();
    Prune();
    Mixer::VoiceSettings s = Settings();
    s.loop = false;
    if (Mixer::VoiceId id = m.Start(*oneShot, 0.0, s, volumeScale)) {
        m.SetHeld(id, paused_);
        shots_.push_back(id);
    }
    m.Track(*this);
}

void AudioSource::Stop() {
    if (mixer_) {
        mixer_->Stop(main_);
        for (Mixer::VoiceId id : shots_) {
            mixer_->Stop(id);
        }
        mixer_->Untrack(*this);
    }
    main_ = 0;
    shots_.clear();
    paused_ = false;
    startAt_ = 0.0;
}

void AudioSource::Pause() {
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
    if (!mainSounds) {
        main_ = 0;
    }
    if (!mainSounds && shots_.empty()) {
        mixer_->Untrack(*this);
        return;
    }
    mixer_->Change(main_, Settings());
    Mixer::VoiceSettings s = Settings();
    s.loop = false;
    for (Mixer::VoiceId id : shots_) {
        mixer_->Change(id, s);
    }
}

} // namespace platform
