#pragma once
// Reflection of the behaviours: every component type registers, under their
// exact names, the fields a scene file may set and the operations that
// delayed calls, animation events and interface bindings call by name.
//
//     class Door : public platform::Behaviour {
//     public:
//         float OpenAngle = 90.0f;
//         void Open();
//         platform::Routine Swing();
//         static void Reflect(platform::TypeBuilder<Door>& t) {
//             t.Field("OpenAngle", &Door::OpenAngle);
//             t.Operation("Open", &Door::Open);
//             t.Operation("Swing", &Door::Swing);
//         }
//     };
//     UNHOOKED_REGISTER(Door);   // in Door.cpp
//
// Plain structs set from scene data (a behaviour's settings object) have a
// static Reflect of their own and are read as nested JSON objects.

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace platform {

/// The one argument an operation called by name may take.
using OperationArg = std::variant<std::monostate, int, float, std::string>;

struct FieldInfo {
    std::string name;
    std::function<void(void* self, const nlohmann::json& value, FieldReader& reader)> read;
    std::function<nlohmann::json(const void* self)> write;
    /// The field refers to scene objects or components (one or a list).
    bool reference = false;
};

namespace detail {
/// A plain pointer to a scene object, transform or component (or a list of
/// them): such a field would dangle once its target is destroyed.
template <class M> struct IsPlainSceneRef : std::false_type {};
template <class P> struct IsPlainSceneRef<P*> {
    static constexpr bool value = std::is_same_v<std::remove_cv_t<P>, SceneObject> ||
                                  std::is_same_v<std::remove_cv_t<P>, Transform> ||
                                  std::is_base_of_v<Component, P>;
};
template <class E> struct IsPlainSceneRef<std::vector<E>> : IsPlainSceneRef<E> {};
template <class E, std::size_t N> struct IsPlainSceneRef<std::array<E, N>> : IsPlainSceneRef<E> {};
/// Fields that refer to scene objects: checked references and lists of them.
template <class M> struct IsRefField : std::false_type {};
template <class T> struct IsRefField<Ref<T>> : std::true_type {};
template <class E> struct IsRefField<std::vector<E>> : IsRefField<E> {};
template <class E, std::size_t N> struct IsRefField<std::array<E, N>> : IsRefField<E> {};
} // namespace detail

struct OperationInfo {
    std::string name;
    /// Calls the operation; a routine it returns is handed back to start.
    std::function<Routine(Component& self, const OperationArg& arg)> call;
    bool takesArgument = false;
};

/// Which hooks a type overrides, so that the engine only lists what is used.
struct HookMask {
    bool frame = false;
    bool physicsStep = false;
    bool rootMotion = false; ///< takes over its object's root motion from the animator
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    /// Creation hooks at scene load run by ascending priority, then in file
    /// order. Lower runs first; the default is 0.
    int priority = 0;
    HookMask hooks;
    std::function<std::unique_ptr<Component>()> create; // null for plain structs
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* FindField(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
};

/// All registered types, by name and by C++ type.
class TypeRegistry {
public:
    static TypeRegistry& Instance();
    void Add(std::unique_ptr<TypeInfo> info);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T> const TypeInfo& Get() const {
        const TypeInfo* t = Find(std::type_index(typeid(T)));
        if (!t) {
            FailUnregistered(typeid(T).name());
        }
        return *t;
    }
    std::vector<const TypeInfo*> All() const;

private:
    [[noreturn]] static void FailUnregistered(const char* name);
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A scene-settable field.
    template <class M, class C> TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        static_assert(
            !detail::IsPlainSceneRef<M>::value,
            "a field that refers to a scene object or component is a platform::Ref: a plain pointer "
            "would dangle once its target is destroyed");
        info_.fields.push_back(FieldInfo{
            std::move(name),
            [member](void* self, const nlohmann::json& v, FieldReader& r) {
                FieldCodec<M>::Read(v, static_cast<T*>(self)->*member, r);
            },
            [member](const void* self) { return FieldCodec<M>::Write(static_cast<const T*>(self)->*member); },
            detail::IsRefField<M>::value});
        return *this;
    }

    /// A public operation, by its exact name.
    template <class R, class C, class... A> TypeBuilder& Operation(std::string name, R (C::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take at most one argument");
        OperationInfo op;
        op.name = std::move(name);
        op.takesArgument = sizeof...(A) == 1;
        op.call = [fn](Component& self, const OperationArg& arg) -> Routine {
            T& t = static_cast<T&>(self);
            if constexpr (sizeof...(A) == 0) {
                (void)arg;
                if constexpr (std::is_same_v<R, Routine>) {
                    return (t.*fn)();
                } else {
                    (t.*fn)();
                    return Routine();
                }
            } else {
                using Arg = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
                Arg a = ConvertArg<Arg>(arg);
                if constexpr (std::is_same_v<R, Routine>) {
                    return (t.*fn)(a);
                } else {
                    (t.*fn)(a);
                    return Routine();
                }
            }
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

    /// Creation-hook priority at scene load (lower first).
    TypeBuilder& Priority(int p) {
        info_.priority = p;
        return *this;
    }

private:
    template <class Arg> static Arg ConvertArg(const OperationArg& arg) {
        if constexpr (std::is_same_v<Arg, std::string>) {
            if (auto* s = std::get_if<std::string>(&arg)) {
                return *s;
            }
            return {};
        } else {
            if (auto* i = std::get_if<int>(&arg)) {
                return static_cast<Arg>(*i);
            }
            if (auto* f = std::get_if<float>(&arg)) {
                return static_cast<Arg>(*f);
            }
            return Arg{};
        }
    }
    TypeInfo& info_;
};

namespace detail {
template <class T> HookMask HooksOf() {
    HookMask m;
    if constexpr (std::is_base_of_v<Component, T>) {
        m.frame = !std::is_same_v<decltype(&T::onFrame), decltype(&Component::onFrame)>;
        m.physicsStep = !std::is_same_v<decltype(&T::onPhysicsStep), decltype(&Component::onPhysicsStep)>;
        m.rootMotion = !std::is_same_v<decltype(&T::onRootMotion), decltype(&Component::onRootMotion)>;
    }
    return m;
}
} // namespace detail

/// Registers a type at program start. Components must be default
/// constructible; plain structs only need a static Reflect.
template <class T> struct TypeRegistrar {
    explicit TypeRegistrar(const char* name) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->type = std::type_index(typeid(T));
        info->hooks = detail::HooksOf<T>();
        if constexpr (std::is_base_of_v<Component, T>) {
            info->create = [] { return std::unique_ptr<Component>(new T()); };
        }
        TypeBuilder<T> builder(*info);
        T::Reflect(builder);
        TypeRegistry::Instance().Add(std::move(info));
    }
};

/// Calls an operation by name on a component and starts the routine it
/// returns. Returns false when the type has no such operation.
bool CallOperation(Component& target, std::string_view op, const OperationArg& arg = {});

} // namespace platform

#define UNHOOKED_CONCAT2(a, b) a##b
#define UNHOOKED_CONCAT(a, b) UNHOOKED_CONCAT2(a, b)
/// Registers a component or settings struct under its class name.
#define UNHOOKED_REGISTER(Type)                                                                             \
    static const ::platform::TypeRegistrar<Type> UNHOOKED_CONCAT(unhookedRegistrar_, __COUNTER__)(#Type)
/// Registers it under another name (for names that are not C++ identifiers).
#define UNHOOKED_REGISTER_AS(Type, Name)                                                                    \
    static const ::platform::TypeRegistrar<Type> UNHOOKED_CONCAT(unhookedRegistrar_, __COUNTER__)(Name)
