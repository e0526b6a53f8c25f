/*
 * Turns angles, axes and directions into quaternions and back, and supplies the vector,
 * interpolation and easing helpers that go with them. Euler and ToEuler rely on the same product
 * order, so a change to one has to be made in the other. Angle gives RotateTowards the size of the
 * turn, and Clamp01 bounds the interpolation factors. Nothing is stored between calls;
 * SmoothDamp's velocity belongs to the caller, who passes the same variable each frame.
 */
#include "platform/math/Math.h"

#include <algorithm>

namespace platform {

Quat AngleAxis(float degrees, Vec3 axisDir) {
    float len = glm::length(axisDir);
    if (len <= 1e-8f) {
        return Identity();
    }
    return glm::angleAxis(degrees * kDegToRad, axisDir / len);
}

Quat Euler(Vec3 d) {
    Quat qz = AngleAxis(d.z, axis::forward);
    Quat qx = AngleAxis(d.x, axis::right);
    Quat qy = AngleAxis(d.y, axis::up);
    // The rightmost factor acts on a vector first, which gives the order z, x, y.
    return qy * qx * qz;
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) {
        a += 360.0f;
    }
    // Adding 360 to a tiny negative angle can round to exactly 360, so values this close to a full
    // turn become 0. An input of -30 gives 330.
    if (a >= 360.0f - 1e-4f) {
        a = 0.0f;
    }
    return a;
}

Vec3 ToEuler(Quat q) {
    // R = Ry * Rx * Rz. Row 1, column 2 of R is -sin(x).
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm matrices are column-major: m[col][row].
    float sx = -m[2][1];
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    sx = Clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y;
    float z;
    // Near x = ±90 degrees both atan2 calls below would get arguments close to zero, as each is
    // scaled by cos(x).
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put the whole turn into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return Vec3(Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg));
}

Quat Slerp(Quat a, Quat b, float t) { return glm::slerp(a, b, Clamp01(t)); }

Quat LookRotation(Vec3 forward, Vec3 upDir) {
    if (glm::dot(forward, forward) < 1e-12f) {
        return Identity();
    }
    Vec3 f = glm::normalize(forward);
    // Up cross forward gives right under these axes: y cross z is x.
    Vec3 r = glm::cross(upDir, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Looking straight along up: pick any right that is perpendicular.
        r = glm::cross(std::abs(f.y) < 0.9f ? axis::up : axis::forward, f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns: where x, y and z go
    return glm::normalize(glm::quat_cast(m));
}

float Angle(Quat a, Quat b) {
    // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
    // half the angle: for a 90 degree turn it is 0.707, acos gives 45, doubled to 90.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle <= 1e-6f) {
        return to;
    }
    // With 90 degrees to go and maxDegrees 30, the factor is 1/3.
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

static float ClampComponent(float c, float w, float minDegrees, float maxDegrees) {
    (void)w;
    // After the division by w, the component is the tangent of half the angle. A value of 1 means
    // 90 degrees; clamped to 60 it becomes tan(30), about 0.577.
    float angle = 2.0f * kRadToDeg * std::atan(c);
    angle = Clamp(angle, minDegrees, maxDegrees);
    return std::tan(0.5f * kDegToRad * angle);
}

Quat ClampRotationAroundXAxis(Quat q, float minDegrees, float maxDegrees) {
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1.0f;
    q.x = ClampComponent(q.x, q.w, minDegrees, maxDegrees);
    // The result has w = 1 and is generally not of unit length.
    return q;
}

Quat ClampRotationAroundYAxis(Quat q, float minDegrees, float maxDegrees) {
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1.0f;
    q.y = ClampComponent(q.y, q.w, minDegrees, maxDegrees);
    return q;
}

Vec3 NormalizedOrZero(Vec3 v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0);
}

Vec2 NormalizedOrZero(Vec2 v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec2(0);
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 normal) {
    float sq = glm::dot(normal, normal);
    if (sq < kEpsilon) {
        return v;
    }
    return v - normal * (glm::dot(v, normal) / sq);
}

// If lo exceeds hi, lo wins.
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}

float InverseLerp(float a, float b, float v) {
    if (a == b) {
        return 0.0f;
    }
    // Also works for a descending range: a = 10, b = 0, v = 7 gives 0.3.
    return Clamp01((v - a) / (b - a));
}

float DeltaAngle(float current, float target) {
    // From 350 to 10 the raw difference is -340, which becomes 20.
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d <= -180.0f) {
        d += 360.0f;
    }
    return d;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x), the decay over this step.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float result = target + (change + temp) * e;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        velocity = deltaTime > 0 ? (result - target) / deltaTime : 0.0f;
    }
    return result;
}

Mat4 Compose(Vec3 position, Quat rotation, Vec3 scale) {
    Mat4 m = glm::mat4_cast(rotation);
    // Scaling the rotation's columns applies scale first, along the object's own axes, then
    // rotation, then position.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.0f);
    return m;
}

} // namespace platform
