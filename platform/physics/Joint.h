#pragma once
// A joint holding its object's rigid body to another body or to a fixed
// point of the world: the hanging body on its hook. Three kinds:
//   Ball  - the anchor points stay together, any rotation (a chain link);
//   Hinge - rotation about `axis` only, optionally between two angles;
//   Cone  - the body swings within a cone about `axis` and twists a little.
// The joint is built when the physics world next steps, from the pose the
// bodies have then; with autoConfigureConnectedAnchor the connected anchor
// is the point where the own anchor is at that moment.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <array>
#include <memory>
#include <string_view>

class btTypedConstraint;

namespace platform {

class Rigidbody;

enum class JointKind { Ball, Hinge, Cone };
template <class E> struct EnumNames;
template <> struct EnumNames<JointKind> {
    static constexpr std::array<std::string_view, 3> names{"Ball", "Hinge", "Cone"};
};

class Joint : public Component {
public:
    ~Joint() override;

    JointKind kind = JointKind::Ball;
    /// The body held to; null holds to the world.
    Ref<Rigidbody> connectedBody;
    /// Where the joint sits on this object (local units).
    Vec3 anchor{0.0f};
    /// Where it sits on the connected body (its local units), or in the world
    /// when there is no connected body. Ignored with autoConfigureConnectedAnchor.
    Vec3 connectedAnchor{0.0f};
    bool autoConfigureConnectedAnchor = true;
    /// Hinge axis, or the cone's middle axis (this object's local space).
    Vec3 axis{1.0f, 0.0f, 0.0f};
    /// Hinge: whether the angle is limited to [lowerAngle, upperAngle] (degrees).
    bool useLimits = false;
    float lowerAngle = -45.0f;
    float upperAngle = 45.0f;
    /// Cone: the widest swing away from the axis, and the twist about it (degrees).
    float swingLimit = 60.0f;
    float twistLimit = 20.0f;
    /// Whether the two bodies still collide with each other.
    bool enableCollision = false;

    /// Rebuilds the joint at the next step after fields were changed by code.
    void Rebuild();

    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

    static void Reflect(TypeBuilder<Joint>& t);

private:
    friend class PhysicsWorld;
    bool registered_ = false;
    bool dirty_ = true;
    bool anchored_ = false;     ///< connected anchor resolved once
    Vec3 resolvedConnected_{0}; ///< connected body's local point, or world point
    std::unique_ptr<btTypedConstraint> constraint_;
    const void* builtA_ = nullptr; ///< the Bullet bodies the constraint was built on
    const void* builtB_ = nullptr;
};

} // namespace platform
