/*
 * Runs the game frame by frame and manages the life of scene objects and their components.
 * RunFrame goes through fixed phases and leaves destruction and scene changes to EndOfFrame, so
 * Destroy and LoadScene only record requests. New objects are taken over by Own, registered and
 * then activated, either by Adopt or by DoLoad for a whole scene. They leave through DestroyNow,
 * which runs the hooks, releases the handles and only then frees the memory. The component lists
 * hold references that turn null on destruction, and are cleaned up later by CompactLists.
 */
#include "platform/scene/Engine.h"

#include "platform/anim/AnimatorSystem.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SampleCache.h"
#include "platform/input/Input.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/ContentLibrary.h"
#include "platform/scene/SceneLoader.h"
#include "platform/system/Log.h"
#include "platform/system/Url.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/ui/InterfaceSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>

namespace platform {

// content_ is built from contentDir_ because the option has been moved from by then. A broken
// project.json throws ContentError out of this constructor; a missing one selects the default
// build list below.
Engine::Engine(EngineOptions options)
    : input_(std::make_unique<Input>()), prefs_(std::move(options.prefs)), random_(options.seed),
      contentDir_(std::move(options.contentDir)), content_(std::make_unique<ContentLibrary>(contentDir_)),
      routines_(std::make_unique<RoutineScheduler>(time_)),
      samples_(options.samples ? std::move(options.samples) : std::make_shared<SampleCache>()) {
    if (!prefs_) {
        prefs_ = std::make_unique<MemoryPreferenceStore>();
    }
    if (auto project = content_->LoadProject()) {
        tags_.Set(project->tags, project->layers);
        buildList_ = project->buildList;
    } else {
        buildList_ = {"Menu", "GameScene"};
    }
    urlOpener_ = [](const std::string& url) { return OpenUrlWithSystem(url); };
    CreateCoreSystems();
}

void Engine::CreateCoreSystems() {
    // In frame order; the scene-load hooks run in this order too.
    physics_ = &Require<PhysicsWorld>();
    interface_ = &Require<InterfaceSystem>();
    mixer_ = &Require<Mixer>();
    animators_ = &Require<AnimatorSystem>();
    navigation_ = &Require<Navigation>();
    // Marks where the core systems end: FrameOrder lists the systems from this index on as added
    // ones.
    coreSystems_ = systems_.size();
}

// This only sets a flag and flushes the preferences; the frame in progress still runs through all
// its phases.
void Engine::Quit() {
    quitRequested_ = true;
    prefs_->Flush();
}

// Returns the previous store to the caller. A null argument is replaced by an in-memory store, so
// prefs_ is not null afterwards.
std::unique_ptr<PreferenceStore> Engine::SwapPrefs(std::unique_ptr<PreferenceStore> store) {
    if (!store) {
        store = std::make_unique<MemoryPreferenceStore>();
    }
    std::swap(prefs_, store);
    return store;
}

Engine::~Engine() {
    // Tear the scene down with its hooks, then the subsystems.
    std::vector<Ref<SceneObject>> roots(roots_.begin(), roots_.end());
    // The loop goes over a copy made of references, because hooks run by DestroyNow may change
    // roots_ or free other roots, which then read as null.
    for (const Ref<SceneObject>& r : roots) {
        if (r) {
            DestroyNow(*r);
        }
    }
    routines_->Clear();
    // An object that a hook created as a new root during the loop above is not in the copy; it is
    // freed here without passing through DestroyNow.
    objects_.clear();
    systems_.clear();
    services_.clear();
}

// --- Frames -------------------------------------------------------------------------

void Engine::RunFrame(float realDt) {
    realDt = std::max(0.0f, realDt);
    ++time_.frameCount;
    time_.unscaledDeltaTime = realDt;
    time_.unscaledTime += realDt;
    // Scaled time drives the game: 0.02 s at a timeScale of 0.5 gives 0.01. A zero or negative
    // scale gives 0, while the unscaled clock above keeps running.
    float dt = realDt * std::max(0.0f, time_.timeScale);

    input_->BeginFrame();
    accumulator_ += dt;
    PhysicsPhase();
    // Set only after the physics phase, which puts its own step into deltaTime. Physics hooks
    // therefore still see the previous frame's time_.time.
    time_.deltaTime = dt;
    time_.time += dt;
    InterfacePhase();
    AudioPhase();
    CallbackPhase();
    FirstFrameHooks();
    FrameHooks();
    RoutinePhase();
    AnimationPhase(dt);
    NavigationPhase(dt);
    EndOfFrame();
}

// The core entries are written by hand, so a change to the order in RunFrame has to be repeated
// here.
std::vector<std::string> Engine::FrameOrder() const {
    std::vector<std::string> order = {"input: Input", "physics: components' physics steps",
                                      "physics: PhysicsWorld"};
    auto added = [this, &order](const char* phase) {
        for (std::size_t i = coreSystems_; i < systems_.size(); ++i) {
            int status = 0;
            // The demangler allocates the name with malloc, hence the free below. On failure it
            // returns null, the raw name is used and freeing null does nothing.
            char* name = abi::__cxa_demangle(systemNames_[i].c_str(), nullptr, nullptr, &status);
            order.push_back(std::string(phase) + ": " + (status == 0 && name ? name : systemNames_[i]));
            std::free(name);
        }
    };
    added("physics");
    order.insert(order.end(), {"interface: InterfaceSystem", "audio: Mixer"});
    added("callbacks");
    order.insert(order.end(), {"first frame: components' first-frame hooks", "frame: components' frame hooks",
                               "routines: RoutineScheduler", "animation: AnimatorSystem",
                               "navigation: Navigation", "end of frame: destruction, scene load"});
    return order;
}

void Engine::PhysicsPhase() {
    const float step = time_.fixedDeltaTime;
    if (step <= 0.0f) {
        return;
    }
    int steps = 0;
    // With a step of 0.02 and 0.05 gathered, two steps run and 0.01 waits for the next frame. The
    // small tolerance lets a sum that rounding left just short of a step count as one, which can
    // push the remainder slightly below zero; it is reset after the loop.
    while (accumulator_ + 1e-6f >= step) {
        if (steps == time_.maxStepsPerFrame) {
            accumulator_ = 0.0f; // drop what a slow frame cannot catch up
            break;
        }
        accumulator_ -= step;
        ++steps;
        time_.deltaTime = step;
        // The count is taken before the hooks run, so components they add wait for the next step.
        // Entries are fetched by index because the list may grow and move.
        std::size_t n = physicsList_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = physicsList_[i].get();
            // started_ is set in FirstFrameHooks, later in the frame, so a new component gets no
            // physics step before its first-frame hook has run.
            if (c && c->started_ && c->isActiveAndEnabled()) {
                RunHook(*c, "onPhysicsStep", [c] { c->onPhysicsStep(); });
            }
        }
        physics_->Step(step);
        // Added systems follow the world in each step, so they see its results, and may run
        // several times a frame or not at all.
        ForEachAddedSystem([step](EngineSystem& s) { s.onWorldStep(step); });
    }
    if (accumulator_ < 0.0f) {
        accumulator_ = 0.0f;
    }
}

