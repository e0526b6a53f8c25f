#pragma once
// The engine: one context object that owns the running scene, the clock,
// input, the preference store, the random generator and the subsystems
// (physics, navigation, animation, audio, interface), and runs frames.
//
// The engine makes its core systems itself, in one fixed order, so that a
// test runs them exactly as the game does. Frame order (RunFrame):
//   1. input latched
//   2. physics steps while the accumulated game time allows: every
//      component's physics step, then the physics world's step and its
//      contact reports (then added services' world steps)
//   3. interface events (the interface system: keys, pointers, clicks)
//   4. audio (the mixer: sources' settings, the ear, the voices advance)
//   5. added services' callbacks (the ad services' timers)
//   6. first-frame hooks of components that need them
//   7. frame hooks
//   8. timed routines and delayed calls that are due
//   9. animators (events, root motion)
//  10. navigation agents steer and move
//  11. end of frame: destruction requests, then a requested scene load
// Rendering is the window's business, after RunFrame.

#include "platform/math/Random.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {

class Input;
class PreferenceStore;
class RoutineScheduler;
class ContentLibrary;
class PhysicsWorld;
class InterfaceSystem;
class Mixer;
class AnimatorSystem;
class Navigation;
class SampleCache;

/// A subsystem told of scene loads. The core systems are called by the
/// frame's phases by name; a service added later (an ad service, a test's
/// probe) may hook into the frame with the two frame hooks. Every hook is
/// optional.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Step 2, after the physics world's step (added services only).
    virtual void onWorldStep(float /*dt*/) {}
    /// Step 5 (added services only).
    virtual void onCallbacks() {}
    /// The scene is about to be torn down (before any object is destroyed).
    virtual void onSceneUnloading() {}
    /// The new scene's objects exist, before their creation hooks run.
    virtual void onSceneBuilt() {}
    /// The new scene's creation hooks have run. A ContentError thrown here
    /// refuses the scene as the loader refuses a broken file: it is unloaded
    /// and the error goes to whoever asked for the load.
    virtual void onSceneStarted() {}
};

