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
    /// Lamps marked to cast shadows do, this many at once (those nearest the
    /// view; 0 to 4), each from a cube of depth maps `shadowResolution`
    /// pixels a side (32 to 2048). Softness widens the edge (texels, 0 a
    /// single filtered tap); strength is the part of the lamp's light a
    /// shadow takes (0 to 1); bias (world units a unit from the lamp) keeps
    /// surfaces from shadowing themselves.
    bool shadows = false;
    int shadowLights = 2;
    int shadowResolution = 256;
    float shadowSoftness = 1.0f;
    float shadowStrength = 1.0f;
    float shadowBias = 0.02f;

    static void Reflect(TypeBuilder<RenderSettings>& t);
};

/// The running scene's settings (the first active, enabled one), or null.
RenderSettings* FindRenderSettings(Engine& engine);

} // namespace platform
