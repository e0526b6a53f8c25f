#pragma once
// Vectors, quaternions and the game's rotation conventions.
//
// Conventions: y is up, z is forward, x is right. Euler angles (x, y, z) are
// in degrees and applied about z first, then x, then y. A positive angle about
// y turns right seen from above; a positive angle about x tilts the forward
// direction downward. Quaternions rotate vectors with the usual product, which
// gives exactly these turns for these axes.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cmath>
#include <limits>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// RGBA colour, each channel 0..1.
using Color = glm::vec4;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;
/// The smallest positive normal float: squared lengths below it count as zero.
constexpr float kEpsilon = std::numeric_limits<float>::min();

namespace axis {
constexpr Vec3 right{1, 0, 0};
constexpr Vec3 up{0, 1, 0};
constexpr Vec3 forward{0, 0, 1};
} // namespace axis

inline Quat Identity() { return Quat(1, 0, 0, 0); }

/// Rotation by `degrees` about `axisDir` (need not be normalised).
Quat AngleAxis(float degrees, Vec3 axisDir);

/// Euler angles in degrees to a rotation: about z, then x, then y.
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }

/// A rotation back to Euler angles in degrees, each in [0, 360).
Vec3 ToEuler(Quat q);

/// Spherical interpolation; t is clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);

/// The rotation whose forward (z) looks along `forward` with its up as close
/// to `upDir` as possible. A zero forward gives the identity.
Quat LookRotation(Vec3 forward, Vec3 upDir = axis::up);

/// Angle in degrees between two rotations.
float Angle(Quat a, Quat b);

/// Rotates `from` towards `to` by at most `maxDegrees`.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

/// The mouse look's clamp of a pitch rotation: the quaternion is scaled so
/// that w is 1, the pitch angle read from its x component is clamped to
/// [minDegrees, maxDegrees] and turned back into the x component. Works on a
/// rotation about x; y and z are kept as they are (after the division by w).
Quat ClampRotationAroundXAxis(Quat q, float minDegrees, float maxDegrees);
/// The same clamp for a rotation about y (the hanging player's limited yaw).
Quat ClampRotationAroundYAxis(Quat q, float minDegrees, float maxDegrees);

/// Normalised copy, or zero when the length is 1e-5 or less.
Vec3 NormalizedOrZero(Vec3 v);
Vec2 NormalizedOrZero(Vec2 v);

/// Removes from `v` its part along `normal` (normal need not be normalised;
/// a normal with a squared length below kEpsilon leaves `v` unchanged).
Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
float MoveTowards(float current, float target, float maxDelta);
float InverseLerp(float a, float b, float v);
/// Signed shortest difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
/// Eases `current` towards `target` like a critically damped spring.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

/// Position and rotation composed with scale, as a 4x4 matrix.
Mat4 Compose(Vec3 position, Quat rotation, Vec3 scale);

} // namespace platform
