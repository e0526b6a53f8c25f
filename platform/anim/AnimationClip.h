#pragma once
// Animation clips: keyframed curves on the animator's object and its
// children, a root-motion track and timed events. Clips are content files
// (content/anim/clips/<name>.json, format in docs/animation-format.md) and
// are immutable once loaded, so animators share them.

#include "platform/math/Math.h"
#include "platform/reflect/Reflect.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace platform {

enum class KeyInterpolation { Linear, Step, Smooth };

/// A keyframed value of 1 to 4 numbers (positions and Euler angles use 3).
struct ClipKey {
    float time = 0.0f; ///< seconds from the clip's start
    Vec4 value{0.0f};
};

struct KeyTrack {
    std::vector<ClipKey> keys; ///< ascending time
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    int size = 1; ///< numbers per value

    bool empty() const { return keys.empty(); }
    /// The value at `time`; before the first key the first value, after the
    /// last key the last value.
    Vec4 Sample(float time) const;
};

/// What a curve drives.
enum class CurveTarget {
    Position, ///< local position of the target transform
    Rotation, ///< local rotation, keyed as Euler angles in degrees
    Scale,    ///< local scale
    Active,   ///< the target object's own active flag (steps; 0 or 1)
    Field,    ///< a reflected float or vector field of one of the target's components
};

struct ClipCurve {
    /// Path of the target below the animator's object ("" is the object itself).
    std::string path;
    CurveTarget target = CurveTarget::Position;
    std::string component; ///< Field curves: the component type's registered name
    std::string field;     ///< Field curves: the field's name
    KeyTrack curve;
};

/// An event calls an operation by name on the animator's object when the
/// playing clip passes its time.
struct AnimationEvent {
    float time = 0.0f; ///< seconds from the clip's start
    std::string operation;
    OperationArg argument;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f; ///< seconds, above 0
    bool loop = false;
    std::vector<ClipCurve> curves;
    /// Root motion: the object's own displacement in its local frame at the
    /// clip's start (x right, y up, z forward), and its turn about up in degrees.
    KeyTrack rootPosition;
    KeyTrack rootYaw;
    std::vector<AnimationEvent> events; ///< ascending time

    bool hasRootMotion() const { return !rootPosition.empty() || !rootYaw.empty(); }
    Vec3 RootPosition(float time) const;
    float RootYaw(float time) const;
};

/// Parses a clip; `file` names it in errors (ContentError "file: place: what").
AnimationClip ParseClip(const nlohmann::json& data, const std::string& name, const std::string& file);

} // namespace platform
