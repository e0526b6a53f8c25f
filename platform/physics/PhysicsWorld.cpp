#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace platform {

using namespace physics_detail;

// --- Helpers shared by the physics sources -------------------------------------

namespace physics_detail {

int MaskOf(int group) {
    switch (group) {
    case kStatic:
        return kQuery | kDynamic | kTriggerMoving;
    case kDynamic:
        return kQuery | kStatic | kDynamic | kKinematic | kTriggerStatic | kTriggerMoving;
    case kKinematic:
        return kQuery | kDynamic | kTriggerStatic | kTriggerMoving;
    case kTriggerStatic:
        return kQuery | kDynamic | kKinematic | kTriggerMoving;
    case kTriggerMoving:
        return kQuery | kStatic | kDynamic | kKinematic | kTriggerStatic | kTriggerMoving;
    default:
        return kQuery;
    }
}

WorldImpl::~WorldImpl() = default;

ColliderSlot* Resolve(const btCollisionObject* object, int index) {
    auto* ref = static_cast<ObjectRef*>(object->getUserPointer());
    if (!ref) {
        return nullptr;
    }
    if (ref->collider) {
        return ref->collider;
    }
    if (!ref->body) {
        return nullptr;
    }
    if (ref->body->children.size() == 1) {
        return ref->body->children[0]; // also a body that has its one collider's shape (no index)
    }
    if (index >= 0 && static_cast<std::size_t>(index) < ref->body->children.size()) {
        return ref->body->children[static_cast<std::size_t>(index)];
    }
    return nullptr;
}

btTransform ShapePose(const ColliderSlot& s) {
    if (s.object) {
        return s.object->getWorldTransform();
    }
    if (s.compoundOf && s.compoundOf->body && s.childIndex >= 0) {
        return s.compoundOf->body->getWorldTransform() *
               s.compoundOf->compound->getChildTransform(s.childIndex);
    }
    return ToBt(ColliderAccess::Center(*s.collider), ColliderAccess::Rotation(*s.collider));
}

bool SlotContains(const ColliderSlot& s, const btVector3& worldPoint) {
    btVector3 local = ShapePose(s).invXform(worldPoint);
    return ColliderAccess::LocalContains(*s.collider, FromBt(local), s.builtScale);
}

BodySlot* FindBody(SceneObject& o) {
    for (SceneObject* cur = &o; cur;) {
        for (const auto& c : cur->components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) {
                if (BodySlot* b = ColliderAccess::BodyOf(*rb)) {
                    return b;
                }
            }
        }
        Transform* p = cur->transform().parent();
        cur = p ? &p->object() : nullptr;
    }
    return nullptr;
}

} // namespace physics_detail

namespace {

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

/// Bullet's damping factor d with (1 - d)^dt = 1 / (1 + drag * dt).
btScalar Damping(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) {
        return 0;
    }
    double keep = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

bool Near(Vec3 a, Vec3 b) {
    return glm::length(a - b) < 1e-5f;
}
bool Near(Quat a, Quat b) {
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-7f;
}

void RelativePose(const ColliderSlot& s, const Transform& bodyT, Vec3& pos, Quat& rot) {
    Quat qi = glm::inverse(bodyT.rotation());
    rot = qi * ColliderAccess::Rotation(*s.collider);
    pos = qi * (ColliderAccess::Center(*s.collider) - bodyT.position());
}

bool AcceptSlot(const ColliderSlot& s, LayerMask mask, bool triggers) {
    if (!triggers && s.collider->isTrigger()) {
        return false;
    }
    return mask.Contains(s.collider->object().layer());
}

/// Delivers one contact report to the components of the collider's object
/// and of its rigid body's owner (`name` names the hook for the log).
template <class Fn> void Deliver(Collider& self, const char* name, Fn&& hook) {
    SceneObject* targets[2] = {&self.object(), nullptr};
    if (ColliderSlot* s = ColliderAccess::Slot(self); s && s->attached) {
        SceneObject* owner = &s->attached->rb->object();
        if (owner != targets[0]) {
            targets[1] = owner;
        }
    }
    for (SceneObject* o : targets) {
        if (!o) {
            continue;
        }
        std::vector<Component*> list;
        list.reserve(o->components().size());
        for (const auto& c : o->components()) {
            list.push_back(c.get());
        }
        for (Component* c : list) {
            if (c->isActiveAndEnabled()) {
                RunHook(*c, name, [&] { hook(*c); });
            }
        }
    }
}

enum class TriggerEvent { Enter, Stay, Exit };

void DeliverTrigger(TriggerEvent e, Collider& a, Collider& b) {
    const char* name = e == TriggerEvent::Enter ? "onTriggerEnter"
                       : e == TriggerEvent::Stay  ? "onTriggerStay"
                                                  : "onTriggerExit";
    auto send = [e, name](Collider& self, Collider& other) {
        Deliver(self, name, [&](Component& c) {
            switch (e) {
            case TriggerEvent::Enter:
                c.onTriggerEnter(other);
                break;
            case TriggerEvent::Stay:
                c.onTriggerStay(other);
                break;
            case TriggerEvent::Exit:
                c.onTriggerExit(other);
                break;
            }
        });
    };
    send(a, b);
    send(b, a);
}

btVector3 VelocityAt(const ColliderSlot& s, const btVector3& p) {
    if (s.mover) {
        return ToBt(s.mover->velocity());
    }
    BodySlot* b = s.compoundOf ? s.compoundOf : s.attached;
    if (!b || !b->body) {
        return btVector3(0, 0, 0);
    }
    btVector3 rel = p - b->body->getWorldTransform().getOrigin();
    if (b->kinematic) {
        return b->body->getVelocityInLocalPoint(rel);
    }
    return b->preLinear + b->preAngular.cross(rel);
}

} // namespace

