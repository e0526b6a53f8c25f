#pragma once
// How field values are read from scene data and written back (for reports
// and debugging). Other parts of the engine add codecs of their own
// (sound clips, animator controllers, curves) by specialising FieldCodec.

#include "platform/math/Math.h"
#include "platform/reflect/ContentError.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Layers.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class Engine;
class SceneObject;
class Transform;
class Component;

/// What a codec may use while reading a field: the engine's content, error
/// reports that name the place, and references resolved once every object
/// of the file exists.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual Engine& engine() = 0;
    /// Throws a ContentError naming the file, object and field being read.
    [[noreturn]] virtual void Fail(const std::string& message) = 0;
    /// Resolves `path` to an object of the file being loaded (or of the
    /// running scene) after all objects exist, then calls `apply` with it.
    /// An empty path or null leaves the field null. A path that names no
    /// object is an error, and so is a non-empty message returned by `apply`.
    virtual void Defer(std::string path, std::function<std::string(SceneObject&)> apply) = 0;
    /// Pushes and pops a part of the field's name for nested values
    /// ("m_MouseLook.XSensitivity", "waypoints[2]").
    virtual void PushName(const std::string& part) = 0;
    virtual void PopName() = 0;
};

/// Requires a value of a JSON type or fails with a message naming it.
void ExpectJson(const nlohmann::json& v, nlohmann::json::value_t type, const char* what, FieldReader& r);
float ReadNumber(const nlohmann::json& v, FieldReader& r);

/// The first component of `o` that `matches`.
Component* FindComponentIf(SceneObject& o, bool (*matches)(Component*));
/// A component reference written as its object's path (null when none).
nlohmann::json WriteComponentRef(const Component* c);

template <class T, class Enable = void> struct FieldCodec;

template <> struct FieldCodec<bool> {
    static void Read(const nlohmann::json& v, bool& out, FieldReader& r);
    static nlohmann::json Write(bool v) { return v; }
};
template <> struct FieldCodec<int> {
    static void Read(const nlohmann::json& v, int& out, FieldReader& r);
    static nlohmann::json Write(int v) { return v; }
};
template <> struct FieldCodec<float> {
    static void Read(const nlohmann::json& v, float& out, FieldReader& r) { out = ReadNumber(v, r); }
    static nlohmann::json Write(float v) { return v; }
};
template <> struct FieldCodec<std::string> {
    static void Read(const nlohmann::json& v, std::string& out, FieldReader& r);
    static nlohmann::json Write(const std::string& v) { return v; }
};
template <> struct FieldCodec<Vec2> {
    static void Read(const nlohmann::json& v, Vec2& out, FieldReader& r);
    static nlohmann::json Write(Vec2 v) { return {v.x, v.y}; }
};
template <> struct FieldCodec<Vec3> {
    static void Read(const nlohmann::json& v, Vec3& out, FieldReader& r);
    static nlohmann::json Write(Vec3 v) { return {v.x, v.y, v.z}; }
};
/// Colours and other 4-vectors: [r, g, b] or [r, g, b, a].
template <> struct FieldCodec<Vec4> {
    static void Read(const nlohmann::json& v, Vec4& out, FieldReader& r);
    static nlohmann::json Write(Vec4 v) { return {v.x, v.y, v.z, v.w}; }
};
/// Rotations are written as Euler angles in degrees.
template <> struct FieldCodec<Quat> {
    static void Read(const nlohmann::json& v, Quat& out, FieldReader& r);
    static nlohmann::json Write(Quat q);
};
/// A layer mask: a list of layer names, or an integer bit set.
template <> struct FieldCodec<LayerMask> {
    static void Read(const nlohmann::json& v, LayerMask& out, FieldReader& r);
    static nlohmann::json Write(LayerMask m) { return m.bits; }
};

/// Enums read from their names or their numbers; EnumNames<E> is specialised
/// with a `static constexpr std::array<std::string_view, N> names` for every
/// enum a file can set, so that a number outside the enum is an error instead
/// of a value no switch expects.
template <class E> struct EnumNames;
template <class E, class = void> struct HasEnumNames : std::false_type {};
template <class E> struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::names)>> : std::true_type {};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static_assert(HasEnumNames<E>::value, "an enum field needs EnumNames<E>, so that files are range-checked");
    static void Read(const nlohmann::json& v, E& out, FieldReader& r) {
        const auto& names = EnumNames<E>::names;
        if (v.is_string()) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] == v.get<std::string>()) {
                    out = static_cast<E>(i);
                    return;
                }
            }
            r.Fail("unknown value \"" + v.get<std::string>() + "\"");
        }
        int i = 0;
        FieldCodec<int>::Read(v, i, r);
        if (i < 0 || static_cast<std::size_t>(i) >= names.size()) {
            r.Fail("value " + std::to_string(i) + " is outside 0 to " + std::to_string(names.size() - 1));
        }
        out = static_cast<E>(i);
    }
    static nlohmann::json Write(E e) {
        auto i = static_cast<std::size_t>(e);
        if (i < EnumNames<E>::names.size()) {
            return std::string(EnumNames<E>::names[i]);
        }
        return static_cast<int>(e);
    }
};

