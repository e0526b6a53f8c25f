// The physics world's joints: registered with the world, built as Bullet
// constraints between a body and its connected body (or the world), and
// dropped when a body they hold is rebuilt.

#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

#include <algorithm>
#include <memory>

namespace platform {

using namespace physics_detail;

// No constraint is made here: the joint is only marked dirty for BuildJoint. Clearing anchored_
// makes that build work out the connected anchor afresh, and a second call for a registered joint
// changes nothing.
void PhysicsWorld::AddJoint(Joint& j) {
    if (j.registered_) {
        return;
    }
    j.registered_ = true;
    j.dirty_ = true;
    j.anchored_ = false;
    impl_->joints.push_back(&j);
    impl_->structureDirty = true;
}

void PhysicsWorld::RemoveJoint(Joint& j) {
    // Bullet's world keeps a plain pointer to the constraint, so it has to be taken out before
    // reset() frees it.
    if (j.constraint_) {
        impl_->world.removeConstraint(j.constraint_.get());
        j.constraint_.reset();
    }
    j.registered_ = false;
    std::erase(impl_->joints, &j);
}

// --- Joints ---------------------------------------------------------------------------

void PhysicsWorld::DropJointsOn(const BodySlot& b) {
    if (!b.body) {
        return;
    }
    for (Joint* j : impl_->joints) {
        // The joint may hold the body at either end, so both pointers recorded by BuildJoint are
        // compared.
        if (j->constraint_ && (j->builtA_ == b.body.get() || j->builtB_ == b.body.get())) {
            impl_->world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
            // anchored_ stays set, so the rebuilt joint keeps its connected anchor instead of
            // taking a new one from wherever the bodies are by then.
            j->dirty_ = true;
            impl_->structureDirty = true;
        }
    }
}

void PhysicsWorld::BuildJoint(Joint& j) {
    if (j.constraint_) {
        impl_->world.removeConstraint(j.constraint_.get());
        j.constraint_.reset();
    }
    // Cleared before the checks below, so a joint that fails them logs its error once and is not
    // dirty again until something marks it.
    j.dirty_ = false;
    Rigidbody* own = j.object().GetComponent<Rigidbody>();
    if (!own || !own->slot_ || !own->slot_->body) {
        Log::Error("joint on \"" + j.object().path() + "\" needs an enabled rigid body on the same object");
        return;
    }
    BodySlot* other = j.connectedBody ? j.connectedBody->slot_ : nullptr;
    if (j.connectedBody && (!other || !other->body)) {
        Log::Error("joint on \"" + j.object().path() + "\": its connected body is not enabled");
        return;
    }
    btRigidBody& a = *own->slot_->body;
    btRigidBody& b = other ? *other->body : btTypedConstraint::getFixedBody();
    Vec3 pivotWorld = j.transform().TransformPoint(j.anchor);
    // The connected anchor is fixed at the first successful build, in the connected body's space
    // or in world space without one. With the pivot at (0, 2, 0) and an unrotated, unscaled body
    // at (0, 5, 0), it becomes (0, -3, 0).
    if (!j.anchored_) {
        if (j.autoConfigureConnectedAnchor) {
            j.resolvedConnected_ =
                other ? j.connectedBody->transform().InverseTransformPoint(pivotWorld) : pivotWorld;
        } else {
            j.resolvedConnected_ = j.connectedAnchor;
        }
        j.anchored_ = true;
    }
    Vec3 pivotWorldB =
        other ? j.connectedBody->transform().TransformPoint(j.resolvedConnected_) : j.resolvedConnected_;
    Vec3 axisWorld = NormalizedOrZero(j.transform().TransformDirection(j.axis));
    if (axisWorld == Vec3(0.0f)) {
        axisWorld = axis::right;
    }
    btTransform ta = a.getWorldTransform();
    // The fixed body stands at the world's origin, so with identity the second frame is simply in
    // world coordinates.
    btTransform tb = other ? b.getWorldTransform() : btTransform::getIdentity();
    // Both frames get the same world rotation, which turns `from` onto the joint's axis, so the
    // joint's angles are zero in the pose it is built in and limits count from there.
    auto frames = [&](Vec3 from, btTransform& fa, btTransform& fb) {
        Quat r = glm::rotation(from, axisWorld);
        fa = ta.inverse() * ToBt(pivotWorld, r);
        fb = tb.inverse() * ToBt(pivotWorldB, r);
    };
    btTransform fa;
    btTransform fb;
    std::unique_ptr<btTypedConstraint> c;
    switch (j.kind) {
    case JointKind::Ball: {
        frames(axis::right, fa, fb);
        c = std::make_unique<btPoint2PointConstraint>(a, b, fa.getOrigin(), fb.getOrigin());
        break;
    }
    case JointKind::Hinge: {
        frames(axis::forward, fa, fb); // Bullet hinges turn about their frame's z axis
        auto h = std::make_unique<btHingeConstraint>(a, b, fa, fb);
        if (j.useLimits) {
            h->setLimit(j.lowerAngle * kDegToRad, j.upperAngle * kDegToRad);
        }
        c = std::move(h);
        break;
    }
    case JointKind::Cone: {
        frames(axis::right, fa, fb); // the twist axis is the frame's x axis
        auto cone = std::make_unique<btConeTwistConstraint>(a, b, fa, fb);
        cone->setLimit(j.swingLimit * kDegToRad, j.swingLimit * kDegToRad, j.twistLimit * kDegToRad);
        c = std::move(cone);
        break;
    }
    }
    if (!c) {
        return; // a kind set in code outside the enum: no constraint to add
    }
    // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
    impl_->world.addConstraint(c.get(), !j.enableCollision);
    j.builtA_ = &a;
    j.builtB_ = &b;
    j.constraint_ = std::move(c);
}

} // namespace platform