PhysicsWorld& PhysicsOf(Engine& engine) {
    return engine.Require<PhysicsWorld>();
}

// --- The world ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine), impl_(std::make_unique<WorldImpl>()) {
    impl_->world.setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    WorldImpl& w = *impl_;
    for (Joint* j : w.joints) {
        if (j->constraint_) {
            w.world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
        }
        j->registered_ = false;
    }
    for (auto& b : w.bodies) {
        if (b->inWorld) {
            w.world.removeRigidBody(b->body.get());
        }
        b->rb->slot_ = nullptr;
    }
    for (auto& c : w.colliders) {
        if (c->object) {
            w.world.removeCollisionObject(c->object.get());
        }
        c->collider->slot_ = nullptr;
    }
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
    UpdateStructure();
    return impl_->world;
}

void PhysicsWorld::SetGravity(Vec3 g) {
    gravity_ = g;
    impl_->world.setGravity(ToBt(g));
    for (auto& b : impl_->bodies) {
        if (b->body) {
            ApplySettings(*b);
        }
    }
}

// --- Registration ------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.slot_) {
        return;
    }
    auto s = std::make_unique<ColliderSlot>();
    s->collider = &c;
    s->mover = dynamic_cast<CharacterMover*>(&c);
    s->world = this;
    s->serial = impl_->nextSerial++;
    s->ref.collider = s.get();
    c.slot_ = s.get();
    impl_->colliders.push_back(std::move(s));
    impl_->structureDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c, bool report) {
    if (!c.slot_) {
        return;
    }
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
    Unbind(*s, true);
    c.slot_ = nullptr;
    std::erase_if(impl_->colliders, [s](const auto& p) { return p.get() == s; });
}