void Engine::InterfacePhase() {
    interface_->DeliverEvents();
}

void Engine::AudioPhase() {
    mixer_->Update();
}

void Engine::CallbackPhase() {
    ForEachAddedSystem([](EngineSystem& s) { s.onCallbacks(); });
}

void Engine::RoutinePhase() {
    routines_->Step();
}

void Engine::AnimationPhase(float dt) {
    animators_->Animate(dt);
}

void Engine::NavigationPhase(float dt) {
    navigation_->MoveAgents(dt);
}

void Engine::QueueFirstFrame(Component& c) {
    // startQueued_ prevents a second entry while one is waiting, and started_ prevents a second
    // first frame after the hook has run.
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        firstFrameQueue_.push_back(Ref<Component>(&c));
    }
}

void Engine::FirstFrameHooks() {
    // Components enabled by a first-frame hook get theirs in the same pass.
    for (std::size_t i = 0; i < firstFrameQueue_.size(); ++i) {
        Component* c = firstFrameQueue_[i].get();
        if (!c || c->destroyed_ || c->started_) {
            continue;
        }
        // Cleared before the active check: a component that was switched off while waiting loses
        // its place, but RunActivation can queue it again when it is switched on.
        c->startQueued_ = false;
        if (c->isActiveAndEnabled()) {
            // Set before the hook, so that toggling the component inside it does not queue it once
            // more.
            c->started_ = true;
            RunHook(*c, "onFirstFrame", [c] { c->onFirstFrame(); });
        }
    }
    firstFrameQueue_.clear();
}

