#pragma once
// A rigid body: makes its object (and the colliders below it) move under
// physics. A dynamic body drives its transform; setting that transform from
// code teleports the body. A kinematic body follows its transform (a tool
// held as a child of the hand) and pushes dynamic bodies without being
// pushed back.
//
// Light, fast bodies are kept in the level: the spin is capped
// (maxAngularVelocity), a body that moves further in one step than its own
// inner radius is swept as a sphere against what it would pass through
// (Bullet's continuous collision detection), and a body that still leaves
// the level's bounds is put back where it last lay still (PhysicsWorld).

#include "platform/physics/Collision.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {

namespace physics_detail {
struct BodySlot;
struct ColliderAccess;
} // namespace physics_detail

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float kg);
    /// Linear drag (per second): velocity is divided by 1 + drag * step each step.
    float drag() const { return drag_; }
    void SetDrag(float d);
    /// Angular drag (per second), the same rule for the spin.
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void SetKinematic(bool on);
    /// The cap on the spin (radians per second), held after every impulse,
    /// torque and step. A light body given a large torque impulse turns at
    /// this speed instead of thousands of radians per second.
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float radiansPerSecond);
    /// Frozen rotation about the world axes.
    bool freezeRotationX() const { return freezeX_; }
    bool freezeRotationY() const { return freezeY_; }
    bool freezeRotationZ() const { return freezeZ_; }
    void SetFreezeRotation(bool x, bool y, bool z);
    void SetFreezeRotation(bool all) { SetFreezeRotation(all, all, all); }

    /// Velocity of the centre of mass (units/s).
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    /// Spin in radians per second about the world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);
    /// The body's pose as the physics world has it.
    Vec3 position() const;
    Quat rotation() const;
    /// World position of the centre of mass.
    Vec3 worldCenterOfMass() const;

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    /// Kinematic: moves there during the next physics step (pushing what is
    /// in the way). Dynamic: placed there at once.
    void MovePosition(Vec3 p);
    /// The rotation request: a kinematic body turns there during the next
    /// physics step; a dynamic one at once.
    void MoveRotation(Quat q);

    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

    static void Reflect(TypeBuilder<Rigidbody>& t);

private:
    friend class PhysicsWorld;
    friend struct physics_detail::ColliderAccess;
    void Changed(bool rebuild);
    /// Holds the Bullet body's spin to maxAngularVelocity.
    void CapSpin();
    physics_detail::BodySlot* slot_ = nullptr;
    float mass_ = 1.0f;         ///< kg
    float drag_ = 0.0f;         ///< per second
    float angularDrag_ = 0.05f; ///< per second
    /// rad/s: a bit over a turn per second, as fast as a tossed key or a
    /// tumbling tool plausibly spins; a swinging body stays well below it.
    float maxAngularVelocity_ = 7.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezeX_ = false;
    bool freezeY_ = false;
    bool freezeZ_ = false;
    Vec3 velocity_{0.0f}; ///< kept while the body is not in the world
    Vec3 angularVelocity_{0.0f};
};

} // namespace platform
