#pragma once
// Components and behaviours: what scene objects carry, and the hooks through
// which the engine calls the game.

#include "platform/reflect/ContentError.h"
#include "platform/scene/Handle.h"
#include "platform/time/Routine.h"

#include <exception>
#include <string>
#include <string_view>
#include <typeindex>

namespace platform {

class SceneObject;
class Transform;
class Engine;
class Collider;
struct Collision;
struct MoverHit;
struct TypeInfo;

/// Anything a scene object carries: the game's behaviours and the engine's
/// own parts (colliders, audio sources, animators, interface elements).
/// Every component has an enabled flag and may use any hook; the engine only
/// keeps the components that override a per-frame or per-step hook on its
/// per-frame lists, so a hook that is not used costs nothing.
class Component {
public:
    virtual ~Component();
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    const TypeInfo& type() const { return *type_; }

    /// The object's name, for log lines.
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    /// Enables or disables the component. Runs the enabled / disabled hook
    /// when that changes whether it is active and enabled.
    void SetEnabled(bool on);
    /// Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// Its slot in the engine's handle table, once it is on an object.
    HandleSlot handleSlot() const { return handle_; }

    // --- Hooks, named for the moment they run. ---------------------------
    /// Once, when its object is first active: at scene load for active
    /// objects (all of the load's creation hooks run before any first-frame
    /// hook), or inside the call that activates an object that started
    /// inactive. Other objects of the scene exist but may not be created yet.
    virtual void onCreated() {}
    /// Each time the component becomes enabled and active.
    virtual void onEnabled() {}
    /// Each time it stops being enabled and active (also before destruction).
    virtual void onDisabled() {}
    /// Once, before the first frame step in which it is enabled and active.
    /// Every object of the scene has been created.
    virtual void onFirstFrame() {}
    /// Each frame while enabled and active, after the physics steps and
    /// interface events of the frame.
    virtual void onFrame() {}
    /// Each fixed physics step while enabled and active, before the world step.
    virtual void onPhysicsStep() {}
    /// After its object's animator has computed this frame's root motion.
    virtual void onRootMotion() {}
    /// Trigger contacts with another collider (reported after a world step).
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    /// A solid contact began.
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    /// The object's character mover touched a collider during a move.
    virtual void onMoverHit(const MoverHit& /*hit*/) {}
    /// Once, when the component or its object is destroyed.
    virtual void onDestroyed() {}

    // --- Timed routines and delayed calls. -------------------------------
    /// Starts a routine owned by this component; it runs at once up to its
    /// first wait. Routines end when the object is deactivated or destroyed,
    /// not when the component is disabled. Starting one on an inactive object
    /// logs an error and returns an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    /// Stops one routine; harmless when it has ended already.
    void StopRoutine(RoutineHandle handle);
    /// Stops every routine this component started.
    void StopAllRoutines();

    /// Calls the operation named `op` on this component after `delay`
    /// seconds of game time. Runs whether or not the component is enabled.
    void Invoke(std::string_view op, float delay);
    /// Calls it after `delay`, then every `rate` seconds.
    void InvokeRepeating(std::string_view op, float delay, float rate);
    /// Cancels every pending delayed call of this component.
    void CancelInvoke();
    /// Cancels the pending delayed calls of one operation.
    void CancelInvoke(std::string_view op);
    bool IsInvoking(std::string_view op) const;

    /// Calls a registered operation by name; one that returns a routine has
    /// it started. Returns false (and logs) when there is no such operation.
    bool CallOperation(std::string_view op);

private:
    friend class SceneObject;
    friend class Engine;
    friend void HookFailed(Component& c, const char* hook, std::string_view what);
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool activeEnabledNotified_ = false; // the last hook was onEnabled
    bool destroyed_ = false;
    int order_ = 0; // creation order, for stable lists
    HandleSlot handle_;
};

/// The game's behaviours are components; the name says what they are.
using Behaviour = Component;

/// Logs a hook that threw, with the object's path, the type and the hook,
/// and stops that component: it is disabled (without its disabled hook, its
/// state is not to be trusted) and its routines and delayed calls end.
void HookFailed(Component& c, const char* hook, std::string_view what);

/// Runs one of a component's hooks (`hook` names it for the log). A hook
/// that throws stops only its own component, as a routine that throws ends
/// only itself, and the game plays on. A content error passes on: the scene
/// is broken and is reported as a broken scene is.
template <class F> void RunHook(Component& c, const char* hook, F&& call) {
    try {
        call();
    } catch (const ContentError&) {
        throw;
    } catch (const std::exception& e) {
        HookFailed(c, hook, e.what());
    } catch (...) {
        HookFailed(c, hook, "an unknown error");
    }
}

} // namespace platform
