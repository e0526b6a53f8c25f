/*
 * Evaluates keyframed curves and converts them to and from JSON. A time is first folded into the
 * span of the keys by the wrap modes, then a binary search finds the segment around it, and the
 * two keys' values and tangents are blended as a cubic. The search needs keys_ in time order,
 * which SetKeys ensures by sorting whatever it is given. The JSON reader goes key by key, fills in
 * missing tangents from a smoothed copy of the list, and hands over the keys once they are
 * complete.
 */
#include "platform/graphics/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace platform {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    SetKeys(std::move(keys));
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Two keys at the same time would divide by zero, so they get slope 0. Otherwise the slope is
    // the rise over the run: (0, 1) to (2, 5) gives 2, and with both tangents at that slope the
    // cubic becomes a straight line.
    float slope = t1 == t0 ? 0.0f : (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float value) {
    return AnimationCurve({{0.0f, value, 0.0f, 0.0f}});
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // The sort has to be stable: of two keys at the same time, the first ends one segment and the
    // second starts the next, so swapping them would turn a step round.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys_ = std::move(keys);
}

void AnimationCurve::SmoothTangents() {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        float slope = 0.0f;
        // Only inner keys have a neighbour on both sides. For (0, 0), (1, 1), (3, 6) the middle
        // key gets 6 / 3 = 2.
        if (i > 0 && i + 1 < keys_.size()) {
            float dt = keys_[i + 1].time - keys_[i - 1].time;
            slope = dt > 0.0f ? (keys_[i + 1].value - keys_[i - 1].value) / dt : 0.0f;
        }
        keys_[i].inTangent = keys_[i].outTangent = slope;
    }
}

float AnimationCurve::WrapTime(float time) const {
    float start = startTime();
    float len = length();
    bool before = time < start;
    bool after = time > endTime();
    // A span of 0 cannot be looped, since fmod by 0 is not a number; Evaluate's end checks deal
    // with the unwrapped time.
    if ((!before && !after) || len <= 0.0f) {
        return time;
    }
    CurveWrap mode = before ? preWrap : postWrap;
    switch (mode) {
    case CurveWrap::Clamp:
        return before ? start : endTime();
    case CurveWrap::Loop: {
        // fmod keeps the sign of its first argument, so times before the start need one length
        // added. With keys over 0..2, 2.5 becomes 0.5, and -0.5 becomes 1.5.
        float u = std::fmod(time - start, len);
        if (u < 0.0f) {
            u += len;
        }
        return start + u;
    }
    case CurveWrap::PingPong: {
        // One period is there and back, twice the length. With keys over 0..2, time 3 gives u = 3,
        // which is past 2 and is mirrored to 4 - 3 = 1.
        float u = std::fmod(time - start, 2.0f * len);
        if (u < 0.0f) {
            u += 2.0f * len;
        }
        return start + (u <= len ? u : 2.0f * len - u);
    }
    }
    return time;
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) {
        return 0.0f;
    }
    if (keys_.size() == 1) {
        return keys_.front().value;
    }
    float t = WrapTime(time);
    // This check and the next leave a finite t strictly between the first and the last key, so the
    // search below has a key on both sides of it.
    if (t <= keys_.front().time) {
        return keys_.front().value;
    }
    if (t >= keys_.back().time) {
        return keys_.back().value;
    }
    // The segment whose end key is the first key after t.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                 [](float x, const Keyframe& k) { return x < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float dt = b.time - a.time;
    if (dt <= 0.0f) {
        return b.value;
    }
    // The tangents are slopes per unit of time while s runs 0..1, hence the factor dt on them
    // below. For EaseInOut from (0, 0) to (1, 1), s = 0.25 gives h01 = 0.15625, which is the
    // result, as the other terms are 0.
    float s = (t - a.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

namespace {

/// Reads one key; returns whether it carried its own tangents.
bool ReadKey(const nlohmann::json& v, Keyframe& k, FieldReader& r) {
    if (v.is_array()) {
        if (v.size() < 2 || v.size() > 4) {
            r.Fail("a key is [time, value], [time, value, tangent] or [time, value, inTangent, outTangent]");
        }
        std::array<float, 4> n{};
        for (std::size_t i = 0; i < v.size(); ++i) {
            n[i] = ReadNumber(v[i], r);
        }
        k.time = n[0];
        k.value = n[1];
        k.inTangent = n[2];
        // With three numbers the one tangent serves both sides, so the curve has no kink at the
        // key.
        k.outTangent = v.size() == 4 ? n[3] : n[2];
        return v.size() > 2;
    }
    ExpectJson(v, nlohmann::json::value_t::object, "a key ([time, value] or an object)", r);
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        if (key != "time" && key != "value" && key != "inTangent" && key != "outTangent") {
            r.Fail("unknown key field \"" + key + "\" (time, value, inTangent, outTangent)");
        }
    }
    if (!v.contains("time") || !v.contains("value")) {
        r.Fail("a key needs \"time\" and \"value\"");
    }
    k.time = ReadNumber(v["time"], r);
    k.value = ReadNumber(v["value"], r);
    bool hasIn = v.contains("inTangent");
    bool hasOut = v.contains("outTangent");
    if (hasIn) {
        k.inTangent = ReadNumber(v["inTangent"], r);
    }
    if (hasOut) {
        k.outTangent = ReadNumber(v["outTangent"], r);
    }
    // A single given side is copied to the other: "outTangent" 2 alone also sets the in-tangent to
    // 2.
    if (hasIn != hasOut) {
        (hasIn ? k.outTangent : k.inTangent) = hasIn ? k.inTangent : k.outTangent;
    }
    return hasIn || hasOut;
}

void ReadKeys(const nlohmann::json& v, AnimationCurve& out, FieldReader& r) {
    ExpectJson(v, nlohmann::json::value_t::array, "a list of keys", r);
    std::vector<Keyframe> keys(v.size());
    std::vector<bool> ownTangents(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        r.PushName("[" + std::to_string(i) + "]");
        ownTangents[i] = ReadKey(v[i], keys[i], r);
        // Equal times pass, which is how a curve is given a sudden step.
        if (i > 0 && keys[i].time < keys[i - 1].time) {
            r.Fail("keys must be in time order");
        }
        r.PopName();
    }
    // Smooth slopes for the keys that gave none.
    AnimationCurve smooth(keys);
    smooth.SmoothTangents();
    // smooth holds a sorted copy, yet index i means the same key in both lists: the order was
    // checked above and the sort is stable.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!ownTangents[i]) {
            keys[i].inTangent = smooth.keys()[i].inTangent;
            keys[i].outTangent = smooth.keys()[i].outTangent;
        }
    }
    out.SetKeys(std::move(keys));
}

} // namespace