void Engine::FrameHooks() {
    // Components added by a frame hook wait until the next frame, as their entries lie beyond this
    // count.
    std::size_t n = frameList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = frameList_[i].get();
        if (c && c->started_ && c->isActiveAndEnabled()) {
            RunHook(*c, "onFrame", [c] { c->onFrame(); });
        }
    }
}

void Engine::EndOfFrame() {
    // Timed destruction that has come due.
    for (std::size_t i = 0; i < timedDestroys_.size();) {
        SceneObject* o = timedDestroys_[i].object.get();
        // Due times are in scaled time, so a timeScale of 0 holds them back. An entry whose object
        // is already gone is simply dropped.
        if (!o || time_.time + 1e-6 >= timedDestroys_[i].at) {
            if (o) {
                Destroy(*o);
            }
            timedDestroys_.erase(timedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Destruction requests (a destroyed object's hooks may ask for more).
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The queue is moved out so that requests made by hooks land in an empty one and are
        // handled in the next round of the outer loop. The clear is there because a moved-from
        // vector has no guaranteed contents.
        std::vector<Ref<Component>> comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (const Ref<Component>& c : comps) {
            if (c) {
                DestroyComponentNow(*c);
            }
        }
        // An object freed with its parent earlier in the list resolves to null.
        std::vector<Ref<SceneObject>> objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (const Ref<SceneObject>& o : objs) {
            if (o) {
                DestroyNow(*o);
            }
        }
    }
    CompactLists();
    if (loadPending_) {
        // The flag is cleared and the name copied before loading, so a hook or listener that asks
        // for another scene gets it at the end of the next frame.
        loadPending_ = false;
        std::string target = pendingLoad_;
        try {
            DoLoad(target);
        } catch (const ContentError& e) {
            // Only this queued path logs a refused scene; LoadSceneNow passes the exception on to
            // its caller.
            Log::Error(e.what());
        }
    }
}

// --- Objects ----------------------------------------------------------------------

SceneObject& Engine::Own(std::unique_ptr<SceneObject> object) {
    // Free uses this index to find the object without a search.
    object->ownerIndex_ = objects_.size();
    SceneObject& ref = *object;
    objects_.push_back(std::move(object));
    return ref;
}

SceneObject& Engine::CreateObject(std::string name, Transform* parent) {
    SceneObject& o = Own(std::make_unique<SceneObject>(*this, std::move(name)));
    Adopt(o, parent);
    return o;
}

namespace {
// Parents come before their children, and siblings keep their order. Activation order within one
// priority rests on this.
void CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (int i = 0; i < o.transform().childCount(); ++i) {
        CollectSubtree(o.transform().child(i).object(), out);
    }
}
} // namespace

void Engine::Adopt(SceneObject& root, Transform* parent) {
    std::vector<SceneObject*> subtree;
    CollectSubtree(root, subtree);
    // The whole subtree is registered before any hook runs, so a hook finds every component of it
    // already live.
    for (SceneObject* o : subtree) {
        o->live_ = true;
        for (auto& c : o->components_) {
            ComponentAdded(*c);
        }
    }
    if (parent) {
        root.transform().SetParent(parent, false);
    }
    // Spawn attaches the parent itself and passes null here, so what counts is parent_ and not the
    // argument.
    if (!root.parent_) {
        AddRoot(root);
    }
    std::vector<Component*> on;
    std::vector<Component*> off;
    bool parentActive = root.parent_ ? root.parent_->activeInHierarchy_ : true;
    root.UpdateActiveInHierarchy(parentActive, on, off);
    // Lower priority numbers go first; the stable sort keeps tree order among equal ones.
    std::stable_sort(on.begin(), on.end(),
                     [](Component* a, Component* b) { return a->type().priority < b->type().priority; });
    RunActivation(on);
}

void Engine::ComponentAdded(Component& c) {
    // A nonzero order_ means that the component is already registered, so a second call does not
    // list it twice.
    if (c.order_ != 0) {
        return;
    }
    c.order_ = nextOrder_++;
    Ref<Component> ref(&c);
    liveComponents_.push_back(ref);
    // Only types that have the hook enter these lists, which keeps the loops in FrameHooks and
    // PhysicsPhase short.
    if (c.type().hooks.frame) {
        frameList_.push_back(ref);
    }
    if (c.type().hooks.physicsStep) {
        physicsList_.push_back(ref);
    }
}

void Engine::RunActivation(std::vector<Component*>& components) {
    for (Component* c : components) {
        if (c->destroyed_ || !c->object_->activeInHierarchy_) {
            continue;
        }
        // onCreated runs once, the first time the object is active, even if the component itself
        // is disabled. The hook may destroy the component or deactivate its object, so both are
        // checked again before onEnabled.
        if (!c->created_) {
            c->created_ = true;
            RunHook(*c, "onCreated", [c] { c->onCreated(); });
            if (c->destroyed_ || !c->object_->activeInHierarchy_) {
                continue;
            }
        }
        if (c->enabled_ && !c->activeEnabledNotified_) {
            // This flag pairs onEnabled with onDisabled. It is set before the hook so that a
            // nested activation does not notify the component twice.
            c->activeEnabledNotified_ = true;
            RunHook(*c, "onEnabled", [c] { c->onEnabled(); });
            QueueFirstFrame(*c);
        }
    }
}

void Engine::RunDeactivation(std::vector<Component*>& components) {
    for (Component* c : components) {
        if (c->destroyed_) {
            continue;
        }
        // The object's state is read again here because an earlier hook in this loop may have
        // reactivated it.
        if (c->activeEnabledNotified_ && !c->object_->activeInHierarchy_) {
            c->activeEnabledNotified_ = false;
            RunHook(*c, "onDisabled", [c] { c->onDisabled(); });
        }
        routines_->StopAll(*c);
    }
}

void Engine::RootsChanged(SceneObject& object, bool isRoot) {
    if (isRoot) {
        AddRoot(object);
    } else {
        RemoveRoot(object);
    }
}

void Engine::AddRoot(SceneObject& object) {
    object.rootIndex_ = roots_.size();
    roots_.push_back(&object);
}

void Engine::RemoveRoot(SceneObject& object) {
    if (deadRoots_ > 0 && (object.rootIndex_ >= roots_.size() || roots_[object.rootIndex_] != &object)) {
        CompactRoots(); // its place moved with an earlier compaction
    }
    if (object.rootIndex_ < roots_.size() && roots_[object.rootIndex_] == &object) {
        // The slot is emptied, not erased, so the rootIndex_ of other roots stays right and loops
        // over roots_ can go on. Whoever walks roots_ must therefore skip nulls.
        roots_[object.rootIndex_] = nullptr;
        ++deadRoots_;
    }
}

void Engine::CompactRoots() const {
    std::erase(roots_, nullptr);
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        roots_[i]->rootIndex_ = i;
    }
    deadRoots_ = 0;
}

void Engine::Destroy(SceneObject& object, float delay) {
    if (object.destroyRequested_) {
        return;
    }
    if (delay > 0.0f) {
        // At time 10 a delay of 2 falls due at 12. destroyRequested_ stays false until then, so
        // the object can still be found or destroyed earlier, and a leftover entry then resolves
        // to null.
        timedDestroys_.push_back({Ref<SceneObject>(&object), time_.time + delay});
        return;
    }
    object.destroyRequested_ = true;
    destroyQueue_.push_back(Ref<SceneObject>(&object));
}

void Engine::Destroy(Component& component) {
    if (!component.destroyed_) {
        // A component may be queued twice; the second entry reads as null once the first has been
        // handled.
        componentDestroyQueue_.push_back(Ref<Component>(&component));
    }
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.destroyed_) {
        return;
    }
    if (c.activeEnabledNotified_) {
        c.activeEnabledNotified_ = false;
        RunHook(c, "onDisabled", [&c] { c.onDisabled(); });
    }
    routines_->OwnerGone(c);
    // A component that never had onCreated gets no onDestroyed either.
    if (c.created_) {
        RunHook(c, "onDestroyed", [&c] { c.onDestroyed(); });
    }
    c.destroyed_ = true;
    // From here on every reference to it, the engine's lists' included, is null.
    c.handle_.table->Release(c.handle_.id);
    ++deadComponents_;
    SceneObject& o = *c.object_;
    auto it =
        std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) {
        // This comes last because c is used up to this point.
        o.components_.erase(it);
    }
}

