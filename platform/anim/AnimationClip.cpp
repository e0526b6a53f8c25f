/*
 * Turns clip JSON into an AnimationClip and samples its keyframed tracks. ParseClip reads the
 * length before the rest, because key and event times are checked against it, then builds curves,
 * root motion and events from their sections. The first violation throws, so a caller gets a
 * complete clip or none. Sampling relies on what parsing enforces, above all that the keys of a
 * track ascend in time.
 */
#include "platform/anim/AnimationClip.h"

#include "platform/anim/AnimJson.h"

#include <algorithm>

namespace platform {

using nlohmann::json;
using namespace anim_json;

Vec4 KeyTrack::Sample(float time) const {
    if (keys.empty()) {
        return Vec4(0.0f);
    }
    if (time <= keys.front().time) {
        return keys.front().value;
    }
    if (time >= keys.back().time) {
        return keys.back().value;
    }
    // The first key after `time`; keys are few, a binary search keeps long
    // curves cheap as well.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const ClipKey& k) { return t < k.time; });
    // The early returns leave time strictly between the first and last key, so next is neither
    // begin nor end and both neighbours exist.
    const ClipKey& b = *next;
    const ClipKey& a = *(next - 1);
    // Two keys at one time make a jump. With keys at 0, 1, 1 and 2, time 1 finds the key at 2 as b
    // and the second key at 1 as a, so the later value holds from there. The time comparison also
    // keeps the division below from dividing by zero.
    if (interpolation == KeyInterpolation::Step || b.time <= a.time) {
        return a.value;
    }
    // With keys at 1 and 3, time 1.5 gives u = 0.25. Smooth turns that into 0.0625 * 2.5 =
    // 0.15625, a slow start that mirrors the slow end.
    float u = (time - a.time) / (b.time - a.time);
    if (interpolation == KeyInterpolation::Smooth) {
        u = u * u * (3.0f - 2.0f * u);
    }
    return a.value + (b.value - a.value) * u;
}

Vec3 AnimationClip::RootPosition(float time) const {
    return rootPosition.empty() ? Vec3(0.0f) : Vec3(rootPosition.Sample(time));
}

float AnimationClip::RootYaw(float time) const {
    // Yaw is a track of single numbers, which Vector stores in x.
    return rootYaw.empty() ? 0.0f : rootYaw.Sample(time).x;
}

namespace {

KeyInterpolation ParseInterpolation(const json& obj, const Place& p) {
    // A missing key means linear, but an unknown spelling fails instead of falling back. Fail does
    // not return, so the function needs no value after it.
    std::string s = StringOr(obj, "interpolation", "linear", p);
    if (s == "linear") {
        return KeyInterpolation::Linear;
    }
    if (s == "step") {
        return KeyInterpolation::Step;
    }
    if (s == "smooth") {
        return KeyInterpolation::Smooth;
    }
    p.At("interpolation").Fail("expected \"linear\", \"step\" or \"smooth\", found \"" + s + "\"");
}

/// A key is {"time": t, "value": v} or the pair [t, v]. `size` 0 takes the
/// size of the first key; booleans are read as 0 and 1 when `bools`.
ClipKey ParseKey(const json& k, int& size, bool bools, float length, const Place& p) {
    // Both point into k and are set by either form, so the checks below are written once.
    const json* t = nullptr;
    const json* v = nullptr;
    if (k.is_array() && k.size() == 2) {
        t = &k[0];
        v = &k[1];
    } else if (k.is_object()) {
        CheckKeys(k, {"time", "value"}, p);
        t = &Member(k, "time", p);
        v = &Member(k, "value", p);
    } else {
        p.Fail("expected a key {\"time\": t, \"value\": v} or a pair [t, v]");
    }
    ClipKey key;
    // The pair form reports under the same names as the object form: a bad first element of the
    // third key reads as keys[2].time.
    key.time = Number(*t, p.At("time"));
    // The small tolerance admits a key meant for the clip's end that rounding puts just above it.
    // With length 2, a time of 2.000005 passes and 2.001 fails.
    if (key.time < 0.0f || key.time > length + 1e-5f) {
        p.At("time").Fail("outside the clip (0 to " + std::to_string(length) + " s)");
    }
    Place vp = p.At("value");
    int n = 0;
    if (bools) {
        key.value.x = Bool(*v, vp) ? 1.0f : 0.0f;
        n = 1;
    } else {
        n = Vector(*v, key.value, vp);
    }
    // size is a reference to the track's own size, so it carries over from key to key. A field
    // curve starts at 0; if its first key has three numbers, size becomes 3 and a later key with
    // two fails.
    if (size == 0) {
        size = n;
    } else if (n != size) {
        vp.Fail("expected " + std::to_string(size) + " numbers, found " + std::to_string(n));
    }
    return key;
}

// Leaves the interpolation at its default, linear; callers set it afterwards because the setting
// sits beside the key list in the JSON, not inside it.
KeyTrack ParseKeys(const json& keys, int size, bool bools, float length, const Place& p) {
    RequireArray(keys, p);
    if (keys.empty()) {
        p.Fail("a curve needs at least one key");
    }
    KeyTrack c;
    c.size = size;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        c.keys.push_back(ParseKey(keys[i], c.size, bools, length, p.At(i)));
        // Equal times are allowed, as they express a jump. A step back in time is refused because
        // the binary search in Sample needs sorted keys.
        if (i > 0 && c.keys[i].time < c.keys[i - 1].time) {
            p.At(i).At("time").Fail("keys must be in ascending time");
        }
    }
    return c;
}

ClipCurve ParseCurve(const json& c, float length, const Place& p) {
    RequireObject(c, p);
    CheckKeys(c, {"path", "property", "component", "field", "interpolation", "keys"}, p);
    ClipCurve out;
    out.path = StringOr(c, "path", "", p);
    std::string prop = String(Member(c, "property", p), p.At("property"));
    // Three numbers suit position, rotation and scale; the branches for active and field change
    // it.
    int size = 3;
    bool bools = false;
    if (prop == "position") {
        out.target = CurveTarget::Position;
    } else if (prop == "rotation") {
        out.target = CurveTarget::Rotation;
    } else if (prop == "scale") {
        out.target = CurveTarget::Scale;
    } else if (prop == "active") {
        out.target = CurveTarget::Active;
        size = 1;
        bools = true;
    } else if (prop == "field") {
        out.target = CurveTarget::Field;
        out.component = String(Member(c, "component", p), p.At("component"));
        out.field = String(Member(c, "field", p), p.At("field"));
        size = 0; // taken from the first key
    } else {
        p.At("property")
            .Fail("expected \"position\", \"rotation\", \"scale\", \"active\" or \"field\", found \"" + prop +
                  "\"");
    }
    // On other curves these two names would have no effect, so a curve that gives them is refused
    // rather than silently driving the transform.
    if (out.target != CurveTarget::Field && (c.contains("component") || c.contains("field"))) {
        p.Fail("\"component\" and \"field\" belong to \"field\" curves only");
    }
    out.curve = ParseKeys(Member(c, "keys", p), size, bools, length, p.At("keys"));
    // A flag has no value between off and on, so active curves are forced to steps and the
    // interpolation key is not read for them.
    out.curve.interpolation = bools ? KeyInterpolation::Step : ParseInterpolation(c, p);
    return out;
}

AnimationEvent ParseEvent(const json& e, float length, const Place& p) {
    RequireObject(e, p);
    CheckKeys(e, {"time", "operation", "int", "float", "string"}, p);
    AnimationEvent ev;
    ev.time = Number(Member(e, "time", p), p.At("time"));
    if (ev.time < 0.0f || ev.time > length + 1e-5f) {
        p.At("time").Fail("outside the clip (0 to " + std::to_string(length) + " s)");
    }
    ev.operation = String(Member(e, "operation", p), p.At("operation"));
    if (ev.operation.empty()) {
        p.At("operation").Fail("empty operation name");
    }
    // Counts the argument keys that are present. With none, the argument keeps its default; with
    // two, the later one overwrites the earlier, but the count then fails the event before it is
    // returned.
    int args = 0;
    if (auto it = e.find("int"); it != e.end()) {
        ev.argument = Integer(*it, p.At("int"));
        ++args;
    }
    if (auto it = e.find("float"); it != e.end()) {
        ev.argument = Number(*it, p.At("float"));
        ++args;
    }
    if (auto it = e.find("string"); it != e.end()) {
        ev.argument = String(*it, p.At("string"));
        ++args;
    }
    if (args > 1) {
        p.Fail("an event takes at most one of \"int\", \"float\" and \"string\"");
    }
    return ev;
}

} // namespace