void FieldCodec<AnimationCurve>::Read(const nlohmann::json& v, AnimationCurve& out, FieldReader& r) {
    // Starting afresh drops old keys and wrap modes, so fields left out of the data mean Clamp and
    // not what out held before.
    out = AnimationCurve();
    if (v.is_array()) {
        ReadKeys(v, out, r);
        return;
    }
    ExpectJson(v, nlohmann::json::value_t::object, "a curve (a list of keys or {\"keys\": [...]})", r);
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.key() != "keys" && it.key() != "preWrap" && it.key() != "postWrap") {
            r.Fail("unknown curve field \"" + it.key() + "\" (keys, preWrap, postWrap)");
        }
    }
    if (!v.contains("keys")) {
        r.Fail("a curve needs \"keys\"");
    }
    r.PushName(".keys");
    ReadKeys(v["keys"], out, r);
    r.PopName();
    if (v.contains("preWrap")) {
        r.PushName(".preWrap");
        FieldCodec<CurveWrap>::Read(v["preWrap"], out.preWrap, r);
        r.PopName();
    }
    if (v.contains("postWrap")) {
        r.PushName(".postWrap");
        FieldCodec<CurveWrap>::Read(v["postWrap"], out.postWrap, r);
        r.PopName();
    }
}

nlohmann::json FieldCodec<AnimationCurve>::Write(const AnimationCurve& c) {
    // Made an array explicitly so that an empty curve is written as [] and not null, which Read
    // would reject. Keys carry both tangents, so reading them back does not smooth them again.
    nlohmann::json keys = nlohmann::json::array();
    for (const Keyframe& k : c.keys()) {
        keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
    }
    return {{"keys", keys},
            {"preWrap", FieldCodec<CurveWrap>::Write(c.preWrap)},
            {"postWrap", FieldCodec<CurveWrap>::Write(c.postWrap)}};
}

} // namespace platform
