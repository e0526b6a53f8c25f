/*
 * Implements the part of a component that its owner and the engine share: enabling with paired
 * hooks, and timed calls forwarded to the engine's routine scheduler with the component as owner.
 * Most methods reach the engine through object_, so they need the component to be on an object.
 * SetEnabled and HookFailed both keep activeEnabledNotified_ in step with the hooks that ran.
 */
#include "platform/scene/Component.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"
#include "platform/time/RoutineScheduler.h"

namespace platform {

Component::~Component() {
    // The table is null for a component that never got a slot, and then there is nothing to
    // release.
    if (handle_.table) {
        handle_.table->Release(handle_.id);
    }
}

Transform& Component::transform() const {
    return object_->transform();
}
Engine& Component::engine() const {
    return object_->engine();
}
const std::string& Component::name() const {
    return object_->name();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) {
        return;
    }
    enabled_ = on;
    // Until the component has been created on a live object only the flag is recorded, and no hook
    // runs.
    if (!object_ || !object_->live_ || !created_ || destroyed_) {
        return;
    }
    if (on && object_->activeInHierarchy() && !activeEnabledNotified_) {
        // Set before the hook runs, so a hook that disables its own component finds the flag true
        // and onDisabled still follows.
        activeEnabledNotified_ = true;
        RunHook(*this, "onEnabled", [this] { onEnabled(); });
        // Queued after onEnabled, so that hook comes before onFirstFrame.
        engine().QueueFirstFrame(*this);
    } else if (!on && activeEnabledNotified_) {
        activeEnabledNotified_ = false;
        RunHook(*this, "onDisabled", [this] { onDisabled(); });
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // The component's own enabled flag is not tested: a disabled component on an active object may
    // start routines.
    if (!object_ || !object_->activeInHierarchy() || destroyed_) {
        Log::Error("cannot start a routine on inactive object \"" +
                   (object_ ? object_->name() : std::string()) + "\"");
        return {};
    }
    return engine().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    engine().routines().Stop(handle);
}
void Component::StopAllRoutines() {
    engine().routines().StopAll(*this);
}

void Component::Invoke(std::string_view op, float delay) {
    // The rate of 0 goes with the false flag: a single call, not repeated.
    engine().routines().Invoke(*this, op, delay, 0.0f, false);
}

void Component::InvokeRepeating(std::string_view op, float delay, float rate) {
    engine().routines().Invoke(*this, op, delay, rate, true);
}

void Component::CancelInvoke() {
    engine().routines().CancelInvoke(*this);
}
void Component::CancelInvoke(std::string_view op) {
    engine().routines().CancelInvoke(*this, op);
}
bool Component::IsInvoking(std::string_view op) const {
    return engine().routines().IsInvoking(*this, op);
}

bool Component::CallOperation(std::string_view op) {
    // The qualifier is needed: inside the class the plain name finds the member, which hides the
    // free function.
    return platform::CallOperation(*this, op);
}

void HookFailed(Component& c, const char* hook, std::string_view what) {
    Log::Error(c.object().path() + ": " + c.type().name + "." + hook + " failed: " + std::string(what) +
               "; the behaviour stops");
    // Written directly because SetEnabled would run onDisabled. With the notified flag cleared
    // too, a later SetEnabled(true) can run onEnabled again.
    c.enabled_ = false;
    c.activeEnabledNotified_ = false;
    c.StopAllRoutines();
    c.CancelInvoke();
}

} // namespace platform
