// The physics world: the Bullet world and its step (poses in, the step,
// poses back), and keeping fast bodies inside the level. The other jobs live
// beside it: registration and bodies (PhysicsBodies.cpp), joints
// (PhysicsJoints.cpp), contact reports (PhysicsContacts.cpp), queries
// (PhysicsQueries.cpp).

#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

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

/// Whether two poses are the same to within what a step cannot tell apart.
bool Near(Vec3 a, Vec3 b) {
    return glm::length(a - b) < 1e-5f;
}
bool Near(Quat a, Quat b) {
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-7f;
}

/// A collider's pose relative to the transform of the body it is part of.
void RelativePose(const ColliderSlot& s, const Transform& bodyT, Vec3& pos, Quat& rot) {
    Quat qi = glm::inverse(bodyT.rotation());
    rot = qi * ColliderAccess::Rotation(*s.collider);
    pos = qi * (ColliderAccess::Center(*s.collider) - bodyT.position());
}

} // namespace physics_detail

namespace {

/// Bullet's damping factor d with (1 - d)^dt = 1 / (1 + drag * dt).
btScalar Damping(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) {
        return 0;
    }
    double keep = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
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

} // namespace platform