void Engine::DestroyNow(SceneObject& object) {
    std::vector<SceneObject*> subtree;
    CollectSubtree(object, subtree);
    // Disabled hooks first, for the whole subtree, as in a deactivation.
    for (SceneObject* o : subtree) {
        // Marking the whole subtree before any hook runs makes further Destroy calls on these
        // objects do nothing, and hides them from the lookups that use Walk.
        o->destroyRequested_ = true;
    }
    std::vector<Component*> on;
    std::vector<Component*> off;
    bool parentActive = object.parent_ ? object.parent_->activeInHierarchy_ : true;
    object.UpdateActiveInHierarchy(parentActive, on, off);
    RunDeactivation(off);
    for (SceneObject* o : subtree) {
        for (auto& c : o->components_) {
            if (c->destroyed_) {
                continue;
            }
            // Catches a component that the pass above left enabled, so that its onDisabled still
            // comes before its onDestroyed.
            if (c->activeEnabledNotified_) {
                c->activeEnabledNotified_ = false;
                RunHook(*c, "onDisabled", [&c] { c->onDisabled(); });
            }
            routines_->OwnerGone(*c);
            if (c->created_) {
                RunHook(*c, "onDestroyed", [&c] { c->onDestroyed(); });
            }
            c->destroyed_ = true;
        }
    }
    // Unlink, let go of the handles (every reference to the subtree, the
    // engine's lists and queues included, resolves to null from here on), free.
    if (object.parent_) {
        std::erase(object.parent_->children_, &object);
        object.parent_ = nullptr;
    } else {
        RemoveRoot(object);
    }
    // All handles are released before the first object is freed, so no reference can lead to a
    // part of the subtree that is already gone.
    for (SceneObject* o : subtree) {
        deadComponents_ += o->components_.size();
        o->ReleaseHandles();
    }
    for (SceneObject* o : subtree) {
        Free(*o);
    }
}

