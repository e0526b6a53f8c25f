#pragma once
// A call from the interface into the game, written in scene data: "on this
// button's click, call operation X of behaviour Y on object Z".
//
//   { "object": "GameManager", "behaviour": "GameManager", "operation": "Pause" }
//   { "object": "Canvas/Pad", "behaviour": "SafeButton", "operation": "Press", "argument": 7 }
//
// `object` is a path like any scene reference (relative to the template's
// root inside a template); it may name an inactive object. `argument` is
// optional: a number or a text. The loader checks that the object carries
// the behaviour and the behaviour has the operation. An operation that
// returns a timed routine has it started on that behaviour.

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/Reflect.h"

#include <string>

namespace platform {

class Engine;

struct OperationBinding {
    std::string object;    ///< path of the target object
    std::string behaviour; ///< registered type name of the behaviour
    std::string operation; ///< operation name
    OperationArg argument; ///< fixed argument; empty: none (or the event's value)

    /// Resolved when the scene loaded; null once the object is gone.
    Ref<SceneObject> target;

    /// Calls the operation. `eventValue` is passed when the binding has no
    /// argument of its own (a slider's new value). Returns false, with an
    /// error logged, when the target or the operation is gone.
    bool Call(Engine& engine, const OperationArg& eventValue = {}) const;

    /// A binding made in code, already resolved.
    static OperationBinding To(SceneObject& target, std::string behaviour, std::string operation,
                               OperationArg argument = {});
};

template <> struct FieldCodec<OperationBinding> {
    static void Read(const nlohmann::json& v, OperationBinding& out, FieldReader& r);
    static nlohmann::json Write(const OperationBinding& b);
};

/// Calls every binding in order.
void CallBindings(Engine& engine, const std::vector<OperationBinding>& bindings,
                  const OperationArg& eventValue = {});

} // namespace platform
