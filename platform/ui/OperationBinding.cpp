/*
 * Turns scene data into calls of named operations on components. Reading checks the names against
 * the type registry at once and leaves the object to a deferred step, which fills in the target
 * that Call uses later. Call finds the component anew on every call, so a binding keeps a
 * reference to the object only. Bindings built in code with To skip the checks made on reading.
 */
#include "platform/ui/OperationBinding.h"

#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

namespace platform {

namespace {

// Matches the type name exactly; when an object carries several components of one type, the first
// in its list is used.
Component* FindBehaviour(SceneObject& o, const std::string& type) {
    for (const auto& c : o.components()) {
        if (c->type().name == type) {
            return c.get();
        }
    }
    return nullptr;
}

std::string Describe(const OperationBinding& b) {
    return "binding " + b.behaviour + "." + b.operation + " on \"" + b.object + "\"";
}

} // namespace

bool OperationBinding::Call(Engine& /*engine*/, const OperationArg& eventValue) const {
    // The target was resolved at load; a freed object resolves to null.
    SceneObject* o = target.get();
    // An object waiting to be destroyed still resolves, so it is tested separately and treated as
    // gone.
    if (!o || o->destroyRequested()) {
        Log::Error(Describe(*this) + ": the object is gone");
        return false;
    }
    Component* c = FindBehaviour(*o, behaviour);
    if (!c) {
        Log::Error(Describe(*this) + ": the object has no " + behaviour);
        return false;
    }
    // The binding's own argument wins over the event's: with argument 7, a slider moving to 0.5
    // still passes 7.
    const OperationArg& arg = std::holds_alternative<std::monostate>(argument) ? eventValue : argument;
    if (!CallOperation(*c, operation, arg)) {
        Log::Error(Describe(*this) + ": no such operation");
        return false;
    }
    return true;
}

// Nothing is checked here, so a wrong behaviour or operation name shows up only as a logged error
// when Call runs.
OperationBinding OperationBinding::To(SceneObject& target, std::string behaviour, std::string operation,
                                      OperationArg argument) {
    OperationBinding b;
    b.object = target.path();
    b.behaviour = std::move(behaviour);
    b.operation = std::move(operation);
    b.argument = std::move(argument);
    b.target = &target;
    return b;
}

// Results are ignored, so a failed binding does not stop those after it. A called operation must
// not add to or remove from this list, because that would invalidate the loop.
void CallBindings(Engine& engine, const std::vector<OperationBinding>& bindings,
                  const OperationArg& eventValue) {
    for (const OperationBinding& b : bindings) {
        b.Call(engine, eventValue);
    }
}

void FieldCodec<OperationBinding>::Read(const nlohmann::json& v, OperationBinding& out, FieldReader& r) {
    ExpectJson(v, nlohmann::json::value_t::object, "a binding {\"object\", \"behaviour\", \"operation\"}", r);
    // Unknown keys are refused so that a misspelt optional "argument" is reported instead of being
    // dropped.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        if (k != "object" && k != "behaviour" && k != "operation" && k != "argument") {
            r.Fail("unknown binding field \"" + k + "\" (object, behaviour, operation, argument)");
        }
    }
    for (const char* k : {"object", "behaviour", "operation"}) {
        if (!v.contains(k) || !v[k].is_string() || v[k].get<std::string>().empty()) {
            r.Fail(std::string("a binding needs \"") + k + "\" (a non-empty text)");
        }
    }
    out.object = v["object"].get<std::string>();
    out.behaviour = v["behaviour"].get<std::string>();
    out.operation = v["operation"].get<std::string>();
    out.argument = std::monostate{};
    out.target = nullptr;
    if (v.contains("argument")) {
        const auto& a = v["argument"];
        // Integers are tested first because is_number() accepts them too: 7 is stored as an int,
        // 7.5 as a float. A null counts as no argument.
        if (a.is_number_integer()) {
            out.argument = a.get<int>();
        } else if (a.is_number()) {
            out.argument = a.get<float>();
        } else if (a.is_string()) {
            out.argument = a.get<std::string>();
        } else if (!a.is_null()) {
            r.Fail("a binding's argument is a number or a text");
        }
    }
    const TypeInfo* type = TypeRegistry::Instance().Find(out.behaviour);
    // The code below dereferences the type and the operation, so it relies on Fail not returning.
    if (!type || !type->create) {
        r.Fail("unknown behaviour \"" + out.behaviour + "\"");
    }
    const OperationInfo* op = type->FindOperation(out.operation);
    if (!op) {
        r.Fail(out.behaviour + " has no operation \"" + out.operation + "\"");
    }
    // Only a surplus argument is an error; a missing one is allowed, since the event's value may
    // take its place.
    if (!op->takesArgument && !std::holds_alternative<std::monostate>(out.argument)) {
        r.Fail(out.behaviour + "." + out.operation + " takes no argument");
    }
    OperationBinding* slot = &out;
    // The callback keeps the address of `out`, so the binding must stay where it is in memory
    // until the callback has run. An empty text reports success.
    r.Defer(out.object, [slot](SceneObject& o) -> std::string {
        if (!FindBehaviour(o, slot->behaviour)) {
            return "the object has no " + slot->behaviour;
        }
        slot->target = &o;
        return "";
    });
}

// The target is saved as its path only, and "argument" is left out when there is none, so Read
// restores the same state.
nlohmann::json FieldCodec<OperationBinding>::Write(const OperationBinding& b) {
    nlohmann::json j{{"object", b.object}, {"behaviour", b.behaviour}, {"operation", b.operation}};
    if (auto* i = std::get_if<int>(&b.argument)) {
        j["argument"] = *i;
    } else if (auto* f = std::get_if<float>(&b.argument)) {
        j["argument"] = *f;
    } else if (auto* s = std::get_if<std::string>(&b.argument)) {
        j["argument"] = *s;
    }
    return j;
}

} // namespace platform