void Engine::Free(SceneObject& object) {
    std::size_t i = object.ownerIndex_;
    // The last object fills the gap: freeing index 1 of 4 moves index 3 to 1 and updates its
    // ownerIndex_, so the order of objects_ means nothing. The freed object lives until the
    // function returns, when objects_ is consistent again.
    std::unique_ptr<SceneObject> gone = std::move(objects_[i]);
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->ownerIndex_ = i;
    }
    objects_.pop_back();
}

void Engine::CompactLists() {
    // Once as many have gone as are left: each compaction costs no more than
    // the destroys since the last one.
    if (deadComponents_ == 0 || deadComponents_ * 2 < liveComponents_.size()) {
        return;
    }
    deadComponents_ = 0;
    auto gone = [](const Ref<Component>& c) { return c.get() == nullptr; };
    std::erase_if(liveComponents_, gone);
    std::erase_if(frameList_, gone);
    std::erase_if(physicsList_, gone);
    std::erase_if(firstFrameQueue_, gone);
}

SceneObject& Engine::Spawn(std::string_view templateName, Vec3 position, Quat rotation, Transform* parent) {
    std::string name(templateName);
    SceneLoader loader(*this, content_->TemplatePath(name).string());
    const nlohmann::json& tmpl = content_->Json(content_->TemplatePath(name));
    // If this throws, no object has been handed to Own yet.
    SceneObject* root = loader.BuildTemplate(tmpl, name);
    std::vector<std::unique_ptr<SceneObject>> built = loader.TakeObjects();
    for (auto& o : built) {
        Own(std::move(o));
    }
    root->SetName(name + "(Clone)");
    // Name, place and parent are all set before Adopt, so onCreated already sees the final values.
    root->transform().SetLocalPosition(position);
    root->transform().SetLocalRotation(rotation);
    if (parent) {
        root->transform().SetParent(parent, true);
    }
    Adopt(*root, nullptr);
    return *root;
}

