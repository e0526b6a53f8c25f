#include "platform/graphics/Light.h"

#include "platform/reflect/Reflect.h"

#include <algorithm>
#include <cmath>

namespace platform {

void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("type", &Light::type);
    t.Field("intensity", &Light::intensity);
    t.Field("color", &Light::color);
    t.Field("range", &Light::range);
    t.Field("spotAngle", &Light::spotAngle);
    t.Field("flicker", &Light::flicker);
    t.Field("flickerSpeed", &Light::flickerSpeed);
    t.Field("shadows", &Light::shadows);
}

float Light::Flicker(float amount, float speed, float time, float seed) {
    if (amount <= 0.0f) {
        return 1.0f;
    }
    // A restless hum of three waves at unrelated rates, and now and then a
    // short drop when a slow wave peaks, as a bad contact does.
    float t = time * speed;
    float hum = 0.5f + 0.22f * std::sin(t * 1.7f + seed) + 0.16f * std::sin(t * 3.1f + seed * 2.3f) +
                0.12f * std::sin(t * 7.3f + seed * 4.1f);
    float slow = std::sin(t * 0.23f + seed * 1.3f) * std::sin(t * 0.37f + seed * 0.7f);
    float drop = std::clamp((slow - 0.8f) * 5.0f, 0.0f, 1.0f);
    float dim = std::clamp((1.0f - hum) * 0.5f + drop, 0.0f, 1.0f);
    return std::max(0.02f, 1.0f - std::min(amount, 1.0f) * dim);
}

UNHOOKED_REGISTER(Light);

} // namespace platform
