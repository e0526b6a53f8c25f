#include "platform/graphics/Light.h"

#include "platform/reflect/Reflect.h"

namespace platform {

void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("type", &Light::type);
    t.Field("intensity", &Light::intensity);
    t.Field("color", &Light::color);
    t.Field("range", &Light::range);
    t.Field("spotAngle", &Light::spotAngle);
}

UNHOOKED_REGISTER(Light);

} // namespace platform
