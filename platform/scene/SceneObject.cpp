/*
 * Keeps the hierarchy of scene objects: poses stored relative to the parent, active flags passed
 * down the tree, and components attached to their object. World poses are computed by walking up
 * the parents on each call, while version bumps and active flags are pushed down to the children.
 * The two classes work on each other's private state, since the parent and child links live in the
 * object and not in its transform. Changes to activity first update the flags of a whole subtree
 * and collect the affected components, and then hand those lists to the engine, which runs the
 * hooks. Objects that are not yet live only record their settings.
 */
#include "platform/scene/SceneObject.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <algorithm>

namespace platform {

// --- Transform ---------------------------------------------------------------

void Transform::Changed() {
    // Descendants are bumped too, because their world pose depends on this transform although
    // their local values stay the same. The cost of a move therefore grows with the size of the
    // subtree.
    ++version_;
    for (SceneObject* c : owner_->children_) {
        c->transform_.Changed();
    }
}

std::uint64_t Transform::version() const {
    std::uint64_t v = version_;
    return v;
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Changed();
}

void Transform::SetLocalRotation(Quat q) {
    // Normalized on the way in, since composed rotations and their inverses are used as unit
    // quaternions.
    localRotation_ = glm::normalize(q);
    Changed();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Changed();
}

Transform* Transform::parent() const {
    return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

Mat4 Transform::localToWorld() const {
    Mat4 local = Compose(localPosition_, localRotation_, localScale_);
    if (Transform* p = parent()) {
        return p->localToWorld() * local;
    }
    return local;
}

Mat4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

Vec3 Transform::position() const {
    if (Transform* p = parent()) {
        // Only the parent's matrix matters here: an object's own rotation and scale don't move its
        // origin.
        return p->TransformPoint(localPosition_);
    }
    return localPosition_;
}

Quat Transform::rotation() const {
    if (Transform* p = parent()) {
        return p->rotation() * localRotation_;
    }
    return localRotation_;
}

Vec3 Transform::lossyScale() const {
    if (Transform* p = parent()) {
        return p->lossyScale() * localScale_;
    }
    return localScale_;
}

void Transform::SetPosition(Vec3 p) {
    if (Transform* par = parent()) {
        localPosition_ = par->InverseTransformPoint(p);
    } else {
        localPosition_ = p;
    }
    Changed();
}

void Transform::SetRotation(Quat q) {
    if (Transform* par = parent()) {
        // World rotation is parent * local, so the local one that yields q is inverse(parent) * q.
        localRotation_ = glm::normalize(glm::inverse(par->rotation()) * q);
    } else {
        localRotation_ = glm::normalize(q);
    }
    Changed();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // w = 1 makes the translation apply; directions go through the rotation alone.
    return Vec3(localToWorld() * Vec4(local, 1.0f));
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3(worldToLocal() * Vec4(world, 1.0f));
}

void Transform::Rotate(Vec3 worldAxis, float degrees) {
    // Multiplying on the left turns about the world axis; on the right it would turn about the
    // object's own axis.
    SetRotation(AngleAxis(degrees, worldAxis) * rotation());
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    SetRotation(LookRotation(target - position(), worldUp));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    SceneObject* np = newParent ? &newParent->object() : nullptr;
    if (np == owner_->parent_) {
        return;
    }
    // The walk starts at the new parent itself, so parenting an object to itself is refused as
    // well. A cycle would make the recursive walks up and down the tree endless.
    for (SceneObject* a = np; a; a = a->parent_) {
        if (a == owner_) {
            Log::Error("cannot parent \"" + owner_->name() + "\" under its own descendant");
            return;
        }
    }
    // The world pose must be read before the links change, as it is computed through the old
    // parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    SceneObject* old = owner_->parent_;
    if (old) {
        std::erase(old->children_, owner_);
    } else if (owner_->live_) {
        // The engine is told of a lost root while parent_ is still null, and of a new root only
        // once parent_ has been cleared.
        owner_->engine().RootsChanged(*owner_, false);
    }
    owner_->parent_ = np;
    if (np) {
        np->children_.push_back(owner_);
    } else if (owner_->live_) {
        owner_->engine().RootsChanged(*owner_, true);
    }
    if (keepWorld) {
        Vec3 ps = np ? newParent->lossyScale() : Vec3(1.0f);
        localPosition_ = np ? newParent->InverseTransformPoint(wp) : wp;
        localRotation_ = np ? glm::normalize(glm::inverse(newParent->rotation()) * wr) : wr;
        // Divides out the new parent's scale per axis: world scale 6 under a parent scaled 2 gives
        // local 3. An axis where the parent's scale is 0 takes the world value, which avoids
        // dividing by zero.
        localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    Changed();
    if (owner_->live_) {
        bool parentActive = np ? np->activeInHierarchy_ : true;
        std::vector<Component*> on;
        std::vector<Component*> off;
        // The new parent may differ in activity from the old one, so the flags are worked out
        // again for the moved subtree.
        owner_->UpdateActiveInHierarchy(parentActive, on, off);
        owner_->engine().RunDeactivation(off);
        owner_->engine().RunActivation(on);
    }
}

int Transform::childCount() const {
    return static_cast<int>(owner_->children_.size());
}

Transform& Transform::child(int index) const {
    return owner_->children_.at(static_cast<std::size_t>(index))->transform_;
}

// Each path part is matched against direct children only, and the first match is final: with two
// children named "A", "A/B" looks for "B" under the first alone. "Player/FPSController" takes
// "Player", then searches its children for "FPSController". Empty parts and "." are skipped, so an
// empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const SceneObject* cur = owner_;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        const SceneObject* next = nullptr;
        for (SceneObject* c : cur->children_) {
            if (c->name() == part && !c->destroyRequested_) {
                next = c;
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        cur = next;
    }
    return const_cast<Transform*>(&cur->transform_);
}

// --- SceneObject ---------------------------------------------------------------

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)),
      transform_(*this), handle_{&engine.handles(), engine.handles().Allocate()} {}

SceneObject::~SceneObject() {
    ReleaseHandles();
}

void SceneObject::ReleaseHandles() {
    handle_.table->Release(handle_.id);
    for (auto& c : components_) {
        // A component gets its table when it is attached; a slot without one has nothing to
        // release.
        if (c->handle_.table) {
            c->handle_.table->Release(c->handle_.id);
        }
    }
}

void SceneObject::SetTag(std::string_view tag) {
    if (!engine_->tags().HasTag(tag)) {
        Log::Error("unknown tag \"" + std::string(tag) + "\" for \"" + name_ + "\"");
        return;
    }
    tag_ = std::string(tag);
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("layer " + std::to_string(layer) + " out of range for \"" + name_ + "\"");
        return;
    }
    layer_ = layer;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    // Before the object goes live only its own flag is stored, and no hook runs.
    if (!live_) {
        return;
    }
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    std::vector<Component*> on;
    std::vector<Component*> off;
    UpdateActiveInHierarchy(parentActive, on, off);
    engine_->RunDeactivation(off);
    engine_->RunActivation(on);
}

