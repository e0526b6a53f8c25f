/*
 * Gives the scene's look settings their reflected names and picks the instance in force. The pick
 * is a fresh search on each call with nothing cached, so disabling one component lets the next
 * enabled one take over from the following call.
 */
#include "platform/graphics/RenderSettings.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace platform {

void RenderSettings::Reflect(TypeBuilder<RenderSettings>& t) {
    t.Field("ambientColor", &RenderSettings::ambientColor);
    t.Field("fog", &RenderSettings::fog);
    t.Field("fogColor", &RenderSettings::fogColor);
    t.Field("fogStart", &RenderSettings::fogStart);
    t.Field("fogEnd", &RenderSettings::fogEnd);
    t.Field("fogDensity", &RenderSettings::fogDensity);
    t.Field("overlayColor", &RenderSettings::overlayColor);
    t.Field("exposure", &RenderSettings::exposure);
    t.Field("toneMapping", &RenderSettings::toneMapping);
    t.Field("vignette", &RenderSettings::vignette);
    t.Field("grain", &RenderSettings::grain);
    t.Field("shadows", &RenderSettings::shadows);
    t.Field("shadowLights", &RenderSettings::shadowLights);
    t.Field("shadowResolution", &RenderSettings::shadowResolution);
    t.Field("shadowSoftness", &RenderSettings::shadowSoftness);
    t.Field("shadowStrength", &RenderSettings::shadowStrength);
    t.Field("shadowBias", &RenderSettings::shadowBias);
}

UNHOOKED_REGISTER(RenderSettings);

RenderSettings* FindRenderSettings(Engine& engine) {
    for (RenderSettings* s : engine.FindComponents<RenderSettings>()) {
        // With several enabled, the first in the order FindComponents gives wins; the rest are
        // ignored without an error.
        if (s->enabled()) {
            return s;
        }
    }
    return nullptr;
}

} // namespace platform
