#pragma once
// What the physics world reports: contacts between colliders, the character
// mover's touches, and the answers of ray and sphere queries.

#include "platform/math/Math.h"

#include <array>
#include <string_view>

namespace platform {

class Collider;
class Rigidbody;
class CharacterMover;
class SceneObject;

/// An axis-aligned box in world space.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f}; ///< half the size on each axis (world units)
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool Contains(Vec3 p) const {
        Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
};

/// A solid contact that began, as seen by one of the two sides.
struct Collision {
    Collider* collider = nullptr;     ///< the other side's collider
    Rigidbody* rigidbody = nullptr;   ///< the other side's rigid body, if any
    SceneObject* object = nullptr;    ///< the other side's hit object (its body's owner, else its own)
    Collider* thisCollider = nullptr; ///< the receiving side's collider
    Vec3 point{0.0f};                 ///< a contact point (world)
    Vec3 normal{0.0f};                ///< contact normal, pointing from the other side towards this one
    Vec3 relativeVelocity{0.0f};      ///< this side's velocity minus the other's at the point (units/s)
    float relativeSpeed = 0.0f;       ///< length of relativeVelocity (units/s)
};

/// A collider the character mover touched during a move.
struct MoverHit {
    CharacterMover* mover = nullptr;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; ///< the touched collider's rigid body, if any
    SceneObject* object = nullptr;  ///< the touched collider's hit object
    Vec3 point{0.0f};               ///< contact point (world)
    Vec3 normal{0.0f};              ///< surface normal at the point, facing the mover
    Vec3 moveDirection{0.0f};       ///< direction of the sweep that touched it
    float moveLength = 0.0f;        ///< length of the whole move (world units)
};

/// The nearest hit of a ray or sphere query.
struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f; ///< along the query's direction (world units)
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    /// The owner of the collider's rigid body when it has one, else the
    /// collider's own object.
    SceneObject* object = nullptr;
};

/// Which sides of the character mover a move touched (a bit set).
namespace collision_flags {
constexpr int None = 0;
constexpr int Sides = 1;
constexpr int Above = 2;
constexpr int Below = 4;
} // namespace collision_flags

/// How a force given to a rigid body is applied.
enum class ForceMode {
    Force,          ///< continuous, mass-dependent (newtons, over the step)
    Acceleration,   ///< continuous, mass-independent
    Impulse,        ///< instant change of momentum
    VelocityChange, ///< instant change of velocity, mass-independent
};

/// Whether a query reports trigger colliders.
enum class QueryTriggers {
    UseGlobal, ///< the world's default (PhysicsWorld::queriesHitTriggers, off unless changed)
    Ignore,
    Collide,
};

template <class E> struct EnumNames;
template <> struct EnumNames<ForceMode> {
    static constexpr std::array<std::string_view, 4> names{"Force", "Acceleration", "Impulse",
                                                           "VelocityChange"};
};

} // namespace platform