void PhysicsWorld::ColliderShapeChanged(Collider& c) {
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
    DropJointsOn(*b);
    if (b->body) {
        rb.velocity_ = FromBt(b->body->getLinearVelocity());
        rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
    }
    if (b->inWorld) {
        impl_->world.removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    for (ColliderSlot* c : b->children) {
        c->compoundOf = nullptr;
        c->childIndex = -1;
        c->shapeDirty = true;
    }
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
    if (j.constraint_) {
        impl_->world.removeConstraint(j.constraint_.get());
        j.constraint_.reset();
    }
    j.registered_ = false;
    std::erase(impl_->joints, &j);
}

// --- Structure: which collider is part of which body ------------------------------

void PhysicsWorld::UpdateStructure() {
    WorldImpl& w = *impl_;
    if (!w.structureDirty) {
        return;
    }
    w.structureDirty = false;
    for (auto& sp : w.colliders) {
        ColliderSlot& s = *sp;
        s.attached = FindBody(s.collider->object());
        bool joins = s.attached && !s.collider->isTrigger() && !s.collider->isQueryOnly() &&
                     ColliderAccess::CanJoinBody(*s.collider);
        BodySlot* want = joins ? s.attached : nullptr;
        bool bound = s.object || s.compoundOf;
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
    if (!s.shape) {
        return;
    }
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
        inertia +=
            r * local * glm::transpose(r) + m * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
    }
    btVector3 diag(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (b.children.empty()) {
        diag = btVector3(1, 1, 1) * (mass / 6.0f);
    }
    for (int i = 0; i < 3; ++i) {
        diag[i] = std::max(diag[i], mass * 1e-6f);
    }
    // A body of one collider that sits at its centre of mass and turns with
    // it (a key, a tool, a mug) is given that collider's own shape: Bullet
    // sweeps and predicts contacts only for convex shapes, never for
    // compounds, so this is what lets a small fast body be swept.
    btCollisionShape* shape = compound.get();
    if (b.children.size() == 1 && Near(b.children[0]->relRot, Identity()) &&
        b.children[0]->shape->isConvex()) {
        shape = b.children[0]->shape.get();
    }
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
        if (wasKinematic && !b.kinematic) {
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    b.compound.swap(compound);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.motion->setWorldTransform(pose);
    int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
    if (b.kinematic) {
        b.body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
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
    ApplySettings(b);
    b.seenVersion = t.version();
    b.writtenPosition = p;
    b.writtenRotation = q;
    b.dirty = false;
    for (Joint* j : w.joints) {
        if (j->object().GetComponent<Rigidbody>() == &rb || j->connectedBody == &rb) {
            j->dirty_ = true;
        }
    }
}

void PhysicsWorld::ApplySettings(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (!rb.useGravity_ || b.kinematic) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    } else {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity_));
    }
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
    b.compound->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 size = hi - lo;
    btScalar inner = b.children.empty() ? 0 : 0.5f * size[size.minAxis()];
    bool sweep = !b.kinematic && inner > 0;
    b.innerRadius = inner;
    b.body->setCcdSweptSphereRadius(sweep ? inner : 0);
    b.body->setCcdMotionThreshold(sweep ? inner : 0);
}

// --- Joints ---------------------------------------------------------------------------

void PhysicsWorld::DropJointsOn(const BodySlot& b) {
    if (!b.body) {
        return;
    }
    for (Joint* j : impl_->joints) {
        if (j->constraint_ && (j->builtA_ == b.body.get() || j->builtB_ == b.body.get())) {
            impl_->world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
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
    btTransform tb = other ? b.getWorldTransform() : btTransform::getIdentity();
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
    impl_->world.addConstraint(c.get(), !j.enableCollision);
    j.builtA_ = &a;
    j.builtB_ = &b;
    j.constraint_ = std::move(c);
}

// --- The step --------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    SyncPoses(dt);
    impl_->world.stepSimulation(dt, 0);
    for (auto& bp : impl_->bodies) {
        if (bp->body && bp->inWorld && !bp->kinematic) {
            CapSpinOf(*bp->body, bp->rb->maxAngularVelocity_);
            KeepInLevel(*bp);
        }
    }
    WriteBack();
    FollowQueryShapes();
    ReportContacts();
}

void PhysicsWorld::SyncTransforms() {
    SyncPoses(0.0f);
}

void PhysicsWorld::SyncPoses(float dt) {
    WorldImpl& w = *impl_;
    UpdateStructure();
    for (auto& sp : w.colliders) {
        ColliderSlot& s = *sp;
        Transform& t = s.collider->transform();
        std::uint64_t v = t.version();
        if (v == s.seenVersion) {
            continue;
        }
        s.seenVersion = v;
        if (FindBody(s.collider->object()) != s.attached || t.lossyScale() != s.builtScale) {
            s.shapeDirty = true;
            w.structureDirty = true;
            continue;
        }
        if (s.object) {
            btTransform pose =
                ToBt(ColliderAccess::Center(*s.collider), ColliderAccess::Rotation(*s.collider));
            s.object->setWorldTransform(pose);
            s.object->setInterpolationWorldTransform(pose);
            w.world.updateSingleAabb(s.object.get());
            w.levelDirty = w.levelDirty || s.group == kStatic;
        } else if (s.compoundOf) {
            Vec3 pos;
            Quat rot;
            RelativePose(s, s.compoundOf->rb->transform(), pos, rot);
            if (!Near(pos, s.relPos) || !Near(rot, s.relRot)) {
                s.compoundOf->dirty = true;
                w.structureDirty = true;
            }
        }
    }
    UpdateStructure();
    for (auto& bp : w.bodies) {
        BodySlot& b = *bp;
        if (!b.body) {
            continue;
        }
        Transform& t = b.rb->transform();
        if (t.version() != b.seenVersion) {
            b.seenVersion = t.version();
            btTransform pose = ToBt(t.position() + t.rotation() * b.com, t.rotation());
            b.motion->setWorldTransform(pose);
            b.body->setWorldTransform(pose);
            if (!b.kinematic) {
                b.body->setInterpolationWorldTransform(pose); // a teleport, not a motion
                b.restPosition = t.position();                // placed there by the game
                b.restRotation = t.rotation();
                b.stillSteps = 0;
            }
            w.world.updateSingleAabb(b.body.get());
        }
        if (b.kinematic && (b.movePosition || b.moveRotation)) {
            btTransform cur = b.body->getWorldTransform();
            Quat q = b.moveRotation ? *b.moveRotation : FromBt(cur.getRotation());
            Vec3 p = b.movePosition ? *b.movePosition
                                    : FromBt(cur.getOrigin()) - FromBt(cur.getRotation()) * b.com;
            b.motion->setWorldTransform(ToBt(p + q * b.com, q));
        }
        if (dt > 0.0f) {
            b.body->setDamping(Damping(b.rb->drag_, dt), Damping(b.rb->angularDrag_, dt));
            b.preLinear = b.body->getLinearVelocity();
            b.preAngular = b.body->getAngularVelocity();
        }
    }
}

void PhysicsWorld::WriteBack() {
    for (auto& bp : impl_->bodies) {
        BodySlot& b = *bp;
        if (!b.body || !b.inWorld) {
            continue;
        }
        bool moved = !b.kinematic || b.movePosition || b.moveRotation;
        b.movePosition.reset();
        b.moveRotation.reset();
        if (!moved) {
            continue;
        }
        const btTransform& wt = b.body->getWorldTransform();
        Quat q = glm::normalize(FromBt(wt.getRotation()));
        Vec3 p = FromBt(wt.getOrigin()) - q * b.com;
        Transform& t = b.rb->transform();
        if (p == b.writtenPosition && q == b.writtenRotation && t.version() == b.seenVersion) {
            continue;
        }
        t.SetPositionAndRotation(p, q);
        b.writtenPosition = p;
        b.writtenRotation = q;
        b.seenVersion = t.version();
        for (ColliderSlot* c : b.children) {
            c->seenVersion = c->collider->transform().version();
        }
    }
}

// --- Keeping bodies in the level ------------------------------------------------------

namespace {
/// How far outside the box around the level's static colliders a body may
/// go (to the sides and below; above is open, gravity brings it back).
constexpr float kLevelMargin = 2.0f;
/// Slower than this, in units and radians per second, a body lies still;
/// resting bodies jitter by far less, a thrown one is far faster.
constexpr float kStillSpeed = 0.1f;
constexpr float kStillSpin = 0.5f;
/// Steps of lying still before the place counts as a resting place (0.2 s
/// at the default step): the top of a toss is not a rest.
constexpr int kStillStepsToRest = 10;
/// Steps with the centre inside solid level geometry before the body counts
/// as buried: a hard knock can push it in for a step or two, and the
/// solver pushes it out again.
constexpr int kBuriedStepsToPutBack = 5;
/// How deep inside solid geometry a body's centre must be, at the least, to
/// count as buried. A landing pushes a body into the floor by a few
/// centimetres whatever its size, and the solver lifts it out again: the
/// wood file, 2 cm thick, dropped from the hand sinks its own thickness in
/// for a quarter of a second. Judged by its own half thickness it was put
/// back where it was let go, in the air, fell, and sank again.
constexpr float kLeastBuriedDepth = 0.05f;

/// Whether a world point lies inside a static solid collider.
struct InsideStatic : btBroadphaseAabbCallback {
    btVector3 point;
    bool inside = false;
    explicit InsideStatic(const btVector3& p) : point(p) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* ref = static_cast<const ObjectRef*>(obj->getUserPointer());
        ColliderSlot* s = ref ? ref->collider : nullptr;
        if (s && s->group == kStatic && SlotContains(*s, point)) {
            inside = true;
        }
        return !inside;
    }
};

std::string Place(Vec3 p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}
} // namespace

void PhysicsWorld::MeasureLevel() {
    WorldImpl& w = *impl_;
    w.levelDirty = false;
    w.hasLevel = false;
    for (auto& sp : w.colliders) {
        if (!sp->object || sp->group != kStatic) {
            continue;
        }
        btVector3 lo;
        btVector3 hi;
        sp->object->getCollisionShape()->getAabb(sp->object->getWorldTransform(), lo, hi);
        if (!w.hasLevel) {
            w.levelMin = lo;
            w.levelMax = hi;
            w.hasLevel = true;
        } else {
            w.levelMin.setMin(lo);
            w.levelMax.setMax(hi);
        }
    }
}

bool PhysicsWorld::InLevel(Vec3 p) {
    WorldImpl& w = *impl_;
    if (w.levelDirty) {
        MeasureLevel();
    }
    if (!w.hasLevel) {
        return true;
    }
    Vec3 lo = FromBt(w.levelMin) - Vec3(kLevelMargin);
    Vec3 hi = FromBt(w.levelMax) + Vec3(kLevelMargin);
    return p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z && p.y >= lo.y;
}

bool PhysicsWorld::Buried(const BodySlot& b, Vec3 centre) {
    // Buried: the sphere of the body's inner radius (a few centimetres at the
    // least) lies inside solid level geometry, so that no face of the body
    // can be seen or touched. A thin key that rests or lands a little into
    // the floor is not buried.
    float r = std::max(b.innerRadius, kLeastBuriedDepth);
    const Vec3 probes[] = {Vec3(0),        Vec3(r, 0, 0), Vec3(-r, 0, 0), Vec3(0, r, 0),
                           Vec3(0, -r, 0), Vec3(0, 0, r), Vec3(0, 0, -r)};
    for (Vec3 d : probes) {
        btVector3 at = ToBt(centre + d);
        InsideStatic cb(at);
        impl_->broadphase.aabbTest(at, at, cb);
        if (!cb.inside) {
            return false;
        }
    }
    return true;
}

void PhysicsWorld::KeepInLevel(BodySlot& b) {
    btRigidBody& body = *b.body;
    const btTransform& wt = body.getWorldTransform();
    Vec3 p = FromBt(wt.getOrigin()) - FromBt(wt.getRotation()) * b.com;
    bool inLevel = InLevel(p);
    b.buriedSteps = inLevel && Buried(b, FromBt(wt.getOrigin())) ? b.buriedSteps + 1 : 0;
    if (inLevel && b.buriedSteps < kBuriedStepsToPutBack) {
        bool still = b.buriedSteps == 0 && body.getLinearVelocity().length() < kStillSpeed &&
                     body.getAngularVelocity().length() < kStillSpin;
        b.stillSteps = still ? b.stillSteps + 1 : 0;
        if (b.stillSteps >= kStillStepsToRest) {
            b.restPosition = p;
            b.restRotation = glm::normalize(FromBt(wt.getRotation()));
        }
        return;
    }
    if (!InLevel(b.restPosition) || Buried(b, b.restPosition + b.restRotation * b.com)) {
        return; // it never lay anywhere better: leave it
    }
    // It got out all the same (squeezed through the seam under a wall, a
    // wall that opened under it, a knock too hard for one step), or it sank
    // into the floor or a wall: back to where it last lay, at rest.
    btTransform pose = ToBt(b.restPosition + b.restRotation * b.com, b.restRotation);
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.motion->setWorldTransform(pose);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    impl_->world.updateSingleAabb(&body);
    b.stillSteps = 0;
    b.buriedSteps = 0;
    Log::Warning("\"" + b.rb->object().path() +
                 (inLevel ? "\" sank into the level at " : "\" left the level at ") + Place(p) +
                 "; put back where it last lay, " + Place(b.restPosition));
}

void PhysicsWorld::FollowQueryShapes() {
    // Query-only shapes on a rigid body keep their own collision object;
    // they move with the body at once, so that the look ray of this frame
    // finds a falling key where it is.
    for (auto& sp : impl_->colliders) {
        ColliderSlot& s = *sp;
        if (!s.object || !s.attached || s.group != kQueryOnly) {
            continue;
        }
        std::uint64_t v = s.collider->transform().version();
        if (v == s.seenVersion) {
            continue;
        }
        s.seenVersion = v;
        btTransform pose = ToBt(ColliderAccess::Center(*s.collider), ColliderAccess::Rotation(*s.collider));
        s.object->setWorldTransform(pose);
        s.object->setInterpolationWorldTransform(pose);
        impl_->world.updateSingleAabb(s.object.get());
    }
}

// --- Contacts ----------------------------------------------------------------------------

namespace {
/// A contact point this close (or overlapping) begins a contact. A solid
/// contact lasts while Bullet keeps any point of the pair (resting bodies
/// bob by less than its breaking distance); a trigger overlap ends as soon
/// as the shapes are apart by more than kTriggerKeep.
constexpr float kTouchDistance = 1e-3f;
constexpr float kTriggerKeep = 5e-3f;

struct SeenPair {
    ColliderSlot* a = nullptr;
    ColliderSlot* b = nullptr;
    float minDistance = 0.0f;
    btVector3 point{0, 0, 0};
    btVector3 normalTowardA{0, 0, 0};
};

struct Report {
    enum Kind { Enter, Stay, Exit, Collide } kind;
    Collider* a;
    Collider* b;
    int serialA;
    int serialB;
    SeenPair seen;
};

bool StillThere(Collider* c, int serial) {
    ColliderSlot* s = ColliderAccess::Slot(*c);
    return s && s->serial == serial;
}
} // namespace

void PhysicsWorld::ReportContacts() {
    WorldImpl& w = *impl_;
    std::map<std::pair<int, int>, SeenPair> seen;
    auto note = [&seen](ColliderSlot* a, ColliderSlot* b, float d, const btVector3& point,
                        const btVector3& normalOnB) {
        if (!a || !b || a == b) {
            return;
        }
        bool swap = a->serial > b->serial;
        auto key = swap ? std::make_pair(b->serial, a->serial) : std::make_pair(a->serial, b->serial);
        auto [it, fresh] = seen.try_emplace(key);
        SeenPair& s = it->second;
        if (fresh || d < s.minDistance) {
            s.a = swap ? b : a;
            s.b = swap ? a : b;
            s.minDistance = d;
            s.point = point;
            s.normalTowardA = swap ? -normalOnB : normalOnB;
        }
    };
    // Solid contacts from Bullet's manifolds. Trigger overlaps are measured
    // afresh for each pair of objects the broadphase keeps together: a
    // manifold's old points lag behind a shape sliding out of a zone.
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> triggerPairs;
    auto isTrigger = [](const btCollisionObject* o) {
        auto* ref = static_cast<const ObjectRef*>(o->getUserPointer());
        return ref && ref->collider && ref->collider->collider->isTrigger();
    };
    int manifolds = w.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) {
            continue;
        }
        if (isTrigger(m->getBody0()) || isTrigger(m->getBody1())) {
            triggerPairs.emplace_back(m->getBody0(), m->getBody1());
            continue;
        }
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            note(Resolve(m->getBody0(), pt.m_index0), Resolve(m->getBody1(), pt.m_index1), pt.getDistance(),
                 pt.getPositionWorldOnB(), pt.m_normalWorldOnB);
        }
    }
    struct Overlap : btCollisionWorld::ContactResultCallback {
        decltype(note)& record;
        explicit Overlap(decltype(note)& r) : record(r) { m_closestDistanceThreshold = kTriggerKeep; }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            record(Resolve(w0->getCollisionObject(), i0), Resolve(w1->getCollisionObject(), i1),
                   cp.getDistance(), cp.getPositionWorldOnB(), cp.m_normalWorldOnB);
            return 0;
        }
    };
    std::sort(triggerPairs.begin(), triggerPairs.end());
    triggerPairs.erase(std::unique(triggerPairs.begin(), triggerPairs.end()), triggerPairs.end());
    for (auto [a, b] : triggerPairs) {
        Overlap cb(note);
        w.world.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), cb);
    }
    std::vector<Report> reports;
    for (auto it = w.pairs.begin(); it != w.pairs.end();) {
        auto s = seen.find(it->first);
        bool gone = s == seen.end() || (it->second.trigger && s->second.minDistance > kTriggerKeep);
        if (gone) {
            if (s != seen.end()) {
                seen.erase(s); // apart: not a new contact either
            }
            if (it->second.trigger) {
                reports.push_back(
                    {Report::Exit, it->second.a, it->second.b, it->first.first, it->first.second, {}});
            }
            it = w.pairs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, s] : seen) {
        bool trigger = s.a->collider->isTrigger() || s.b->collider->isTrigger();
        auto it = w.pairs.find(key);
        if (it != w.pairs.end() && it->second.trigger != trigger) {
            if (it->second.trigger) {
                reports.push_back({Report::Exit, it->second.a, it->second.b, key.first, key.second, {}});
            }
            w.pairs.erase(it);
            it = w.pairs.end();
        }
        if (it == w.pairs.end()) {
            if (s.minDistance > kTouchDistance) {
                continue;
            }
            w.pairs[key] = Pair{s.a->collider, s.b->collider, trigger};
            reports.push_back({trigger ? Report::Enter : Report::Collide, s.a->collider, s.b->collider,
                               key.first, key.second, s});
        } else if (trigger) {
            reports.push_back({Report::Stay, s.a->collider, s.b->collider, key.first, key.second, {}});
        }
    }
    for (Report& r : reports) {
        if (!StillThere(r.a, r.serialA) || !StillThere(r.b, r.serialB)) {
            continue;
        }
        bool paired = w.pairs.count({r.serialA, r.serialB}) > 0;
        switch (r.kind) {
        case Report::Enter:
            if (paired) {
                DeliverTrigger(TriggerEvent::Enter, *r.a, *r.b);
            }
            break;
        case Report::Stay:
            if (paired) {
                DeliverTrigger(TriggerEvent::Stay, *r.a, *r.b);
            }
            break;
        case Report::Exit:
            DeliverTrigger(TriggerEvent::Exit, *r.a, *r.b);
            break;
        case Report::Collide: {
            btVector3 rel = VelocityAt(*r.seen.a, r.seen.point) - VelocityAt(*r.seen.b, r.seen.point);
            auto send = [&](Collider& self, Collider& other, btVector3 normal, btVector3 relative) {
                Collision c;
                c.collider = &other;
                c.rigidbody = other.attachedRigidbody();
                c.object = &other.hitObject();
                c.thisCollider = &self;
                c.point = FromBt(r.seen.point);
                c.normal = FromBt(normal);
                c.relativeVelocity = FromBt(relative);
                c.relativeSpeed = glm::length(c.relativeVelocity);
                Deliver(self, "onCollisionEnter", [&](Component& comp) { comp.onCollisionEnter(c); });
            };
            send(*r.a, *r.b, r.seen.normalTowardA, rel);
            if (StillThere(r.b, r.serialB) && StillThere(r.a, r.serialA)) {
                send(*r.b, *r.a, -r.seen.normalTowardA, -rel);
            }
            break;
        }
        }
    }
}

