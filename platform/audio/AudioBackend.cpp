#include "platform/audio/AudioBackend.h"

namespace platform {

namespace {
/// A voice within this much of its clip's end has ended: it absorbs the
/// rounding of frame times summed in floats (far below one sample).
constexpr double kEndSlack = 1e-6;

float Nearest(float minDistance) {
    return std::max(minDistance, 1e-3f);
}
float Farthest(float minDistance, float maxDistance) {
    return std::max(maxDistance, Nearest(minDistance) * 1.001f);
}
} // namespace

void Voice::Move(double seconds) {
    position += seconds;
    if (position >= length - kEndSlack) {
        if (settings.loop && length > 0.0) {
            position = std::fmod(position, length);
            if (position >= length - kEndSlack) {
                position = 0.0;
            }
        } else {
            position = length;
            ended = true;
        }
    }
}

Heard HeardFrom(const Ear& ear, const VoiceSettings& s) {
    float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    if (!ear.placed || !(blend > 0.0f)) {
        return {};
    }
    Vec3 at = ear.position + (s.position - ear.position) * blend;
    return {true, at, glm::length(at - ear.position)};
}

float InverseDistanceGain(float distance, float minDistance, float maxDistance) {
    float nearest = Nearest(minDistance);
    return nearest / std::clamp(distance, nearest, Farthest(minDistance, maxDistance));
}

float FarFade(float distance, float minDistance, float maxDistance) {
    float farthest = Farthest(minDistance, maxDistance);
    float fadeFrom = farthest * 0.75f;
    if (distance >= farthest) {
        return 0.0f;
    }
    return distance > fadeFrom ? 1.0f - (distance - fadeFrom) / (farthest - fadeFrom) : 1.0f;
}

std::pair<float, float> ChannelGains(const Ear& ear, const VoiceSettings& s) {
    Heard h = HeardFrom(ear, s);
    if (!h.positional) {
        return {1.0f, 1.0f};
    }
    float level = InverseDistanceGain(h.distance, s.minDistance, s.maxDistance) *
                  FarFade(h.distance, s.minDistance, s.maxDistance);
    // Equal-power pan by how far the sound lies to the listener's side: a
    // sound straight to the left is in the left channel only, one ahead or
    // behind is in both at full level.
    Vec3 to = h.at - ear.position;
    float side = h.distance > 1e-4f ? std::clamp(glm::dot(to / h.distance, NormalizedOrZero(ear.right)), -1.0f, 1.0f)
                                    : 0.0f;
    float angle = (side + 1.0f) * kPi * 0.25f;
    float left = std::min(1.0f, std::sqrt(2.0f) * std::cos(angle));
    float right = std::min(1.0f, std::sqrt(2.0f) * std::sin(angle));
    return {level * std::max(left, 0.0f), level * std::max(right, 0.0f)};
}

} // namespace platform