AnimationClip ParseClip(const json& data, const std::string& name, const std::string& file) {
    Place p(file);
    RequireObject(data, p);
    CheckKeys(data, {"length", "loop", "curves", "rootMotion", "events"}, p);
    AnimationClip clip;
    clip.name = name;
    clip.length = Number(Member(data, "length", p), p.At("length"));
    if (clip.length <= 0.0f) {
        p.At("length").Fail("must be above 0");
    }
    clip.loop = BoolOr(data, "loop", false, p);
    // The sections for curves, root motion and events are optional; a missing one leaves its
    // vectors or tracks empty.
    if (auto it = data.find("curves"); it != data.end()) {
        RequireArray(*it, p.At("curves"));
        for (std::size_t i = 0; i < it->size(); ++i) {
            clip.curves.push_back(ParseCurve((*it)[i], clip.length, p.At("curves").At(i)));
        }
    }
    if (auto it = data.find("rootMotion"); it != data.end()) {
        Place rp = p.At("rootMotion");
        RequireObject(*it, rp);
        CheckKeys(*it, {"position", "yaw", "interpolation"}, rp);
        if (auto pos = it->find("position"); pos != it->end()) {
            clip.rootPosition = ParseKeys(*pos, 3, false, clip.length, rp.At("position"));
            // One interpolation setting serves both position and yaw, so it is read from the
            // rootMotion object for each track that exists.
            clip.rootPosition.interpolation = ParseInterpolation(*it, rp);
        }
        if (auto yaw = it->find("yaw"); yaw != it->end()) {
            clip.rootYaw = ParseKeys(*yaw, 1, false, clip.length, rp.At("yaw"));
            clip.rootYaw.interpolation = ParseInterpolation(*it, rp);
        }
    }
    if (auto it = data.find("events"); it != data.end()) {
        RequireArray(*it, p.At("events"));
        for (std::size_t i = 0; i < it->size(); ++i) {
            clip.events.push_back(ParseEvent((*it)[i], clip.length, p.At("events").At(i)));
        }
        // Events may be listed in any order, unlike keys. The sort is stable, so events that share
        // a time keep their order from the file and fire in that order.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return clip;
}

} // namespace platform
