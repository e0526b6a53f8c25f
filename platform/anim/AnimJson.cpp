/*
 * Typed readers over parsed JSON that return a usable C++ value or throw through Place::Fail with
 * the file and key path. Readers of required values take the value itself, which the caller
 * fetches with Member first, while the Or variants look the key up themselves. The caller passes
 * the Place that matches the value it hands in, because a wrong Place would not stop the read but
 * would make the error point elsewhere.
 */
#include "platform/anim/AnimJson.h"

#include <algorithm>

namespace platform::anim_json {

using nlohmann::json;

const json& RequireObject(const json& v, const Place& p) {
    if (!v.is_object()) {
        p.Fail("expected an object");
    }
    return v;
}

const json& RequireArray(const json& v, const Place& p) {
    if (!v.is_array()) {
        p.Fail("expected a list");
    }
    return v;
}

// Needs an object, since iterator keys exist only there; callers test the kind first.
void CheckKeys(const json& obj, std::initializer_list<std::string_view> allowed, const Place& p) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
            p.At(it.key()).Fail("unknown key");
        }
    }
}

const json& Member(const json& obj, std::string_view key, const Place& p) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        p.At(key).Fail("missing");
    }
    return *it;
}

float Number(const json& v, const Place& p) {
    if (!v.is_number()) {
        p.Fail("expected a number");
    }
    // Checked after the conversion: 1e39 is a finite double but no float.
    auto f = static_cast<float>(v.get<double>());
    if (!std::isfinite(f)) {
        p.Fail("expected a number that fits a float, found " + v.dump());
    }
    return f;
}

int Integer(const json& v, const Place& p) {
    // A literal such as 2.0 is stored as floating point, so it is refused although it has no
    // fraction.
    if (!v.is_number_integer()) {
        p.Fail("expected a whole number");
    }
    // Unsigned values are compared as unsigned: 18446744073709551615 read as int64 would become -1
    // and pass the range test.
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() > INT32_MAX
                               : v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX) {
        p.Fail("whole number out of range, found " + v.dump());
    }
    return v.get<int>();
}

std::string String(const json& v, const Place& p) {
    if (!v.is_string()) {
        p.Fail("expected a text");
    }
    return v.get<std::string>();
}

bool Bool(const json& v, const Place& p) {
    if (!v.is_boolean()) {
        p.Fail("expected true or false");
    }
    return v.get<bool>();
}

float NumberOr(const json& obj, std::string_view key, float fallback, const Place& p) {
    auto it = obj.find(key);
    // Absence alone gives the fallback; a key that is present with null goes to Number and fails.
    return it == obj.end() ? fallback : Number(*it, p.At(key));
}

bool BoolOr(const json& obj, std::string_view key, bool fallback, const Place& p) {
    auto it = obj.find(key);
    return it == obj.end() ? fallback : Bool(*it, p.At(key));
}

std::string StringOr(const json& obj, std::string_view key, std::string fallback, const Place& p) {
    auto it = obj.find(key);
    return it == obj.end() ? fallback : String(*it, p.At(key));
}

int Vector(const json& v, Vec4& out, const Place& p) {
    // Components that are not read stay 0, so [1, 2] gives (1, 2, 0, 0) and returns 2.
    out = Vec4(0.0f);
    if (v.is_number()) {
        out.x = Number(v, p);
        return 1;
    }
    if (!v.is_array() || v.empty() || v.size() > 4) {
        p.Fail("expected a number or a list of 1 to 4 numbers");
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        out[static_cast<int>(i)] = Number(v[i], p.At(i));
    }
    return static_cast<int>(v.size());
}

} // namespace platform::anim_json
