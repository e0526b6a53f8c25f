/*
 * Converts JSON values to typed fields and back, checking shape and range on the way in. Problems
 * go to FieldReader::Fail, which does not return, so code after a check can rely on it. Object
 * references cannot be resolved while the file is still loading, so they start as null and a
 * callback passed to Defer fills them in later. Settings structs are looked up by type in the
 * TypeRegistry, and each member is handed to that field's own read or write function.
 */
#include "platform/reflect/FieldCodec.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <cmath>

namespace platform {

using nlohmann::json;

static const char* JsonTypeName(const json& v) { return v.type_name(); }

void ExpectJson(const json& v, json::value_t type, const char* what, FieldReader& r) {
    bool ok = v.type() == type;
    // JSON makes no promise about how a number is spelled, so a float accepts 3 as well as 3.0,
    // and an integer accepts both the signed and unsigned storage types. Other types must match
    // exactly.
    if (type == json::value_t::number_float) {
        ok = v.is_number();
    } else if (type == json::value_t::number_integer) {
        ok = v.is_number_integer();
    }
    if (!ok) {
        r.Fail(std::string("expected ") + what + ", found " + JsonTypeName(v));
    }
}

float ReadNumber(const json& v, FieldReader& r) {
    if (!v.is_number()) {
        r.Fail(std::string("expected a number, found ") + JsonTypeName(v));
    }
    // Checked after the conversion: 1e39 is a finite double but no float.
    auto f = static_cast<float>(v.get<double>());
    if (!std::isfinite(f)) {
        r.Fail("expected a number that fits a float, found " + v.dump());
    }
    return f;
}

// The test is a plain function pointer, so the header's templates can pass a captureless lambda
// with a dynamic_cast while SceneObject is only forward-declared there. Returns null when nothing
// matches.
Component* FindComponentIf(SceneObject& o, bool (*matches)(Component*)) {
    for (const auto& c : o.components()) {
        if (matches(c.get())) {
            return c.get();
        }
    }
    return nullptr;
}

// Only the object's path is kept; reading it back picks the first component of the field's type on
// that object.
json WriteComponentRef(const Component* c) { return c ? json(c->object().path()) : json(nullptr); }

void FieldCodec<bool>::Read(const json& v, bool& out, FieldReader& r) {
    if (!v.is_boolean()) {
        r.Fail(std::string("expected true or false, found ") + JsonTypeName(v));
    }
    out = v.get<bool>();
}

void FieldCodec<int>::Read(const json& v, int& out, FieldReader& r) {
    if (v.is_number_integer()) {
        // Unsigned first: 2^64-1 read as a signed number would be -1.
        bool tooBig = v.is_number_unsigned() && v.get<std::uint64_t>() > INT32_MAX;
        // The 0 is a placeholder that is never stored, because tooBig fails on the next line.
        long long i = tooBig ? 0 : v.get<long long>();
        if (tooBig || i < INT32_MIN || i > INT32_MAX) {
            r.Fail("integer out of range");
        }
        out = static_cast<int>(i);
        return;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Whole numbers in float form are accepted, so 3.0 and 1e3 give 3 and 1000, while 2.5
        // falls through to the error. The bound keeps the cast within int.
        if (std::floor(d) == d && std::abs(d) < 2147483647.0) {
            out = static_cast<int>(d);
            return;
        }
    }
    r.Fail(std::string("expected an integer, found ") + JsonTypeName(v));
}

void FieldCodec<std::string>::Read(const json& v, std::string& out, FieldReader& r) {
    if (!v.is_string()) {
        r.Fail(std::string("expected a string, found ") + JsonTypeName(v));
    }
    out = v.get<std::string>();
}

// `out` points at the first component and the rest are written by index, so x, y, z and w must lie
// next to each other. Components beyond a shorter array keep their earlier values.
template <int N> static void ReadVec(const json& v, float* out, FieldReader& r, int minCount) {
    if (!v.is_array() || static_cast<int>(v.size()) < minCount || static_cast<int>(v.size()) > N) {
        r.Fail("expected an array of " + std::to_string(minCount == N ? N : minCount) +
               (minCount == N ? "" : " to " + std::to_string(N)) + " numbers");
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        out[i] = ReadNumber(v[i], r);
    }
}

void FieldCodec<Vec2>::Read(const json& v, Vec2& out, FieldReader& r) { ReadVec<2>(v, &out.x, r, 2); }
void FieldCodec<Vec3>::Read(const json& v, Vec3& out, FieldReader& r) { ReadVec<3>(v, &out.x, r, 3); }

void FieldCodec<Vec4>::Read(const json& v, Vec4& out, FieldReader& r) {
    // Set before reading, because a three-number array leaves w untouched: [1, 0, 0] becomes (1,
    // 0, 0, 1).
    out.w = 1.0f;
    ReadVec<4>(v, &out.x, r, 3);
}

void FieldCodec<Quat>::Read(const json& v, Quat& out, FieldReader& r) {
    // Read into a local first, so `out` changes only once all three angles are valid.
    Vec3 e(0.0f);
    ReadVec<3>(v, &e.x, r, 3);
    out = Euler(e);
}

json FieldCodec<Quat>::Write(Quat q) {
    // Several sets of angles describe the same rotation, so the numbers written may differ from
    // those read.
    Vec3 e = ToEuler(q);
    return {e.x, e.y, e.z};
}

void FieldCodec<LayerMask>::Read(const json& v, LayerMask& out, FieldReader& r) {
    if (v.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so this refuses -1 as well as
        // anything over 32 bits.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > UINT32_MAX) {
            r.Fail("a layer mask's bit set is a whole number from 0 to 4294967295, found " + v.dump());
        }
        out.bits = static_cast<std::uint32_t>(v.get<std::uint64_t>());
        return;
    }
    if (v.is_string() && v.get<std::string>() == "Everything") {
        out = LayerMask::All();
        return;
    }
    if (!v.is_array()) {
        r.Fail("expected a list of layer names, \"Everything\" or an integer");
    }
    // Starts empty because the names are OR-ed in: an empty list selects no layers and a repeated
    // name changes nothing.
    out = LayerMask::None();
    for (const json& n : v) {
        if (!n.is_string()) {
            r.Fail("expected a layer name");
        }
        auto layer = r.engine().tags().Layer(n.get<std::string>());
        if (!layer) {
            r.Fail("unknown layer \"" + n.get<std::string>() + "\"");
        }
        // The layer's number is its bit position, so layers 0 and 3 together give 1 + 8 = 9.
        out.bits |= 1u << *layer;
    }
}

