#pragma once
// Keyframed smooth curves: the field-of-view kick's increase curve, the head
// bob's sway, light flicker. Between two keys the curve is a cubic Hermite
// segment through both values with the first key's out-tangent and the
// second key's in-tangent (slopes in value per unit of time), so a curve is
// smooth wherever a key's in- and out-tangents agree. Outside the keys the
// curve clamps, loops or ping-pongs, chosen separately for each end.
//
// Scene data (see docs/curve-format.md):
//   [[0, 0], [0.5, 1], [1, 0]]               keys as [time, value]; tangents smooth
//   [[0, 0, 2], [1, 1, 0, 0]]                [time, value, tangent] or [t, v, in, out]
//   {"time": 0, "value": 0, "inTangent": 0, "outTangent": 2}   a key as an object
//   {"keys": [...], "preWrap": "Loop", "postWrap": "PingPong"} a whole curve with its wrap modes
// A key without tangents gets the slope between its neighbours (an end key
// is flat), as a hand-drawn smooth curve would.

#include "platform/reflect/FieldCodec.h"

#include <array>
#include <string_view>
#include <vector>

namespace platform {

enum class CurveWrap { Clamp, Loop, PingPong };
template <> struct EnumNames<CurveWrap> {
    static constexpr std::array<std::string_view, 3> names{"Clamp", "Loop", "PingPong"};
};

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;  ///< slope arriving at the key (value per second)
    float outTangent = 0.0f; ///< slope leaving the key
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    /// Keys are sorted by time; keys at the same time keep their order.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    /// A straight line from (t0, v0) to (t1, v1), clamped beyond.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    /// An S-curve from (t0, v0) to (t1, v1), flat at both ends.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float value);

    /// The curve's value at `time`. An empty curve is 0; one key is constant.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    /// Replaces the keys (sorted by time).
    void SetKeys(std::vector<Keyframe> keys);
    /// Gives every key the slope between its neighbours (end keys flat).
    void SmoothTangents();

    bool empty() const { return keys_.empty(); }
    /// Time of the first and the last key (0 for an empty curve).
    float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }
    float length() const { return endTime() - startTime(); }

    CurveWrap preWrap = CurveWrap::Clamp;  ///< before the first key
    CurveWrap postWrap = CurveWrap::Clamp; ///< after the last key

private:
    /// `time` brought into the keys' span by the wrap modes.
    float WrapTime(float time) const;
    std::vector<Keyframe> keys_;
};

template <> struct FieldCodec<AnimationCurve> {
    static void Read(const nlohmann::json& v, AnimationCurve& out, FieldReader& r);
    static nlohmann::json Write(const AnimationCurve& c);
};

} // namespace platform
