#pragma once
// Colliders: the shapes that the physics world knows a scene object by.
// A collider without a rigid body above it is static (it follows its
// transform when code moves it); the colliders below a rigid body's object
// form that body's shape. Colliders follow their object's world scale.

#include "platform/physics/Collision.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <memory>

class btCollisionShape;

namespace platform {

class PhysicsWorld;
namespace physics_detail {
struct ColliderSlot;
struct ColliderAccess;
} // namespace physics_detail

class Collider : public Component {
public:
    ~Collider() override;

    /// A trigger reports overlaps and blocks nothing.
    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool on);
    /// A query-only shape is seen by ray and sphere queries (on its object's
    /// layer) and touches nothing: no contacts, it blocks neither bodies nor
    /// character movers, adds nothing to its body's mass and stays out of
    /// the navigation mesh. It follows its rigid body, if it has one. Small
    /// objects carry one, larger than their mesh, so that the look ray finds
    /// them from where the player stands.
    bool isQueryOnly() const { return queryOnly_; }
    void SetQueryOnly(bool on);
    /// Centre of the shape in the object's local space.
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 c);

    /// The rigid body this collider belongs to (on its object or a parent),
    /// or null for a static collider. Only while the collider is enabled and
    /// active.
    Rigidbody* attachedRigidbody() const;
    /// The object a query reports for this collider: the owner of its rigid
    /// body when it has one, else its own object.
    SceneObject& hitObject() const;
    /// The world-space box around the shape.
    virtual Bounds bounds() const;

    /// Whether `worldPoint` lies inside the shape (queries skip colliders
    /// that contain their start).
    bool ContainsPoint(Vec3 worldPoint) const;

    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

protected:
    /// Solid and not moved by a rigid body: part of the walkable layout.
    bool IsStaticSolid() const;
    /// The world pose of the shape: the object's rotation, the centre
    /// carried through the object's transform.
    virtual Vec3 ShapeCenter() const;
    virtual Quat ShapeRotation() const;
    /// Builds the Bullet shape for a world scale.
    virtual std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const = 0;
    /// Half extents of the shape in its own frame (world units).
    virtual Vec3 LocalExtents(Vec3 scale) const = 0;
    /// Whether a point in the shape's own frame (world units) is inside.
    virtual bool LocalContains(Vec3 p, Vec3 scale) const = 0;
    /// Volume (cubic world units), for a body's centre of mass.
    virtual float Volume(Vec3 scale) const = 0;
    /// Whether the collider can be part of a rigid body's shape (meshes
    /// and character movers cannot).
    virtual bool CanJoinBody() const { return true; }
    /// Tells the world that the shape's dimensions changed.
    void ShapeChanged();

    template <class T> static void ReflectCollider(TypeBuilder<T>& t) {
        t.Field("isTrigger", &T::isTrigger_);
        t.Field("queryOnly", &T::queryOnly_);
        t.Field("center", &T::center_);
    }

    bool isTrigger_ = false;
    bool queryOnly_ = false;
    Vec3 center_{0.0f};

private:
    friend class PhysicsWorld;
    friend class CharacterMover;
    friend struct physics_detail::ColliderAccess;
    physics_detail::ColliderSlot* slot_ = nullptr;
};

/// A box of `size` (local units) around the centre.
class BoxCollider : public Collider {
public:
    Vec3 size() const { return size_; }
    void SetSize(Vec3 s);
    static void Reflect(TypeBuilder<BoxCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    Vec3 LocalExtents(Vec3 scale) const override;
    bool LocalContains(Vec3 p, Vec3 scale) const override;
    float Volume(Vec3 scale) const override;

private:
    Vec3 size_{1.0f};
};

/// A sphere; the largest axis of the world scale scales its radius.
class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    /// Radius in world units.
    float WorldRadius(Vec3 scale) const;
    static void Reflect(TypeBuilder<SphereCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    Vec3 LocalExtents(Vec3 scale) const override;
    bool LocalContains(Vec3 p, Vec3 scale) const override;
    float Volume(Vec3 scale) const override;

private:
    float radius_ = 0.5f;
};

/// A capsule along the object's local y axis; `height` includes both caps
/// and is never less than twice the radius.
class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    float height() const { return height_; }
    void SetRadius(float r);
    void SetHeight(float h);
    static void Reflect(TypeBuilder<CapsuleCollider>& t);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    Vec3 LocalExtents(Vec3 scale) const override;
    bool LocalContains(Vec3 p, Vec3 scale) const override;
    float Volume(Vec3 scale) const override;

private:
    /// World radius and half length of the straight part.
    void WorldDims(Vec3 scale, float& r, float& halfLine) const;
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

} // namespace platform