struct EngineOptions {
    std::filesystem::path contentDir = UNHOOKED_CONTENT_DIR;
    std::uint32_t seed = 1;
    /// Null: an in-memory store.
    std::unique_ptr<PreferenceStore> prefs;
    /// Where synthesised sounds are kept; engines given the same cache share
    /// them (the tests' engines do). Null: a cache of the engine's own.
    std::shared_ptr<SampleCache> samples;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- Services. ----------------------------------------------------------
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return *input_; }
    PreferenceStore& prefs() { return *prefs_; }
    /// Puts another store in the place of the running one and hands the old
    /// one back (the menu's demo plays on a store of its own). Call it between
    /// frames or while a scene is built, not while behaviours hold values read from it.
    std::unique_ptr<PreferenceStore> SwapPrefs(std::unique_ptr<PreferenceStore> store);
    Random& random() { return random_; }
    TagsAndLayers& tags() { return tags_; }
    const std::filesystem::path& contentDir() const { return contentDir_; }
    ContentLibrary& content() { return *content_; }
    RoutineScheduler& routines() { return *routines_; }
    /// The synthesised sounds, kept for the engine's life (and shared with
    /// the engines it was given to).
    const std::shared_ptr<SampleCache>& sampleCache() const { return samples_; }

    /// Subsystems by type (physics world, navigation, audio, interface...).
    /// The engine owns them; Service returns null when none was added.
    template <class S> S* Service() const {
        auto it = services_.find(std::type_index(typeid(S)));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
    }
    template <class S> S& AddService(std::unique_ptr<S> s) {
        S& ref = *s;
        services_[std::type_index(typeid(S))] = std::shared_ptr<void>(std::move(s));
        if constexpr (std::is_base_of_v<EngineSystem, S>) {
            systems_.push_back(&ref);
            systemNames_.push_back(typeid(ref).name());
        }
        return ref;
    }
    /// A service of type S, created on first use with S(Engine&).
    template <class S> S& Require() {
        if (S* s = Service<S>()) {
            return *s;
        }
        return AddService(std::make_unique<S>(*this));
    }

    // --- Frames. ----------------------------------------------------------------
    /// Runs one frame of `realDt` seconds of real time (scaled by the time
    /// scale for game time).
    void RunFrame(float realDt);
    /// The frame's phases in the order RunFrame runs them, each with the
    /// system it calls ("audio: Mixer"); added services' hooks follow the
    /// core system of their phase.
    std::vector<std::string> FrameOrder() const;

    // --- Objects. ---------------------------------------------------------------
    /// A new empty object, active, at the root of the running scene (or under
    /// `parent`). Its components' creation hooks run as they are added.
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// Destroys at the end of this frame (or after `delay` seconds of game
    /// time). Destroying twice is harmless.
    void Destroy(SceneObject& object, float delay = 0.0f);
    void Destroy(Component& component);
    /// Copies a named template from content/templates at a pose. The copy is
    /// named after the template followed by "(Clone)". Throws ContentError
    /// when the template is missing or broken.
    SceneObject& Spawn(std::string_view templateName, Vec3 position, Quat rotation,
                       Transform* parent = nullptr);

    /// The first active object with the tag, or null.
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    /// The active object with the name, or with the path ("Player/FPSController").
    SceneObject* Find(std::string_view nameOrPath) const;
    /// The component of type T on an active object (first in scene order).
    template <class T> T* FindComponent() const {
        for (const Ref<Component>& r : liveComponents_) {
            Component* c = r.get();
            if (c && c->object().activeInHierarchy()) {
                if (T* t = dynamic_cast<T*>(c)) {
                    return t;
                }
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> FindComponents() const {
        std::vector<T*> out;
        for (const Ref<Component>& r : liveComponents_) {
            Component* c = r.get();
            if (c && c->object().activeInHierarchy()) {
                if (T* t = dynamic_cast<T*>(c)) {
                    out.push_back(t);
                }
            }
        }
        return out;
    }
    /// The running scene's root objects, in scene order.
    const std::vector<SceneObject*>& roots() const {
        if (deadRoots_ > 0) {
            CompactRoots();
        }
        return roots_;
    }
    /// Every object of the running scene (a depth-first walk), active or not.
    std::vector<SceneObject*> AllObjects() const;

    // --- Scenes. --------------------------------------------------------------
    /// The build list: "Menu" (0), "GameScene" (1), from content/project.json.
    const std::vector<std::string>& buildList() const { return buildList_; }
    /// Asks for a load at the end of this frame, by build-list name, by index
    /// or by file path (a ".json" path). Returns false for an unknown name.
    bool LoadScene(std::string_view nameOrPath);
    bool LoadScene(int buildIndex);
    /// Loads at once (used at start-up and by tests). Throws ContentError for
    /// a bad scene; the previous scene is gone either way, nothing of the bad
    /// scene is left running.
    void LoadSceneNow(std::string_view nameOrPath);
    const std::string& sceneName() const { return sceneName_; }
    /// The running scene's file (for messages about its content).
    const std::string& sceneFile() const { return sceneFile_; }
    /// Build-list index of the running scene; -1 for a scene loaded by path.
    int sceneIndex() const { return sceneIndex_; }
    /// Called once the new scene's creation hooks have run.
    int AddSceneLoadedListener(std::function<void(Engine&)> listener);
    void RemoveSceneLoadedListener(int id);

    // --- Application. -------------------------------------------------------------
    /// Asks the application to close after this frame. The preference store
    /// is flushed at once, so whatever the session changed (a wipe of the
    /// progress included) is on disk whichever way the process ends.
    void Quit();
    bool quitRequested() const { return quitRequested_; }
    /// Opens a web address in the user's browser: nothing for an empty one;
    /// only http and https; never through a shell. Returns whether it was
    /// handed to the system.
    bool OpenUrl(std::string_view url);
    /// A value the loader gives a field of every component of a type, after
    /// the scene's own values (the command line's control-mode override).
    struct FieldOverride {
        std::string type;
        std::string field;
        nlohmann::json value;
    };
    void AddFieldOverride(FieldOverride o) { fieldOverrides_.push_back(std::move(o)); }
    const std::vector<FieldOverride>& fieldOverrides() const { return fieldOverrides_; }

    /// Replaces how addresses are opened (tests record them instead).
    void SetUrlOpener(std::function<bool(const std::string&)> opener) { urlOpener_ = std::move(opener); }

    /// How many objects and components hold a slot in the handle table (the
    /// live ones; a freed one gives its slot back).
    std::size_t liveHandles() const { return handles_.liveCount(); }

private:
    // Scene objects, their transforms and components call these as they are
    // made, moved, activated and enabled; nothing else may.
    friend class SceneObject;
    friend class Transform;
    friend class Component;
    /// Every live object's and component's slot (what Refs resolve through).
    HandleTable& handles() { return handles_; }
    /// Places a built, not yet live object tree into the running scene and
    /// runs its hooks (spawning, loading).
    void Adopt(SceneObject& root, Transform* parent);
    /// Takes ownership of an object built outside the scene.
    SceneObject& Own(std::unique_ptr<SceneObject> object);
    /// Runs creation and enabled hooks for components that became active,
    /// in the given order (the caller sorts them for scene loads).
    void RunActivation(std::vector<Component*>& components);
    void RunDeactivation(std::vector<Component*>& components);
    void ComponentAdded(Component& c);
    void QueueFirstFrame(Component& c);
    void RootsChanged(SceneObject& object, bool isRoot);

    /// Index loop: a hook may add a service (and so a system) while it runs.
    template <class F> void ForEachSystem(F f) {
        for (std::size_t i = 0; i < systems_.size(); ++i) {
            f(*systems_[i]);
        }
    }
    template <class F> void ForEachAddedSystem(F f) {
        for (std::size_t i = coreSystems_; i < systems_.size(); ++i) {
            f(*systems_[i]);
        }
    }
    void CreateCoreSystems();
    void PhysicsPhase();
    void InterfacePhase();
    void AudioPhase();
    void CallbackPhase();
    void FirstFrameHooks();
    void FrameHooks();
    void RoutinePhase();
    void AnimationPhase(float dt);
    void NavigationPhase(float dt);
    void EndOfFrame();
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& c);
    void UnloadScene();
    void CompactLists();
    void CompactRoots() const;
    void AddRoot(SceneObject& object);
    void RemoveRoot(SceneObject& object);
    /// Frees a destroyed object (its handles are released already).
    void Free(SceneObject& object);
    void DoLoad(const std::string& nameOrPath);

    Time time_;
    float accumulator_ = 0.0f;
    std::unique_ptr<Input> input_;
    std::unique_ptr<PreferenceStore> prefs_;
    Random random_;
    TagsAndLayers tags_;
    std::filesystem::path contentDir_;
    std::unique_ptr<ContentLibrary> content_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::shared_ptr<SampleCache> samples_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<EngineSystem*> systems_;   // core systems first, in frame order
    std::vector<std::string> systemNames_; // of systems_, as the compiler names the types
    std::size_t coreSystems_ = 0;
    PhysicsWorld* physics_ = nullptr;
    InterfaceSystem* interface_ = nullptr;
    Mixer* mixer_ = nullptr;
    AnimatorSystem* animators_ = nullptr;
    Navigation* navigation_ = nullptr;

    // Declared before the objects: it outlives them.
    HandleTable handles_;
    std::vector<std::unique_ptr<SceneObject>> objects_; // owner of every object, in no order
    // Scene order; a root that goes leaves a null, compacted before roots() returns.
    mutable std::vector<SceneObject*> roots_;
    mutable std::size_t deadRoots_ = 0;
    // The component lists hold checked references: a destroyed component
    // resolves to null where it stood, and the lists are compacted once as
    // many have gone as are left (so a destroy costs what it destroys).
    std::vector<Ref<Component>> liveComponents_; // scene order
    std::vector<Ref<Component>> frameList_;
    std::vector<Ref<Component>> physicsList_;
    std::vector<Ref<Component>> firstFrameQueue_;
    std::size_t deadComponents_ = 0; // gone since the lists were last compacted
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    struct TimedDestroy {
        Ref<SceneObject> object;
        double at;
    };
    std::vector<TimedDestroy> timedDestroys_;
    int nextOrder_ = 1;

    std::vector<std::string> buildList_;
    std::string sceneName_;
    std::string sceneFile_;
    int sceneIndex_ = -1;
    std::string pendingLoad_;
    bool loadPending_ = false;
    std::vector<std::pair<int, std::function<void(Engine&)>>> sceneLoadedListeners_;
    int nextListenerId_ = 1;

    bool quitRequested_ = false;
    std::vector<FieldOverride> fieldOverrides_;
    std::function<bool(const std::string&)> urlOpener_;
};

template <class T> T& SceneObject::AddComponent() {
    return static_cast<T&>(AddComponent(TypeRegistry::Instance().Get<T>()));
}

} // namespace platform
