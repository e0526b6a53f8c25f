/*
 * Ties a joint's life to the physics world: enabling hands it over, and disabling or destroying
 * takes it out again if it is still registered. The world does the building; Rebuild only raises a
 * flag that asks for the constraint to be made anew.
 */
#include "platform/physics/Joint.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

namespace platform {

// The world lists joints by plain pointer, so one that is still registered has to leave before its
// memory goes.
Joint::~Joint() {
    if (registered_) {
        PhysicsOf(engine()).RemoveJoint(*this);
    }
}

void Joint::Rebuild() {
    dirty_ = true;
}

void Joint::onEnabled() {
    PhysicsOf(engine()).AddJoint(*this);
}

void Joint::onDisabled() {
    if (registered_) {
        PhysicsOf(engine()).RemoveJoint(*this);
    }
}

void Joint::onDestroyed() {
    onDisabled();
}

void Joint::Reflect(TypeBuilder<Joint>& t) {
    t.Field("kind", &Joint::kind);
    t.Field("connectedBody", &Joint::connectedBody);
    t.Field("anchor", &Joint::anchor);
    t.Field("connectedAnchor", &Joint::connectedAnchor);
    t.Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor);
    t.Field("axis", &Joint::axis);
    t.Field("useLimits", &Joint::useLimits);
    t.Field("lowerAngle", &Joint::lowerAngle);
    t.Field("upperAngle", &Joint::upperAngle);
    t.Field("swingLimit", &Joint::swingLimit);
    t.Field("twistLimit", &Joint::twistLimit);
    t.Field("enableCollision", &Joint::enableCollision);
}

UNHOOKED_REGISTER(Joint);

} // namespace platform