void FieldCodec<SceneObject*>::Read(const json& v, SceneObject*& out, FieldReader& r) {
    out = nullptr;
    if (v.is_null()) {
        return;
    }
    ExpectJson(v, json::value_t::string, "an object path", r);
    // The callback keeps the field's address, so the field must not move before it runs. The list
    // codec resizes once before reading its elements, which keeps their addresses steady.
    SceneObject** slot = &out;
    r.Defer(v.get<std::string>(), [slot](SceneObject& o) -> std::string {
        *slot = &o;
        return "";
    });
}

json FieldCodec<SceneObject*>::Write(const SceneObject* o) { return o ? json(o->path()) : json(nullptr); }

// Lets the header's Ref codec reach the transform without the full SceneObject type.
Transform* TransformOf(SceneObject& o) { return &o.transform(); }

void FieldCodec<Transform*>::Read(const json& v, Transform*& out, FieldReader& r) {
    out = nullptr;
    if (v.is_null()) {
        return;
    }
    ExpectJson(v, json::value_t::string, "an object path", r);
    Transform** slot = &out;
    // No search that could fail is needed, unlike for other components, so the callback returns no
    // error.
    r.Defer(v.get<std::string>(), [slot](SceneObject& o) -> std::string {
        *slot = &o.transform();
        return "";
    });
}

json FieldCodec<Transform*>::Write(const Transform* t) { return t ? json(t->object().path()) : json(nullptr); }

void ReadStructFields(const std::type_info& type, void* self, const json& v, FieldReader& r) {
    const TypeInfo* info = TypeRegistry::Instance().Find(std::type_index(type));
    if (!info) {
        r.Fail("settings type not registered");
    }
    if (!v.is_object()) {
        r.Fail(std::string("expected an object of ") + info->name + " settings, found " + JsonTypeName(v));
    }
    // Only members present in the JSON are visited; other fields keep the values already in
    // `self`.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const FieldInfo* f = info->FindField(it.key());
        // Pushed before the check so that an unknown field's error also carries its name.
        r.PushName("." + it.key());
        if (!f) {
            r.Fail("unknown field of " + info->name);
        }
        f->read(self, it.value(), r);
        r.PopName();
    }
}

json WriteStructFields(const std::type_info& type, const void* self) {
    const TypeInfo* info = TypeRegistry::Instance().Find(std::type_index(type));
    json o = json::object();
    // There is no FieldReader to report to here, so an unregistered type is written as an empty
    // object.
    if (!info) {
        return o;
    }
    for (const FieldInfo& f : info->fields) {
        o[f.name] = f.write(self);
    }
    return o;
}

} // namespace platform
