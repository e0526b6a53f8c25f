/*
 * Joins a body's settings and motion calls to its Bullet counterpart, which it reaches through
 * slot_. Setters store the value in a field first and, while the body is registered, tell the
 * world whether a rebuild is needed. Velocity, force and pose calls have the world bring the
 * Bullet body up to date, then act on it directly; without one, getters answer from the fields or
 * the transform. Kinematic bodies ignore forces and are moved by requests that the next step
 * consumes.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace platform {

using namespace physics_detail;

// The world is taken from the slot, not from engine(). PhysicsWorld's destructor nulls slot_, so a
// component that outlives the world skips this call.
Rigidbody::~Rigidbody() {
    if (slot_) {
        slot_->world->RemoveBody(*this);
    }
}

void Rigidbody::onEnabled() {
    PhysicsOf(engine()).AddBody(*this);
}

void Rigidbody::onDisabled() {
    if (slot_) {
        PhysicsOf(engine()).RemoveBody(*this);
    }
}

void Rigidbody::onDestroyed() {
    onDisabled();
}

void Rigidbody::Changed(bool rebuild) {
    if (slot_) {
        PhysicsOf(engine()).BodyChanged(*this, rebuild);
    }
}

void Rigidbody::SetMass(float kg) {
    // Bullet treats a mass of 0 as a static body, so zero, negative and NaN input becomes a tiny
    // positive mass instead.
    mass_ = kg > 0.0f ? kg : 1e-7f;
    Changed(true);
}

void Rigidbody::SetDrag(float d) {
    // No rebuild is needed: PhysicsWorld::SyncPoses works out the damping afresh from this field
    // before each step.
    drag_ = std::max(d, 0.0f);
    Changed(false);
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::max(d, 0.0f);
    Changed(false);
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    Changed(false);
}

void Rigidbody::SetKinematic(bool on) {
    if (isKinematic_ == on) {
        return;
    }
    isKinematic_ = on;
    Changed(true);
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
    maxAngularVelocity_ = std::max(radiansPerSecond, 0.0f);
    CapSpin();
}

void Rigidbody::CapSpin() {
    if (slot_ && slot_->body) {
        CapSpinOf(*slot_->body, maxAngularVelocity_);
    }
}

void Rigidbody::SetFreezeRotation(bool x, bool y, bool z) {
    freezeX_ = x;
    freezeY_ = y;
    freezeZ_ = z;
    Changed(false);
}

namespace {
// Null without a slot. Otherwise EnsureBody runs first, so a call made between steps reaches a
// body with its current shape; the const getters need the cast because of this. Callers still
// check the result for null.
btRigidBody* BulletBody(const Rigidbody& rb, BodySlot* slot) {
    if (!slot) {
        return nullptr;
    }
    PhysicsOf(rb.engine()).EnsureBody(const_cast<Rigidbody&>(rb));
    return slot->body.get();
}
} // namespace

Vec3 Rigidbody::velocity() const {
    btRigidBody* b = BulletBody(*this, slot_);
    return b ? FromBt(b->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
    velocity_ = v;
    if (btRigidBody* b = BulletBody(*this, slot_); b && !isKinematic_) {
        b->setLinearVelocity(ToBt(v));
    }
}

Vec3 Rigidbody::angularVelocity() const {
    btRigidBody* b = BulletBody(*this, slot_);
    return b ? FromBt(b->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    angularVelocity_ = CappedSpin(w, maxAngularVelocity_);
    if (btRigidBody* b = BulletBody(*this, slot_); b && !isKinematic_) {
        b->setAngularVelocity(ToBt(angularVelocity_));
    }
}

Vec3 Rigidbody::position() const {
    if (btRigidBody* b = BulletBody(*this, slot_)) {
        const btTransform& t = b->getWorldTransform();
        // Bullet's origin is the centre of mass, so the rotated offset is taken off again. With
        // the origin at (0, 2, 0), com (0, 0.5, 0) and no rotation, the object is at (0, 1.5, 0).
        return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * slot_->com;
    }
    return transform().position();
}

Quat Rigidbody::rotation() const {
    if (btRigidBody* b = BulletBody(*this, slot_)) {
        return FromBt(b->getWorldTransform().getRotation());
    }
    return transform().rotation();
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (btRigidBody* b = BulletBody(*this, slot_)) {
        return FromBt(b->getWorldTransform().getOrigin());
    }
    return transform().position();
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    btRigidBody* b = BulletBody(*this, slot_);
    if (!b || isKinematic_) {
        return;
    }
    btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force:
        b->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        // Bullet divides by mass, so multiplying first cancels it: 3 units/s^2 on 2 kg is a force
        // of 6. Forces act during the next step, impulses change the velocity at once.
        b->applyCentralForce(f * mass_);
        break;
    case ForceMode::Impulse:
        b->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        b->applyCentralImpulse(f * mass_);
        break;
    }
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    btRigidBody* b = BulletBody(*this, slot_);
    if (!b || isKinematic_) {
        return;
    }
    btVector3 f = ToBt(force);
    // The lever arm runs from the centre of mass in world axes; a zero arm gives no spin.
    btVector3 rel = ToBt(worldPoint) - b->getWorldTransform().getOrigin();
    switch (mode) {
    case ForceMode::Force:
        b->applyForce(f, rel);
        break;
    case ForceMode::Acceleration:
        b->applyForce(f * mass_, rel);
        break;
    case ForceMode::Impulse:
        b->applyImpulse(f, rel);
        break;
    case ForceMode::VelocityChange:
        b->applyImpulse(f * mass_, rel);
        break;
    }
    // An off-centre impulse changes the spin immediately, so it is capped here; spin from forces
    // arises in the step, which caps it afterwards.
    CapSpin();
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    btRigidBody* b = BulletBody(*this, slot_);
    if (!b || isKinematic_) {
        return;
    }
    btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force:
        b->applyTorque(t);
        break;
    case ForceMode::Impulse:
        b->applyTorqueImpulse(t);
        break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
        // Mass-independent: the spin changes by the torque itself.
        btVector3 factor = b->getAngularFactor();
        // setAngularVelocity does not apply the angular factor itself, so an axis with factor 0
        // must be cancelled here.
        btVector3 dw = t * factor;
        if (mode == ForceMode::Acceleration) {
            // With a fixed step of 0.02 s, an acceleration of 10 adds 0.2 rad/s, at once rather
            // than in the step.
            dw *= engine().time().fixedDeltaTime;
        }
        b->setAngularVelocity(b->getAngularVelocity() + dw);
        break;
    }
    }
    CapSpin();
}

void Rigidbody::MovePosition(Vec3 p) {
    if (!slot_) {
        transform().SetPosition(p);
        return;
    }
    if (isKinematic_) {
        // Only stored: SyncPoses hands it to the motion state, and WriteBack clears it after the
        // step. The last call before a step wins.
        slot_->movePosition = p;
        return;
    }
    // The changed transform version makes the next SyncPoses teleport the body and take this as
    // its new resting place.
    transform().SetPosition(p);
}

void Rigidbody::MoveRotation(Quat q) {
    if (!slot_) {
        transform().SetRotation(q);
        return;
    }
    if (isKinematic_) {
        slot_->moveRotation = glm::normalize(q);
        return;
    }
    transform().SetRotation(q);
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass_);
    t.Field("drag", &Rigidbody::drag_);
    t.Field("angularDrag", &Rigidbody::angularDrag_);
    t.Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity_);
    t.Field("useGravity", &Rigidbody::useGravity_);
    t.Field("isKinematic", &Rigidbody::isKinematic_);
    t.Field("freezeRotationX", &Rigidbody::freezeX_);
    t.Field("freezeRotationY", &Rigidbody::freezeY_);
    t.Field("freezeRotationZ", &Rigidbody::freezeZ_);
    t.Field("velocity", &Rigidbody::velocity_);
    t.Field("angularVelocity", &Rigidbody::angularVelocity_);
}

UNHOOKED_REGISTER(Rigidbody);

} // namespace platform
