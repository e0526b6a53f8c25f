#include "ambience/SoundBackground.h"

#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
constexpr float kLatestStart = 30.0f; ///< seconds into the clip a hall sound may start at
} // namespace

void SoundBackground::Reflect(platform::TypeBuilder<SoundBackground>& t) {
    t.Field("minZ", &SoundBackground::minZ)
        .Field("maxZ", &SoundBackground::maxZ)
        .Field("Player", &SoundBackground::Player)
        .Field("HallSnd", &SoundBackground::HallSnd);
}

void SoundBackground::onFirstFrame() {
    if (!HallSnd) {
        return;
    }
    auto* source = object().GetComponent<platform::AudioSource>();
    if (!source) {
        return;
    }
    float start = engine().random().Range(0.0f, kLatestStart);
    // A clip shorter than the drawn point starts that far into its loop.
    if (source->clip && source->clip->length() > 0.0f) {
        start = std::fmod(start, source->clip->length());
    }
    // Play first: a source that already sounds (it plays when activated)
    // would start over from 0 and lose the drawn point.
    source->Play();
    source->SetTime(start);
}

void SoundBackground::onFrame() {
    if (HallSnd || !Player) {
        return;
    }
    // std::clamp needs lo <= hi; a range written backwards still clamps.
    float lo = std::min(minZ, maxZ);
    float hi = std::max(minZ, maxZ);
    clampedZ_ = std::clamp(Player->transform().position().z, lo, hi);
    platform::Vec3 p = transform().position();
    transform().SetPosition(platform::Vec3(p.x, p.y, clampedZ_));
}

UNHOOKED_REGISTER(SoundBackground);

} // namespace game
