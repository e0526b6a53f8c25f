#pragma once
// Scene objects and their transforms.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Position, rotation and scale of a scene object, relative to its parent.
/// World values are computed through the parents on demand.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& object() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return ToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    /// The product of the scales down the hierarchy (rotations ignored).
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    Vec3 eulerAngles() const { return ToEuler(rotation()); }
    void SetEulerAngles(Vec3 e) { SetRotation(Euler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * axis::forward; }
    Vec3 right() const { return rotation() * axis::right; }
    Vec3 up() const { return rotation() * axis::up; }

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }

    /// Turns about an axis given in world space, by degrees.
    void Rotate(Vec3 worldAxis, float degrees);
    /// Turns so that forward points at `target`.
    void LookAt(Vec3 target, Vec3 worldUp = axis::up);

    Transform* parent() const;
    /// Re-parents, keeping the world pose unless `keepWorld` is false.
    /// A null parent makes the object a root of its scene.
    void SetParent(Transform* parent, bool keepWorld = true);
    int childCount() const;
    Transform& child(int index) const;
    /// A descendant by name or by path ("Player/FPSController"); null if none.
    /// Inactive children are found too.
    Transform* Find(std::string_view path) const;

    /// Bumped whenever this transform or any parent moves; lets the physics
    /// and navigation layers notice moves made by code.
    std::uint64_t version() const;

private:
    friend class SceneObject;
    void Changed();
    SceneObject* owner_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    std::uint64_t version_ = 1;
};

/// An entity of the scene: name, tag, layer, active flag, transform and
/// components. The scene owns it; the engine destroys it at the end of the
/// frame in which Destroy was asked for.
class SceneObject {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Engine& engine() const { return *engine_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    /// Sets the tag; it must be one of the project's tags (an unknown tag is
    /// logged as an error and ignored).
    void SetTag(std::string_view tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);

    /// The object's own active flag.
    bool activeSelf() const { return activeSelf_; }
    /// Active, and every parent active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activates or deactivates. Activation runs the creation hooks of
    /// components not yet created, then their enabled hooks, depth first,
    /// inside this call. Deactivation runs disabled hooks and ends the
    /// routines of the whole subtree.
    void SetActive(bool active);

    /// Survives scene loads (the ad controller). Only for root objects.
    void KeepOnLoad();
    bool keptOnLoad() const { return keepOnLoad_; }

    /// Path from the scene root, "PlayerRoot/Player/FPSController".
    std::string path() const;
    bool destroyRequested() const { return destroyRequested_; }
    /// Its slot in the engine's handle table (what a Ref to it holds).
    HandleSlot handleSlot() const { return handle_; }

    // --- Components. ------------------------------------------------------
    /// Adds a component of a registered type; its creation hook runs at once
    /// when the object is active and the scene has started.
    template <class T> T& AddComponent();
    Component& AddComponent(const TypeInfo& type);
    /// The first component of type T (or derived), enabled or not.
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    /// Searches this object then its descendants (inactive ones only when
    /// `includeInactive`).
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// Searches this object then its parents.
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Transform;
    friend class Engine;
    friend class Component;
    friend class SceneLoader;
    void UpdateActiveInHierarchy(bool parentActive, std::vector<Component*>& becameActive,
                                 std::vector<Component*>& becameInactive);
    void AttachComponent(std::unique_ptr<Component> c, const TypeInfo& type);
    /// Lets go of its handle and its components' (just before it is freed).
    void ReleaseHandles();

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // false until placed in a running scene
    bool keepOnLoad_ = false;
    bool destroyRequested_ = false;
    bool live_ = false; // placed in a scene whose hooks have started
    Transform transform_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    HandleSlot handle_;
    std::size_t ownerIndex_ = 0; // in the engine's list of every object
    std::size_t rootIndex_ = 0;  // in the engine's roots, while a root
};

/// Activates or deactivates `object` when there is one: for a reference the
/// scene may leave empty (an optional part of a cutscene or a hint).
inline void SetActiveIfAny(SceneObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

template <class T> T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
        }
    }
    return out;
}

template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && live_) {
        return nullptr;
    }
    if (T* t = GetComponent<T>()) {
        return t;
    }
    for (SceneObject* c : children_) {
        if (T* t = c->GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_ && live_) {
        return out;
    }
    for (T* t : GetComponents<T>()) {
        out.push_back(t);
    }
    for (SceneObject* c : children_) {
        for (T* t : c->GetComponentsInChildren<T>(includeInactive)) {
            out.push_back(t);
        }
    }
    return out;
}

template <class T> T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (T* t = o->GetComponent<T>()) {
            return t;
        }
    }
    return nullptr;
}

} // namespace platform
