#pragma once
// The scene's look: ambient light, fog, exposure and tone mapping, a
// vignette and film grain, and a full-screen overlay colour
// drawn over the scene and under the interface (the lightning flash, the
// shadow that darkens the view). One per scene, on any object; the renderer
// uses the defaults when a scene has none.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace platform {

template <class T> class TypeBuilder;

class RenderSettings : public Component {
public:
    Color ambientColor{0.08f, 0.08f, 0.1f, 1.0f};
    bool fog = false;
    Color fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    float fogStart = 5.0f;   ///< world units from the camera (linear fog)
    float fogEnd = 30.0f;    ///< world units
    float fogDensity = 0.0f; ///< above 0: exponential fog, exp(-fogDensity * distance), instead of linear
    /// Drawn over the whole scene; alpha 0 draws nothing.
    Color overlayColor{0.0f};
    float exposure = 1.0f;     ///< multiplies all light before tone mapping
    bool toneMapping = false;  ///< roll bright light off smoothly instead of clipping it
    float vignette = 0.0f;     ///< darkening toward the corners, 0 none to 1 strong
    float grain = 0.0f;        ///< film grain, 0 none; 0.03 is light

    static void Reflect(TypeBuilder<RenderSettings>& t);
};

/// The running scene's settings (the first active, enabled one), or null.
RenderSettings* FindRenderSettings(Engine& engine);

} // namespace platform
