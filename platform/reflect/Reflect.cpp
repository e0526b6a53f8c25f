/*
 * Keeps the registered types and finds them, their fields and their operations by linear search,
 * with a miss reported as null. CallOperation looks a name up in the target's type, runs it and
 * hands any valid routine back to the target to start.
 */
#include "platform/reflect/Reflect.h"

#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

#include <stdexcept>

namespace platform {

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields) {
        if (f.name == n) {
            return &f;
        }
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const OperationInfo& o : operations) {
        if (o.name == n) {
            return &o;
        }
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::Instance() {
    // Built on the first call, so registrars that run during static initialisation find it ready
    // whatever order their files start in.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    for (const auto& t : types_) {
        if (t->name == info->name) {
            throw std::logic_error("type \"" + info->name + "\" registered twice");
        }
    }
    // Growing the vector moves only the unique_ptrs, so pointers handed out by Find and All stay
    // valid.
    types_.push_back(std::move(info));
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (const auto& t : types_) {
        if (t->name == name) {
            return t.get();
        }
    }
    return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    for (const auto& t : types_) {
        if (t->type == type) {
            return t.get();
        }
    }
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) {
        out.push_back(t.get());
    }
    return out;
}

void TypeRegistry::FailUnregistered(const char* name) {
    throw std::logic_error(std::string("type not registered: ") + name);
}

bool CallOperation(Component& target, std::string_view op, const OperationArg& arg) {
    const OperationInfo* info = target.type().FindOperation(op);
    if (!info) {
        Log::Error("\"" + target.name() + "\" (" + target.type().name + ") has no operation \"" + std::string(op) + "\"");
        return false;
    }
    Routine r = info->call(target, arg);
    if (r.valid()) {
        target.StartRoutine(std::move(r));
    }
    // True means the name was found, not that the argument suited it: ConvertArg turns a string
    // meant for an int parameter into 0.
    return true;
}

} // namespace platform