void PhysicsWorld::ExitPairsOf(Collider& c) {
    int serial = c.slot_->serial;
    std::vector<Pair> exits;
    for (auto it = impl_->pairs.begin(); it != impl_->pairs.end();) {
        if (it->first.first == serial || it->first.second == serial) {
            if (it->second.trigger) {
                exits.push_back(it->second);
            }
            it = impl_->pairs.erase(it);
        } else {
            ++it;
        }
    }
    for (Pair& p : exits) {
        DeliverTrigger(TriggerEvent::Exit, *p.a, *p.b);
    }
}

// --- Queries -------------------------------------------------------------------------------

namespace {

// Whether `o` is `caster` or an object below it.
bool Below(const SceneObject& o, const SceneObject* caster) {
    for (const Transform* t = &o.transform(); caster && t; t = t->parent()) {
        if (&t->object() == caster) {
            return true;
        }
    }
    return false;
}

// Whether a Bullet object is a collider or body of `caster` or of an object
// below it: such objects are left out before Bullet tests them.
bool OwnedBy(const ObjectRef& ref, const SceneObject* caster) {
    if (ref.body) {
        return Below(ref.body->rb->object(), caster);
    }
    return ref.collider && Below(ref.collider->collider->object(), caster);
}

struct QueryFilter {
    LayerMask mask;
    bool triggers = false;
    btVector3 origin;
    const SceneObject* caster = nullptr; // its own colliders are never tested