// Recomputes the flag for this object and its descendants, listing components whose state flipped,
// parents before children. Running no hooks here means that they later see the subtree's flags
// already settled. An object waiting to be destroyed counts as inactive, and so does everything
// below it.
void SceneObject::UpdateActiveInHierarchy(bool parentActive, std::vector<Component*>& becameActive,
                                          std::vector<Component*>& becameInactive) {
    bool now = parentActive && activeSelf_ && !destroyRequested_;
    bool was = activeInHierarchy_;
    activeInHierarchy_ = now;
    if (now != was) {
        for (auto& c : components_) {
            (now ? becameActive : becameInactive).push_back(c.get());
        }
    }
    for (SceneObject* c : children_) {
        c->UpdateActiveInHierarchy(now, becameActive, becameInactive);
    }
}

void SceneObject::KeepOnLoad() {
    if (parent_) {
        Log::Warning("\"" + name_ + "\" survives scene loads only as a root object; detaching it");
        // SetParent keeps the world pose by default, so detaching doesn't move the object.
        transform_.SetParent(nullptr);
    }
    keepOnLoad_ = true;
}

std::string SceneObject::path() const {
    std::string p = name_;
    for (const SceneObject* o = parent_; o; o = o->parent_) {
        p = o->name_ + "/" + p;
    }
    return p;
}

Component& SceneObject::AddComponent(const TypeInfo& type) {
    // Checked before anything is created, so a failed call leaves the object unchanged.
    if (!type.create) {
        throw ContentError("type \"" + type.name + "\" is not a component");
    }
    std::unique_ptr<Component> c = type.create();
    Component& ref = *c;
    // Attaching comes first so that the hooks find the component's object, type and handle set.
    AttachComponent(std::move(c), type);
    if (live_ && activeInHierarchy_) {
        std::vector<Component*> list{&ref};
        engine_->RunActivation(list);
    }
    return ref;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c, const TypeInfo& type) {
    c->object_ = this;
    c->type_ = &type;
    c->handle_ = HandleSlot{handle_.table, handle_.table->Allocate()};
    // The object owns the component from here on. The vector holds pointers, so references to
    // components stay valid when it grows.
    components_.push_back(std::move(c));
    if (live_) {
        engine_->ComponentAdded(*components_.back());
    }
}

} // namespace platform
