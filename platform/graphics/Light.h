#pragma once
// Lights of the scene: the cell's lamp, the lightning flash, the corridor
// spots. Plain values the renderer reads each frame; behaviours fade the
// intensity and switch the enabled flag.

#include "platform/math/Math.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Component.h"

#include <array>
#include <string_view>

namespace platform {

template <class T> class TypeBuilder;

enum class LightType { Point, Spot, Directional };
template <> struct EnumNames<LightType> {
    static constexpr std::array<std::string_view, 3> names{"Point", "Spot", "Directional"};
};

class Light : public Component {
public:
    LightType type = LightType::Point;
    float intensity = 1.0f;
    Color color{1.0f};
    float range = 10.0f;     ///< world units; point and spot lights light nothing beyond it
    float spotAngle = 30.0f; ///< degrees, the whole cone of a spot light
    /// How much an unsteady lamp flickers: 0 steady, 1 dips nearly to dark.
    float flicker = 0.0f;
    /// Roughly how many flickers a second.
    float flickerSpeed = 8.0f;
    /// A main lamp: what stands in its light casts a shadow (point and spot
    /// lights, when the scene's render settings allow shadows).
    bool shadows = false;

    /// The flicker's factor on the intensity at `time` seconds, in (0, 1];
    /// each lamp flickers on its own (`seed`, from its place).
    static float Flicker(float amount, float speed, float time, float seed);

    /// Lights the scene: enabled and its object active.
    bool shining() const { return isActiveAndEnabled() && intensity > 0.0f; }

    static void Reflect(TypeBuilder<Light>& t);
};

} // namespace platform