// --- Lookups ------------------------------------------------------------------------

namespace {
// Goes depth first until f returns true. An inactive object, or one marked for destruction, hides
// its whole subtree.
template <class F> bool Walk(SceneObject& o, F& f) {
    if (!o.activeInHierarchy() || o.destroyRequested()) {
        return false;
    }
    if (f(o)) {
        return true;
    }
    for (int i = 0; i < o.transform().childCount(); ++i) {
        if (Walk(o.transform().child(i).object(), f)) {
            return true;
        }
    }
    return false;
}
} // namespace

SceneObject* Engine::FindWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    auto f = [&](SceneObject& o) {
        if (o.tag() == tag) {
            found = &o;
            return true;
        }
        return false;
    };
    for (SceneObject* r : roots_) {
        if (r && Walk(*r, f)) {
            break;
        }
    }
    return found;
}

std::vector<SceneObject*> Engine::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    auto f = [&](SceneObject& o) {
        if (o.tag() == tag) {
            out.push_back(&o);
        }
        // Never stops the walk, so all matches are collected.
        return false;
    };
    for (SceneObject* r : roots_) {
        if (r) {
            Walk(*r, f);
        }
    }
    return out;
}

SceneObject* Engine::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        // Only the first slash splits the path: "A/B/C" looks for a root "A" and asks its
        // transform for "B/C". Several roots may share the name, so the search goes on when one of
        // them lacks the rest.
        std::size_t slash = nameOrPath.find('/');
        std::string_view rootName = nameOrPath.substr(0, slash);
        std::string_view rest = nameOrPath.substr(slash + 1);
        for (SceneObject* r : roots_) {
            if (r && r->name() == rootName && r->activeInHierarchy()) {
                Transform* t = r->transform().Find(rest);
                if (t && t->object().activeInHierarchy()) {
                    return &t->object();
                }
            }
        }
        return nullptr;
    }
    SceneObject* found = nullptr;
    auto f = [&](SceneObject& o) {
        if (o.name() == nameOrPath) {
            found = &o;
            return true;
        }
        return false;
    };
    for (SceneObject* r : roots_) {
        if (r && Walk(*r, f)) {
            break;
        }
    }
    return found;
}

// Unlike the searches above, this includes inactive objects.
std::vector<SceneObject*> Engine::AllObjects() const {
    std::vector<SceneObject*> out;
    for (SceneObject* r : roots_) {
        if (r) {
            CollectSubtree(*r, out);
        }
    }
    return out;
}

// --- Scenes ------------------------------------------------------------------------

bool Engine::LoadScene(std::string_view nameOrPath) {
    std::string target(nameOrPath);
    // A path skips the build list check; a bare ".json" is too short to count as one.
    bool isPath = target.size() > 5 && target.ends_with(".json");
    if (!isPath && std::find(buildList_.begin(), buildList_.end(), target) == buildList_.end()) {
        Log::Error("no scene \"" + target + "\" in the build list");
        return false;
    }
    // A later request in the same frame replaces this one. True means the request was accepted,
    // not that the scene has loaded.
    pendingLoad_ = target;
    loadPending_ = true;
    return true;
}

bool Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::Error("no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    return LoadScene(buildList_[static_cast<std::size_t>(buildIndex)]);
}

// Loads at once, without the build list check or the wait for the end of the frame.
void Engine::LoadSceneNow(std::string_view nameOrPath) {
    DoLoad(std::string(nameOrPath));
}

void Engine::UnloadScene() {
    // Systems are told while the objects still exist.
    ForEachSystem([](EngineSystem& s) { s.onSceneUnloading(); });
    // A root a hook moved under one destroyed before it goes with that one.
    std::vector<Ref<SceneObject>> roots(roots_.begin(), roots_.end());
    for (const Ref<SceneObject>& r : roots) {
        if (r && !r->keptOnLoad()) {
            DestroyNow(*r);
        }
    }
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    CompactLists();
}