/// References to scene objects, by path ("PlayerRoot/Player/FPSController").
template <> struct FieldCodec<SceneObject*> {
    static void Read(const nlohmann::json& v, SceneObject*& out, FieldReader& r);
    static nlohmann::json Write(const SceneObject* o);
};
template <> struct FieldCodec<Transform*> {
    static void Read(const nlohmann::json& v, Transform*& out, FieldReader& r);
    static nlohmann::json Write(const Transform* t);
};
/// References to components: the path of the object; its first component
/// of the field's type is taken (an object without one is an error).
template <class C> struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void Read(const nlohmann::json& v, C*& out, FieldReader& r) {
        out = nullptr;
        if (v.is_null()) {
            return;
        }
        ExpectJson(v, nlohmann::json::value_t::string, "an object path", r);
        C** slot = &out;
        r.Defer(v.get<std::string>(), [slot](SceneObject& o) -> std::string {
            Component* c = FindComponentIf(o, [](Component* x) { return dynamic_cast<C*>(x) != nullptr; });
            *slot = dynamic_cast<C*>(c);
            return *slot ? "" : "the object has no component of the field's type";
        });
    }
    static nlohmann::json Write(const C* c) { return WriteComponentRef(c); }
};

/// Checked references read as plain ones are: the object's path; for a
/// component, its first component of the field's type.
Transform* TransformOf(SceneObject& o);
template <class T> struct FieldCodec<Ref<T>> {
    static void Read(const nlohmann::json& v, Ref<T>& out, FieldReader& r) {
        out = nullptr;
        if (v.is_null()) {
            return;
        }
        ExpectJson(v, nlohmann::json::value_t::string, "an object path", r);
        Ref<T>* slot = &out;
        r.Defer(v.get<std::string>(), [slot](SceneObject& o) -> std::string {
            if constexpr (std::is_same_v<T, SceneObject>) {
                *slot = &o;
            } else if constexpr (std::is_same_v<T, Transform>) {
                *slot = TransformOf(o);
            } else {
                Component* c = FindComponentIf(o, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
                *slot = dynamic_cast<T*>(c);
                if (!*slot) {
                    return "the object has no component of the field's type";
                }
            }
            return "";
        });
    }
    static nlohmann::json Write(const Ref<T>& ref) { return FieldCodec<T*>::Write(ref.get()); }
};

/// Lists: JSON arrays.
template <class T> struct FieldCodec<std::vector<T>> {
    static void Read(const nlohmann::json& v, std::vector<T>& out, FieldReader& r) {
        ExpectJson(v, nlohmann::json::value_t::array, "a list", r);
        out.clear();
        out.resize(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            r.PushName("[" + std::to_string(i) + "]");
            FieldCodec<T>::Read(v[i], out[i], r);
            r.PopName();
        }
    }
    static nlohmann::json Write(const std::vector<T>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const T& e : v) {
            a.push_back(FieldCodec<T>::Write(e));
        }
        return a;
    }
};
/// Fixed arrays: JSON arrays of exactly N values.
template <class T, std::size_t N> struct FieldCodec<std::array<T, N>> {
    static void Read(const nlohmann::json& v, std::array<T, N>& out, FieldReader& r) {
        ExpectJson(v, nlohmann::json::value_t::array, "an array", r);
        if (v.size() != N) {
            r.Fail("expected " + std::to_string(N) + " values, found " + std::to_string(v.size()));
        }
        for (std::size_t i = 0; i < N; ++i) {
            r.PushName("[" + std::to_string(i) + "]");
            FieldCodec<T>::Read(v[i], out[i], r);
            r.PopName();
        }
    }
    static nlohmann::json Write(const std::array<T, N>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const T& e : v) {
            a.push_back(FieldCodec<T>::Write(e));
        }
        return a;
    }
};

/// Plain settings structs with a static Reflect: nested JSON objects.
void ReadStructFields(const std::type_info& type, void* self, const nlohmann::json& v, FieldReader& r);
nlohmann::json WriteStructFields(const std::type_info& type, const void* self);

template <class T, class = void> struct HasReflect : std::false_type {};
template <class T> struct HasReflect<T, std::void_t<decltype(&T::Reflect)>> : std::true_type {};

template <class S>
struct FieldCodec<S, std::enable_if_t<std::is_class_v<S> && !std::is_base_of_v<Component, S> && HasReflect<S>::value>> {
    static void Read(const nlohmann::json& v, S& out, FieldReader& r) { ReadStructFields(typeid(S), &out, v, r); }
    static nlohmann::json Write(const S& s) { return WriteStructFields(typeid(S), &s); }
};

} // namespace platform
