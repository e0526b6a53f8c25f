#pragma once
// The physics world: one Bullet dynamics world per engine, reached with
// engine.Require<PhysicsWorld>(). Colliders, rigid bodies, joints and
// character movers register themselves while they are enabled and active.
//
// Each fixed step (after every component's physics step) the world:
//   1. brings Bullet up to date with what code changed: bodies and colliders
//      added or removed, kinematic bodies and static colliders moved by their
//      transforms, dynamic bodies whose transform was set (teleported);
//   2. steps Bullet once by exactly the fixed step;
//   3. caps each dynamic body's spin; a body that left the level's bounds
//      (the box around the static solid colliders, 2 units wider to the
//      sides and below, open above) or that has sunk into static solid
//      geometry (its inner sphere, a few centimetres at the least, wholly inside) is put back where it last lay still, with a log line;
//   4. writes the dynamic bodies' poses back to their transforms, and moves
//      the query-only shapes that ride on them;
//   5. reports contacts: trigger enter, stay and exit, collision enter.
// Dynamic bodies are swept as a sphere of their inner radius (Bullet's
// continuous collision detection) whenever a step would carry them further
// than that radius, so that small fast bodies do not pass through walls.
// Queries see the world as of the last step, plus colliders enabled or
// disabled since and the character movers' own moves; SyncTransforms (or
// autoSyncTransforms) makes them see transforms moved by code as well.

#include "platform/physics/Collision.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class btDiscreteDynamicsWorld;

namespace platform {

namespace physics_detail {
struct WorldImpl;
struct ColliderSlot;
struct BodySlot;
} // namespace physics_detail

class Joint;

class PhysicsWorld : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Engine& engine() const { return *engine_; }

    /// Gravity (units/s^2); (0, -9.81, 0) to begin with.
    Vec3 gravity() const { return gravity_; }
    void SetGravity(Vec3 g);
    /// Whether queries asked with QueryTriggers::UseGlobal hit triggers.
    bool queriesHitTriggers = false;
    /// Brings the world up to date with moved transforms before each query.
    bool autoSyncTransforms = false;

    /// The nearest hit along a ray, skipping colliders that contain the
    /// origin, colliders on layers outside `mask` and (unless asked)
    /// triggers. `direction` need not be normalised.
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = 1e6f,
                                      LayerMask mask = LayerMask::All(),
                                      QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// Every hit along the ray by the same rules, nearest first.
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = 1e6f,
                                       LayerMask mask = LayerMask::All(),
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// The nearest hit of a sphere swept along a ray. Colliders the sphere
    /// overlaps at its start are not reported. The colliders and bodies of
    /// `caster` and of the objects below it are left out before Bullet
    /// tests them: a probe that starts inside its caster's own capsule would
    /// otherwise have Bullet solve that overlap on every call, only for the
    /// hit to be thrown away.
    std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance = 1e6f,
                                         LayerMask mask = LayerMask::All(),
                                         QueryTriggers triggers = QueryTriggers::UseGlobal,
                                         const SceneObject* caster = nullptr);

    /// Whether the solid shapes of `body` (the colliders on it and below it
    /// that are on, neither triggers nor query-only), carried with it to
    /// `position` and `rotation`, stay clear of the fixed level: no static
    /// solid collider cuts into them deeper than `tolerance` (world units).
    /// A thing let go of is placed by it where it fits.
    bool Fits(const SceneObject& body, Vec3 position, Quat rotation, float tolerance = 0.005f);

    /// Takes over transforms moved by code at once, without stepping.
    void SyncTransforms();
    /// Takes over components added, removed or reshaped since the last step.
    void Refresh();

    /// The Bullet world behind it (benchmarks compare against it).
    btDiscreteDynamicsWorld& bullet();

    /// The frame's physics phase, after every component's physics step:
    /// advances the world by `dt` and reports the contacts.
    void Step(float dt);

    // --- Used by the physics components. ------------------------------------
    void AddCollider(Collider& c);
    /// Takes a collider out; `report` sends trigger exits for its overlaps
    /// (not while the scene is being torn down).
    void RemoveCollider(Collider& c, bool report = true);
    void ColliderShapeChanged(Collider& c);
    /// Counts static solid colliders (no rigid body, not a trigger) coming
    /// and going after the scene was built: a dug wall or a sawn door opens
    /// a way, and the navigation mesh is gathered again when this moves.
    std::uint64_t staticColliderChanges() const { return staticColliderChanges_; }
    void StaticColliderChanged() { ++staticColliderChanges_; }
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    /// A body's settings changed; `rebuild` when its mass or kind changed.
    void BodyChanged(Rigidbody& b, bool rebuild);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);
    /// Makes sure a body exists in Bullet with its current shape.
    void EnsureBody(Rigidbody& b);
    /// The Bullet state behind the components.
    physics_detail::WorldImpl& impl() { return *impl_; }

private:
    friend class CharacterMover;
    void UpdateStructure();
    void Bind(physics_detail::ColliderSlot& s, physics_detail::BodySlot* into);
    void Unbind(physics_detail::ColliderSlot& s, bool rebuildNow);
    void RebuildBody(physics_detail::BodySlot& b);
    void ApplySettings(physics_detail::BodySlot& b);
    void SetUpSweep(physics_detail::BodySlot& b);
    void MeasureLevel();
    bool InLevel(Vec3 p);
    bool Buried(const physics_detail::BodySlot& b, Vec3 centreOfMass);
    void KeepInLevel(physics_detail::BodySlot& b);
    void FollowQueryShapes();
    void BuildJoint(Joint& j);
    void DropJointsOn(const physics_detail::BodySlot& b);
    void SyncPoses(float dt);
    void WriteBack();
    void ReportContacts();
    void ExitPairsOf(Collider& c);

    Engine* engine_;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::unique_ptr<physics_detail::WorldImpl> impl_;
    std::uint64_t staticColliderChanges_ = 0;
};

/// The world an engine's physics components use (created on first use).
PhysicsWorld& PhysicsOf(Engine& engine);

} // namespace platform