void Engine::DoLoad(const std::string& nameOrPath) {
    bool isPath = nameOrPath.ends_with(".json");
    std::filesystem::path file = isPath ? std::filesystem::path(nameOrPath) : content_->ScenePath(nameOrPath);
    // Parse first: a malformed file leaves the running scene untouched.
    nlohmann::json owned;
    const nlohmann::json* sceneJson = nullptr;
    // A scene given by path is read from disk each time; one given by name comes from the cache.
    if (isPath) {
        owned = ReadJsonFile(file);
        sceneJson = &owned;
    } else {
        sceneJson = &content_->Json(file);
    }
    UnloadScene();
    SceneLoader loader(*this, file.string());
    // A refused scene leaves no scene running, and no name of one.
    auto forget = [this] {
        sceneName_.clear();
        sceneFile_.clear();
        sceneIndex_ = -1;
    };
    std::vector<SceneObject*> roots;
    std::vector<std::unique_ptr<SceneObject>> built;
    try {
        roots = loader.BuildScene(*sceneJson);
        // Objects reach the engine only after the whole scene has been built.
        built = loader.TakeObjects();
    } catch (const ContentError&) {
        forget();
        throw;
    }
    std::string name = isPath ? file.stem().string() : nameOrPath;
    // A name in the file wins over the requested one, and the build index is looked up by it: it
    // is -1 if that name is not in the list.
    if (sceneJson->contains("name") && (*sceneJson)["name"].is_string()) {
        name = (*sceneJson)["name"].get<std::string>();
    }
    sceneName_ = name;
    sceneFile_ = file.string();
    auto it = std::find(buildList_.begin(), buildList_.end(), name);
    sceneIndex_ = it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
    for (auto& o : built) {
        Own(std::move(o));
    }
    // At this point the objects are owned, but no component is registered and no creation hook has
    // run.
    ForEachSystem([](EngineSystem& s) { s.onSceneBuilt(); });
    // Creation hooks of the whole scene by type priority, then file order.
    std::vector<Component*> on;
    std::vector<Component*> off;
    // All roots are registered first and activated together below, so priority holds across the
    // whole scene and not just within each root.
    for (SceneObject* r : roots) {
        std::vector<SceneObject*> subtree;
        CollectSubtree(*r, subtree);
        for (SceneObject* o : subtree) {
            o->live_ = true;
            for (auto& c : o->components_) {
                ComponentAdded(*c);
            }
        }
        AddRoot(*r);
    }
    for (SceneObject* r : roots) {
        r->UpdateActiveInHierarchy(true, on, off);
    }
    std::stable_sort(on.begin(), on.end(),
                     [](Component* a, Component* b) { return a->type().priority < b->type().priority; });
    RunActivation(on);
    try {
        ForEachSystem([](EngineSystem& s) { s.onSceneStarted(); });
    } catch (const ContentError&) {
        // Hooks have already run by now, so the scene is taken down in the regular way before the
        // error goes on.
        UnloadScene();
        forget();
        throw;
    }
    // Works on a copy, so a listener may add or remove listeners. One removed during this loop is
    // still called this time.
    auto listeners = sceneLoadedListeners_;
    for (auto& [id, fn] : listeners) {
        fn(*this);
    }
}

int Engine::AddSceneLoadedListener(std::function<void(Engine&)> listener) {
    int id = nextListenerId_++;
    sceneLoadedListeners_.emplace_back(id, std::move(listener));
    return id;
}

void Engine::RemoveSceneLoadedListener(int id) {
    std::erase_if(sceneLoadedListeners_, [id](const auto& p) { return p.first == id; });
}

bool Engine::OpenUrl(std::string_view url) {
    // An empty address is refused silently, any other refused one with a warning.
    if (url.empty() || !IsOpenableUrl(url)) {
        if (!url.empty()) {
            Log::Warning("not opening \"" + std::string(url) +
                         "\": only http and https addresses are opened");
        }
        return false;
    }
    return urlOpener_(std::string(url));
}

} // namespace platform
