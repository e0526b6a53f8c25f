// The physics world's registration of colliders and rigid bodies, and the
// structure built from them: which collider stands alone and which is part
// of a body's compound shape, each body's mass, inertia and sweep.

#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <memory>

namespace platform {

using namespace physics_detail;

namespace {

// Picks the Bullet collision group of a collider that stands alone; the first match wins, so a
// trigger that is also query-only counts as query-only. A solid collider kept out of its body's
// compound, such as a mesh, ends up as kStatic. Compound members don't come through here:
// RebuildBody chooses the group for the whole body.
int GroupFor(const ColliderSlot& s) {
    if (s.mover) {
        return kKinematic;
    }
    if (s.collider->isQueryOnly()) {
        return kQueryOnly;
    }
    if (s.collider->isTrigger()) {
        return s.attached ? kTriggerMoving : kTriggerStatic;
    }
    return kStatic;
}

} // namespace

// --- Registration ------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& c) {
    // Registers the collider once; a second call changes nothing. Only the slot is made here, and
    // the Bullet object or compound entry follows in UpdateStructure.
    if (c.slot_) {
        return;
    }
    auto s = std::make_unique<ColliderSlot>();
    s->collider = &c;
    s->mover = dynamic_cast<CharacterMover*>(&c);
    s->world = this;
    s->serial = impl_->nextSerial++;
    // Bullet's user pointer will point at this ref. The slot lives on the heap, so its address
    // holds when the vector of slots grows.
    s->ref.collider = s.get();
    c.slot_ = s.get();
    impl_->colliders.push_back(std::move(s));
    impl_->structureDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c, bool report) {
    if (!c.slot_) {
        return;
    }
    // Both branches drop the collider's contact pairs, but only the first tells the behaviours.
    // Their hooks may remove this same collider, which is why the slot is read again afterwards.
    if (report) {
        ExitPairsOf(c);
    } else {
        int serial = c.slot_->serial;
        std::erase_if(impl_->pairs, [serial](const auto& p) {
            return p.first.first == serial || p.first.second == serial;
        });
    }
    ColliderSlot* s = c.slot_;
    if (!s) {
        return; // an exit report took it out already
    }
    // The slot and its shape are freed just below, so a body using the shape must be rebuilt now
    // and not at the next update.
    Unbind(*s, true);
    c.slot_ = nullptr;
    std::erase_if(impl_->colliders, [s](const auto& p) { return p.get() == s; });
}

void PhysicsWorld::ColliderShapeChanged(Collider& c) {
    // An unregistered collider needs no mark, since its shape is made from the current fields when
    // it is bound.
    if (c.slot_) {
        c.slot_->shapeDirty = true;
        impl_->structureDirty = true;
    }
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.slot_) {
        return;
    }
    auto b = std::make_unique<BodySlot>();
    b->rb = &rb;
    b->world = this;
    b->serial = impl_->nextSerial++;
    b->ref.body = b.get();
    rb.slot_ = b.get();
    impl_->bodies.push_back(std::move(b));
    impl_->structureDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodySlot* b = rb.slot_;
    if (!b) {
        return;
    }
    // Bullet constraints refer to their bodies, so the joints let go before the body is destroyed.
    DropJointsOn(*b);
    // The last velocities go back to the component, and RebuildBody gives them to the new Bullet
    // body if this one is added again.
    if (b->body) {
        rb.velocity_ = FromBt(b->body->getLinearVelocity());
        rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
    }
    if (b->inWorld) {
        impl_->world.removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    // The former members have neither a compound nor an object now, so the next UpdateStructure
    // binds them afresh, alone or to another body.
    for (ColliderSlot* c : b->children) {
        c->compoundOf = nullptr;
        c->childIndex = -1;
        c->shapeDirty = true;
    }
    // More colliders can point here than the children: triggers, query-only colliders and meshes
    // are attached without joining the compound.
    for (auto& c : impl_->colliders) {
        if (c->attached == b) {
            c->attached = nullptr;
        }
    }
    rb.slot_ = nullptr;
    std::erase_if(impl_->bodies, [b](const auto& p) { return p.get() == b; });
    impl_->structureDirty = true;
}