    bool AcceptObject(const btBroadphaseProxy* proxy) const {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* ref = static_cast<const ObjectRef*>(obj->getUserPointer());
        if (!ref || OwnedBy(*ref, caster)) {
            return false;
        }
        return !ref->collider || AcceptSlot(*ref->collider, mask, triggers);
    }
    ColliderSlot* Accept(const btCollisionObject* obj, const btCollisionWorld::LocalShapeInfo* info) const {
        ColliderSlot* s = Resolve(obj, info ? info->m_triangleIndex : -1);
        // A caster inside another's body shares its compound: its own part is left out here.
        if (!s || !AcceptSlot(*s, mask, triggers) || Below(s->collider->object(), caster) ||
            SlotContains(*s, origin)) {
            return nullptr;
        }
        return s;
    }
};

struct ClosestRay : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    ColliderSlot* slot = nullptr;
    btVector3 normal{0, 0, 0};

    explicit ClosestRay(QueryFilter f) : filter(f) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) && filter.AcceptObject(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderSlot* s = filter.Accept(r.m_collisionObject, r.m_localShapeInfo);
        if (!s || r.m_hitFraction >= m_closestHitFraction) {
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        slot = s;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct AllRays : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    struct Hit {
        ColliderSlot* slot;
        btScalar fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;

    explicit AllRays(QueryFilter f) : filter(f) { m_flags = btTriangleRaycastCallback::kF_FilterBackfaces; }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) && filter.AcceptObject(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderSlot* s = filter.Accept(r.m_collisionObject, r.m_localShapeInfo);
        if (!s) {
            return m_closestHitFraction;
        }
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        auto same = std::find_if(hits.begin(), hits.end(), [s](const Hit& h) { return h.slot == s; });
        if (same == hits.end()) {
            hits.push_back({s, r.m_hitFraction, n});
        } else if (r.m_hitFraction < same->fraction) {
            *same = {s, r.m_hitFraction, n};
        }
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;
    }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    ColliderSlot* slot = nullptr;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};

    explicit ClosestSweep(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ConvexResultCallback::needsCollision(proxy) && filter.AcceptObject(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // A hit at the very start is a shape the sphere overlaps already.
        if (r.m_hitFraction <= 0 || r.m_hitFraction >= m_closestHitFraction) {
            return m_closestHitFraction;
        }
        ColliderSlot* s = filter.Accept(r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!s) {
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        slot = s;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

/// A ray's normal on a box is the normal of the face it hit. Bullet's ray
/// cast against convex shapes gives it only to about 1e-6, which is enough
/// to tip a "straight behind" one way or the other in code that reads it.
Vec3 BoxFaceNormal(const ColliderSlot& s, Vec3 point, Vec3 normal) {
    if (!s.shape || s.shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        return normal;
    }
    btTransform pose = ShapePose(s);
    btVector3 local = pose.invXform(ToBt(point));
    btVector3 half = static_cast<const btBoxShape&>(*s.shape).getHalfExtentsWithMargin();
    int face = 0;
    btScalar best = -1;
    for (int i = 0; i < 3; ++i) {
        btScalar reach = half[i] > 0 ? std::abs(local[i]) / half[i] : 0;
        if (reach > best) {
            best = reach;
            face = i;
        }
    }
    btVector3 n(0, 0, 0);
    n[face] = local[face] < 0 ? -1 : 1;
    return FromBt(pose.getBasis() * n);
}

RaycastHit MakeHit(ColliderSlot& s, Vec3 point, Vec3 normal, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = NormalizedOrZero(normal);
    h.distance = distance;
    h.collider = s.collider;
    h.rigidbody = s.attached ? s.attached->rb : nullptr;
    h.object = h.rigidbody ? &h.rigidbody->object() : &s.collider->object();
    return h;
}

constexpr float kMaxQueryDistance = 1e6f;

} // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) {
    UpdateStructure();
    if (autoSyncTransforms) {
        SyncPoses(0.0f);
    }
    Vec3 dir = NormalizedOrZero(direction);
    float len = std::min(maxDistance, kMaxQueryDistance);
    if (dir == Vec3(0.0f) || !(len > 0.0f)) {
        return std::nullopt;
    }
    bool hitTriggers =
        triggers == QueryTriggers::Collide || (triggers == QueryTriggers::UseGlobal && queriesHitTriggers);
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * len);
    ClosestRay cb({mask, hitTriggers, from});
    impl_->world.rayTest(from, to, cb);
    if (!cb.slot) {
        return std::nullopt;
    }
    float distance = cb.m_closestHitFraction * len;
    Vec3 point = origin + dir * distance;
    return MakeHit(*cb.slot, point, BoxFaceNormal(*cb.slot, point, FromBt(cb.normal)), distance);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 LayerMask mask, QueryTriggers triggers) {
    UpdateStructure();
    if (autoSyncTransforms) {
        SyncPoses(0.0f);
    }
    std::vector<RaycastHit> out;
    Vec3 dir = NormalizedOrZero(direction);
    float len = std::min(maxDistance, kMaxQueryDistance);
    if (dir == Vec3(0.0f) || !(len > 0.0f)) {
        return out;
    }
    bool hitTriggers =
        triggers == QueryTriggers::Collide || (triggers == QueryTriggers::UseGlobal && queriesHitTriggers);
    btVector3 from = ToBt(origin);
    AllRays cb({mask, hitTriggers, from});
    impl_->world.rayTest(from, ToBt(origin + dir * len), cb);
    for (const auto& h : cb.hits) {
        float distance = h.fraction * len;
        Vec3 point = origin + dir * distance;
        out.push_back(MakeHit(*h.slot, point, BoxFaceNormal(*h.slot, point, FromBt(h.normal)), distance));
    }
    std::sort(out.begin(), out.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction,
                                                   float maxDistance, LayerMask mask,
                                                   QueryTriggers triggers, const SceneObject* caster) {
    UpdateStructure();
    if (autoSyncTransforms) {
        SyncPoses(0.0f);
    }
    Vec3 dir = NormalizedOrZero(direction);
    float len = std::min(maxDistance, kMaxQueryDistance);
    if (dir == Vec3(0.0f) || !(len > 0.0f) || !(radius > 0.0f)) {
        return std::nullopt;
    }
    bool hitTriggers =
        triggers == QueryTriggers::Collide || (triggers == QueryTriggers::UseGlobal && queriesHitTriggers);
    btSphereShape sphere(radius);
    btTransform from = ToBt(origin, Identity());
    btTransform to = ToBt(origin + dir * len, Identity());
    ClosestSweep cb({mask, hitTriggers, from.getOrigin(), caster});
    impl_->world.convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.slot) {
        return std::nullopt;
    }
    float distance = cb.m_closestHitFraction * len;
    return MakeHit(*cb.slot, FromBt(cb.point), FromBt(cb.normal), distance);
}

} // namespace platform