void PhysicsWorld::BodyChanged(Rigidbody& rb, bool rebuild) {
    BodySlot* b = rb.slot_;
    if (!b) {
        return;
    }
    // A rebuild waits for UpdateStructure, while plain settings take effect at once. With no
    // Bullet body yet nothing is lost, because RebuildBody applies the settings itself.
    if (rebuild) {
        b->dirty = true;
        impl_->structureDirty = true;
    } else if (b->body) {
        ApplySettings(*b);
    }
}

void PhysicsWorld::EnsureBody(Rigidbody&) {
    UpdateStructure();
}

void PhysicsWorld::Refresh() {
    UpdateStructure();
}

// --- Structure: which collider is part of which body ------------------------------

void PhysicsWorld::UpdateStructure() {
    // Works in a fixed order: colliders are bound first, which marks the bodies they join or
    // leave; then the marked bodies are rebuilt, which marks their joints; joints come last
    // because they are built on the finished bodies.
    WorldImpl& w = *impl_;
    if (!w.structureDirty) {
        return;
    }
    // Cleared before the work, so that a mark made by Unbind on the way survives and brings
    // another check at the next call.
    w.structureDirty = false;
    for (auto& sp : w.colliders) {
        ColliderSlot& s = *sp;
        s.attached = FindBody(s.collider->object());
        // A collider that may not join keeps its own Bullet object, yet its attached field still
        // names the body above it.
        bool joins = s.attached && !s.collider->isTrigger() && !s.collider->isQueryOnly() &&
                     ColliderAccess::CanJoinBody(*s.collider);
        BodySlot* want = joins ? s.attached : nullptr;
        bool bound = s.object || s.compoundOf;
        // Bullet takes the group when an object is added, so a change of group means adding it
        // again. A trigger moved under a body goes from kTriggerStatic to kTriggerMoving this way,
        // though it still joins no compound.
        bool regroup = s.object && GroupFor(s) != s.group;
        if (!bound || s.shapeDirty || s.compoundOf != want || (s.object && want) || regroup) {
            Unbind(s, false);
            Bind(s, want);
        }
    }
    for (auto& b : w.bodies) {
        if (b->dirty) {
            RebuildBody(*b);
        }
    }
    // Replaced shapes can go only now: until the bodies were rebuilt, their old compounds still
    // pointed at them.
    w.graveyard.clear();
    for (Joint* j : w.joints) {
        if (j->dirty_) {
            BuildJoint(*j);
        }
    }
}

void PhysicsWorld::Bind(ColliderSlot& s, BodySlot* into) {
    Transform& t = s.collider->transform();
    Vec3 scale = t.lossyScale();
    s.shape = ColliderAccess::MakeShape(*s.collider, scale);
    s.builtScale = scale;
    s.volume = ColliderAccess::Volume(*s.collider, scale);
    s.shapeDirty = false;
    s.seenVersion = t.version();
    // Without a shape, as for a mesh with no triangles, the collider stays unbound and is tried
    // again on each later pass.
    if (!s.shape) {
        return;
    }
    // Joining only lists the collider and marks the body; RebuildBody works out its place in the
    // compound.
    if (into) {
        s.compoundOf = into;
        into->children.push_back(&s);
        into->dirty = true;
        return;
    }
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(s.shape.get());
    obj->setUserPointer(&s.ref);
    btTransform pose = ToBt(ColliderAccess::Center(*s.collider), ColliderAccess::Rotation(*s.collider));
    obj->setWorldTransform(pose);
    obj->setInterpolationWorldTransform(pose);
    int flags = obj->getCollisionFlags();
    flags |= s.mover ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Such objects still yield contacts and query hits, but Bullet lets them push nothing.
    if (s.collider->isTrigger() || s.collider->isQueryOnly()) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    obj->setCollisionFlags(flags);
    obj->setActivationState(DISABLE_DEACTIVATION);
    s.group = GroupFor(s);
    impl_->levelDirty = impl_->levelDirty || s.group == kStatic;
    impl_->world.addCollisionObject(obj.get(), s.group, MaskOf(s.group));
    s.object = std::move(obj);
}

// Takes a collider out of Bullet, whether it stands alone or is part of a body. In a body, the old
// compound still points at the shape: either the body is rebuilt at once, or the shape is parked
// in the graveyard until UpdateStructure has rebuilt it.
void PhysicsWorld::Unbind(ColliderSlot& s, bool rebuildNow) {
    if (s.object) {
        impl_->levelDirty = impl_->levelDirty || s.group == kStatic;
        impl_->world.removeCollisionObject(s.object.get());
        s.object.reset();
    }
    if (BodySlot* b = s.compoundOf) {
        std::erase(b->children, &s);
        s.compoundOf = nullptr;
        s.childIndex = -1;
        b->dirty = true;
        if (rebuildNow) {
            RebuildBody(*b);
        } else {
            impl_->graveyard.push_back(std::move(s.shape));
            impl_->structureDirty = true;
        }
    }
}

// Builds the body's mass, inertia and shape anew from its children, reusing the Bullet body if
// there is one. The body leaves the world first and is added again at the end, so that Bullet
// takes up its new shape and group.
void PhysicsWorld::RebuildBody(BodySlot& b) {
    WorldImpl& w = *impl_;
    Rigidbody& rb = *b.rb;
    Transform& t = rb.transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    DropJointsOn(b);
    if (b.inWorld) {
        w.world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    // Centre of mass: the volume-weighted middle of the colliders.
    float totalVolume = 0.0f;
    Vec3 weighted(0.0f);
    Vec3 plain(0.0f);
    // With volumes 1 and 3 at x = 0 and x = 4, the centre of mass is 12 / 4 = 3. If no child has a
    // volume, the plain average of the positions stands in.
    for (ColliderSlot* c : b.children) {
        RelativePose(*c, t, c->relPos, c->relRot);
        c->seenVersion = c->collider->transform().version();
        totalVolume += c->volume;
        weighted += c->relPos * c->volume;
        plain += c->relPos;
    }
    b.com = Vec3(0.0f);
    if (!b.children.empty()) {
        b.com = totalVolume > 0.0f ? weighted / totalVolume : plain / static_cast<float>(b.children.size());
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (std::size_t i = 0; i < b.children.size(); ++i) {
        ColliderSlot* c = b.children[i];
        c->childIndex = static_cast<int>(i);
        compound->addChildShape(ToBt(c->relPos - b.com, c->relRot), c->shape.get());
    }
    // Inertia: each collider's own, moved to the centre of mass.
    float mass = std::max(rb.mass_, 1e-7f);
    glm::mat3 inertia(0.0f);
    for (ColliderSlot* c : b.children) {
        float share =
            totalVolume > 0.0f ? c->volume / totalVolume : 1.0f / static_cast<float>(b.children.size());
        float m = mass * share;
        btVector3 li(0, 0, 0);
        c->shape->calculateLocalInertia(m, li);
        glm::mat3 r = glm::mat3_cast(c->relRot);
        glm::mat3 local(0.0f);
        local[0][0] = li.x();
        local[1][1] = li.y();
        local[2][2] = li.z();
        Vec3 d = c->relPos - b.com;
        // Turns the collider's tensor into the body's axes and adds the parallel-axis term. In the
        // example above a mass of 8 splits into 2 and 6, at distances 3 and 1 from the centre,
        // which adds 2 * 9 + 6 * 1 = 24 about y and z.
        inertia +=
            r * local * glm::transpose(r) + m * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
    }
    // Bullet takes three moments only, so the off-diagonal terms are left out.
    btVector3 diag(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (b.children.empty()) {
        // A body without colliders turns like a solid cube with sides of one unit.
        diag = btVector3(1, 1, 1) * (mass / 6.0f);
    }
    // Bullet treats a zero moment as an axis that cannot turn, so each is kept above zero in
    // proportion to the mass.
    for (int i = 0; i < 3; ++i) {
        diag[i] = std::max(diag[i], mass * 1e-6f);
    }
    // A body of one collider that sits at its centre of mass and turns with
    // it (a key, a tool, a mug) is given that collider's own shape: Bullet
    // sweeps and predicts contacts only for convex shapes, never for
    // compounds, so this is what lets a small fast body be swept.
    btCollisionShape* shape = compound.get();
    // A single child's position is the centre of mass itself, so only its rotation needs checking.
    if (b.children.size() == 1 && Near(b.children[0]->relRot, Identity()) &&
        b.children[0]->shape->isConvex()) {
        shape = b.children[0]->shape.get();
    }
    // Bullet places a body by its centre of mass, not its object's origin: unrotated at (5, 0, 0)
    // with com (0, 1, 0), the pose is at (5, 1, 0).
    btTransform pose = ToBt(p + q * b.com, q);
    bool wasKinematic = b.kinematic;
    b.kinematic = rb.isKinematic_;
    if (!b.body) {
        b.motion = std::make_unique<btDefaultMotionState>(pose);
        btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), shape, diag);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b.ref);
        b.body->setLinearVelocity(ToBt(rb.velocity_));
        b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
    } else {
        b.body->setCollisionShape(shape);
        // A body released from kinematic control starts at rest instead of keeping the speed
        // Bullet derived from its moves.
        if (wasKinematic && !b.kinematic) {
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    // Kept even when the body uses its child's own shape, because SetUpSweep measures the
    // compound.
    b.compound.swap(compound);
    // All three poses must agree, or Bullet would see a jump, or take an old pose back from the
    // motion state.
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.motion->setWorldTransform(pose);
    int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
    if (b.kinematic) {
        b.body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Zero mass means infinite mass to Bullet, so contacts and forces cannot move a kinematic
        // body.
        b.body->setMassProps(0, btVector3(0, 0, 0));
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        b.body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->setMassProps(mass, diag);
    }
    b.body->updateInertiaTensor();
    b.body->setActivationState(DISABLE_DEACTIVATION);
    SetUpSweep(b);
    if (!b.kinematic) {
        b.restPosition = p;
        b.restRotation = q;
        b.stillSteps = 0;
    }
    int group = b.kinematic ? kKinematic : kDynamic;
    w.world.addRigidBody(b.body.get(), group, MaskOf(group));
    b.inWorld = true;
    // Has to follow both steps above: setGravity scales by the body's mass, and adding a body to
    // the world gives it the world's gravity.
    ApplySettings(b);
    b.seenVersion = t.version();
    b.writtenPosition = p;
    b.writtenRotation = q;
    b.dirty = false;
    // The joints dropped at the start are marked here, whether they sit on this body's object or
    // connect to it, so that they are built again on the new centre of mass.
    for (Joint* j : w.joints) {
        if (j->object().GetComponent<Rigidbody>() == &rb || j->connectedBody == &rb) {
            j->dirty_ = true;
        }
    }
}

void PhysicsWorld::ApplySettings(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // The flag keeps Bullet from handing the world's gravity to this body, and the zero clears
    // what it already had.
    if (!rb.useGravity_ || b.kinematic) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    } else {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity_));
    }
    // A factor of 0 stops contacts and torques from turning the body about that world axis.
    body.setAngularFactor(btVector3(rb.freezeX_ ? 0 : 1, rb.freezeY_ ? 0 : 1, rb.freezeZ_ ? 0 : 1));
    CapSpinOf(body, rb.maxAngularVelocity_);
}

void PhysicsWorld::SetUpSweep(BodySlot& b) {
    // The inner radius: half the thinnest side of the box around the
    // body's shape. Moving further than that in one step, a body could pass
    // through a wall as thin as itself between two steps; from there on
    // Bullet sweeps a sphere of that radius along the step's motion and
    // stops the body where the sphere meets something solid.
    btVector3 lo;
    btVector3 hi;
    // Leaving Bullet's margins aside, a body of 0.4 by 1 by 2 gets an inner radius of 0.2.
    b.compound->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 size = hi - lo;
    btScalar inner = b.children.empty() ? 0 : 0.5f * size[size.minAxis()];
    bool sweep = !b.kinematic && inner > 0;
    b.innerRadius = inner;
    // A threshold of 0 turns the sweep off in Bullet, as for kinematic bodies and those without
    // colliders.
    b.body->setCcdSweptSphereRadius(sweep ? inner : 0);
    b.body->setCcdMotionThreshold(sweep ? inner : 0);
}

} // namespace platform
