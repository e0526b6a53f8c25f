#include "platform/physics/CharacterMover.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

using namespace physics_detail;

namespace {

constexpr int kMaxSlides = 5;        // collide-and-slide iterations of one pass
constexpr int kMaxDepenetration = 4; // push-out iterations before a move
constexpr float kTiny = 1e-6f;

bool InSubtree(const SceneObject& o, const SceneObject& root) {
    for (const SceneObject* cur = &o; cur;) {
        if (cur == &root) {
            return true;
        }
        const Transform* p = cur->transform().parent();
        cur = p ? &p->object() : nullptr;
    }
    return false;
}

/// What the mover never collides with: itself, triggers, query-only shapes,
/// the colliders of its own object and of the objects below it (what the
/// player holds).
struct MoverFilter {
    const ColliderSlot* self;
    const SceneObject* owner;

    bool AcceptObject(const btBroadphaseProxy* proxy) const {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* ref = static_cast<const ObjectRef*>(obj->getUserPointer());
        if (!ref) {
            return false;
        }
        if (ref->collider) {
            return AcceptSlot(ref->collider);
        }
        return ref->body && !InSubtree(ref->body->rb->object(), *owner);
    }
    bool AcceptSlot(const ColliderSlot* s) const {
        return s && s != self && !s->collider->isTrigger() && !s->collider->isQueryOnly() &&
               !InSubtree(s->collider->object(), *owner);
    }
};

struct SweepHit {
    bool hit = false;
    float distance = 0.0f;
    Vec3 normal{0.0f};
    Vec3 point{0.0f};
    ColliderSlot* slot = nullptr;
};

struct MoverSweep : btCollisionWorld::ConvexResultCallback {
    MoverFilter filter;
    btVector3 dir;
    SweepHit best;
    MoverSweep(MoverFilter f, btVector3 d) : filter(f), dir(d) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ConvexResultCallback::needsCollision(proxy) && filter.AcceptObject(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction >= m_closestHitFraction) {
            return m_closestHitFraction;
        }
        ColliderSlot* s =
            Resolve(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        if (!filter.AcceptSlot(s)) {
            return m_closestHitFraction;
        }
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Touching something the move leaves or runs along does not stop it.
        if (n.dot(dir) > -1e-4f) {
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        best.hit = true;
        best.normal = NormalizedOrZero(FromBt(n));
        best.point = FromBt(r.m_hitPointLocal);
        best.slot = s;
        return r.m_hitFraction;
    }
};

/// A ray that sees what the mover collides with.
struct MoverRay : btCollisionWorld::ClosestRayResultCallback {
    MoverFilter filter;
    MoverRay(MoverFilter f, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestRayResultCallback::needsCollision(proxy) && filter.AcceptObject(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderSlot* s =
            Resolve(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        if (!filter.AcceptSlot(s)) {
            return m_closestHitFraction;
        }
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

/// The deepest overlap of the capsule with static or kinematic shapes.
struct MoverOverlap : btCollisionWorld::ContactResultCallback {
    MoverFilter filter;
    const btCollisionObject* me;
    float deepest = 0.0f;
    btVector3 normal{0, 0, 0};
    MoverOverlap(MoverFilter f, const btCollisionObject* self) : filter(f), me(self) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy) || !filter.AcceptObject(proxy)) {
            return false;
        }
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return obj != me && !(obj->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
                              !obj->isStaticOrKinematicObject());
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        if (-d > deepest) {
            deepest = -d;
            normal = w0->getCollisionObject() == me ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
};

/// Removes from `v` what would run into any of the planes touched; in a
/// crease of two planes it runs along the crease; into a third, or back
/// against the original direction, it stops. Stopping instead of bouncing
/// is what keeps the mover still in a corner.
Vec3 ClipToPlanes(Vec3 v, const std::vector<Vec3>& planes, Vec3 primal) {
    for (std::size_t i = 0; i < planes.size(); ++i) {
        if (glm::dot(v, planes[i]) >= 0.0f) {
            continue;
        }
        Vec3 c = v - planes[i] * glm::dot(v, planes[i]);
        for (std::size_t j = 0; j < planes.size(); ++j) {
            if (j == i || glm::dot(c, planes[j]) >= -kTiny) {
                continue;
            }
            Vec3 crease = glm::cross(planes[i], planes[j]);
            if (glm::dot(crease, crease) < 1e-10f) {
                return Vec3(0.0f);
            }
            crease = glm::normalize(crease);
            c = crease * glm::dot(crease, v);
            for (std::size_t k = 0; k < planes.size(); ++k) {
                if (k != i && k != j && glm::dot(c, planes[k]) < -kTiny) {
                    return Vec3(0.0f);
                }
            }
            break;
        }
        v = c;
        break;
    }
    return glm::dot(v, primal) <= kTiny ? Vec3(0.0f) : v;
}

/// One move of the capsule: the up, side and down passes.
class MoverPasses {
public:
    MoverPasses(btCollisionWorld& world, ColliderSlot& slot, CharacterMover& mover, float skin,
                float cosSlope)
        : world_(world), slot_(slot), filter_{&slot, &mover.object()}, skin_(skin), cosSlope_(cosSlope),
          stepLimit_(std::max(mover.stepOffset(), 0.0f)),
          shape_(static_cast<btConvexShape*>(slot.shape.get())) {
        float r = 0;
        float half = 0;
        mover.WorldCapsule(r, half);
        bottom_ = r + half;
    }

    struct Result {
        Vec3 center{0.0f};
        int flags = 0;
        bool steppedOntoSteep = false;
        std::vector<SweepHit> hits;
        std::vector<Vec3> hitDirections;
    };

    /// Pushes the capsule out of static and kinematic shapes it overlaps.
    Vec3 Depenetrate(Vec3 c) {
        for (int i = 0; i < kMaxDepenetration; ++i) {
            slot_.object->setWorldTransform(ToBt(c, Identity()));
            MoverOverlap overlap(filter_, slot_.object.get());
            world_.contactTest(slot_.object.get(), overlap);
            if (overlap.deepest <= 1e-4f) {
                break;
            }
            c += FromBt(overlap.normal) * (overlap.deepest + 1e-4f);
        }
        return c;
    }

    Result Run(Vec3 c, Vec3 motion, float step) {
        Result r;
        startBottom_ = c.y - bottom_;
        float up = std::max(motion.y, 0.0f);
        float down = std::max(-motion.y, 0.0f);
        Vec3 side(motion.x, 0.0f, motion.z);
        // 1. Up: the upward part of the move plus the step height.
        float climbed = 0.0f;
        if (float upDist = up + step; upDist > 0.0f) {
            SweepHit h = Sweep(c, axis::up, upDist + skin_);
            float moved = upDist;
            if (h.hit && h.distance - skin_ < upDist) {
                moved = Clamp(h.distance - skin_, 0.0f, upDist);
                if (up > 0.0f) {
                    r.flags |= collision_flags::Above;
                    Record(r, h, axis::up);
                }
            }
            c.y += moved;
            climbed = std::max(0.0f, moved - up);
        }
        // 2. Sideways: collide and slide.
        c = Slide(r, c, side, true);
        // 3. Down: the downward part plus the step taken back; finds the ground.
        float downDist = down + climbed;
        SweepHit h = Sweep(c, -axis::up, downDist + skin_);
        if (h.hit && h.distance - skin_ < downDist + skin_) {
            float moved = Clamp(h.distance - skin_, 0.0f, downDist);
            c.y -= moved;
            Record(r, h, -axis::up);
            if (h.normal.y >= cosSlope_ || StandsOnWalkableFace(c, h)) {
                r.flags |= collision_flags::Below;
            } else {
                r.flags |= collision_flags::Sides;
                r.steppedOntoSteep = climbed > 0.0f;
                c = Slide(r, c, -axis::up * (downDist - moved), false);
            }
        } else {
            c.y -= downDist;
        }
        r.center = c;
        return r;
    }

private:
    /// The round bottom touching an edge gives a slanted contact normal;
    /// what counts is the face beyond the edge. A short ray just past the
    /// contact point, away from the capsule's axis, finds that face.
    bool StandsOnWalkableFace(Vec3 c, const SweepHit& h) {
        Vec3 out(h.point.x - c.x, 0.0f, h.point.z - c.z);
        // An edge higher than a step is an obstacle, whatever lies on top of it.
        if (h.point.y - startBottom_ > stepLimit_ + 1e-3f || glm::dot(out, out) < 1e-8f) {
            return false;
        }
        Vec3 from = h.point + glm::normalize(out) * 0.01f + axis::up * 0.05f;
        btVector3 a = ToBt(from);
        btVector3 b = ToBt(from - axis::up * 0.1f);
        MoverRay ray(filter_, a, b);
        world_.rayTest(a, b, ray);
        return ray.hasHit() && ray.m_hitNormalWorld.y() >= cosSlope_;
    }

    SweepHit Sweep(Vec3 from, Vec3 dir, float distance) {
        SweepHit none;
        if (distance <= kTiny) {
            return none;
        }
        btVector3 d = ToBt(dir);
        MoverSweep cb(filter_, d);
        btTransform a = ToBt(from, Identity());
        btTransform b = ToBt(from + dir * distance, Identity());
        world_.convexSweepTest(shape_, a, b, cb, 0);
        if (!cb.best.hit) {
            return none;
        }
        cb.best.distance = cb.m_closestHitFraction * distance;
        return cb.best;
    }

    void Record(Result& r, const SweepHit& h, Vec3 dir) {
        for (const SweepHit& seen : r.hits) {
            if (seen.slot == h.slot) {
                return;
            }
        }
        r.hits.push_back(h);
        r.hitDirections.push_back(dir);
    }

    Vec3 Slide(Result& r, Vec3 c, Vec3 motion, bool sidePass) {
        float length = glm::length(motion);
        if (length <= kTiny) {
            return c;
        }
        Vec3 primal = motion / length;
        Vec3 remaining = motion;
        std::vector<Vec3> planes;
        for (int i = 0; i < kMaxSlides; ++i) {
            float d = glm::length(remaining);
            if (d <= kTiny) {
                break;
            }
            Vec3 dir = remaining / d;
            SweepHit h = Sweep(c, dir, d + skin_);
            if (!h.hit || h.distance - skin_ >= d) {
                c += remaining;
                break;
            }
            float moved = Clamp(h.distance - skin_, 0.0f, d);
            c += dir * moved;
            Record(r, h, dir);
            Vec3 n = h.normal;
            if (sidePass && n.y < cosSlope_) {
                // Walls and steep slopes: slide along them, never up them.
                r.flags |= collision_flags::Sides;
                Vec3 flat(n.x, 0.0f, n.z);
                if (glm::dot(flat, flat) > 1e-6f) {
                    n = glm::normalize(flat);
                }
            } else if (!sidePass && n.y < cosSlope_) {
                r.flags |= collision_flags::Sides;
            }
            planes.push_back(n);
            remaining = ClipToPlanes(dir * (d - moved), planes, primal);
        }
        return c;
    }

    btCollisionWorld& world_;
    ColliderSlot& slot_;
    MoverFilter filter_;
    float skin_;
    float cosSlope_;
    float stepLimit_;
    btConvexShape* shape_;
    float bottom_ = 0.0f;      ///< from the capsule's centre down to its lowest point
    float startBottom_ = 0.0f; ///< the capsule's lowest point when the move began
};

} // namespace

CharacterMover::~CharacterMover() = default;

int CharacterMover::Move(Vec3 motion) {
    if (!isActiveAndEnabled() || !slot_) {
        return 0;
    }
    PhysicsWorld& world = *slot_->world;
    // Keep the capsule in step with the object's scale (crouching) first.
    if (transform().lossyScale() != slot_->builtScale) {
        slot_->shapeDirty = true;
        world.impl().structureDirty = true;
    }
    world.UpdateStructure();
    ColliderSlot& s = *slot_;
    if (!s.object) {
        return 0;
    }
    float length = glm::length(motion);
    if (length < minMoveDistance_) {
        return flags_;
    }
    Vec3 startPosition = transform().position();
    Vec3 start = ShapeCenter();
    float cosSlope = std::cos(Clamp(slopeLimit_, 0.0f, 90.0f) * kDegToRad);
    MoverPasses passes(world.impl().world, s, *this, std::max(skinWidth_, 1e-4f), cosSlope);
    Vec3 c = passes.Depenetrate(start);
    bool walking = motion.x * motion.x + motion.z * motion.z > kTiny * kTiny;
    float step = grounded_ && walking ? std::max(stepOffset_, 0.0f) : 0.0f;
    MoverPasses::Result r = passes.Run(c, motion, step);
    if (r.steppedOntoSteep) {
        r = passes.Run(c, motion, 0.0f); // no climbing onto what is too steep to stand on
    }
    // Place the object and its capsule.
    transform().SetPosition(transform().position() + (r.center - start));
    btTransform pose = ToBt(ShapeCenter(), Identity());
    s.object->setWorldTransform(pose);
    s.object->setInterpolationWorldTransform(pose);
    world.impl().world.updateSingleAabb(s.object.get());
    s.seenVersion = transform().version();
    // Report what was touched; the flags and velocity are still the last move's.
    // A hook may switch a touched collider off (its slot goes with it) or
    // destroy one of this object's components: what the hooks may free is
    // held by checked references, and a collider is looked up again before
    // each report.
    std::vector<Ref<Collider>> touched;
    for (const SweepHit& h : r.hits) {
        touched.push_back(Ref<Collider>(h.slot ? h.slot->collider : nullptr));
    }
    std::vector<Ref<Component>> listeners;
    for (const auto& comp : object().components()) {
        listeners.push_back(Ref<Component>(comp.get()));
    }
    Ref<Component> self(this);
    for (std::size_t i = 0; i < touched.size() && self; ++i) {
        Collider* collider = touched[i].get();
        ColliderSlot* slot = collider ? ColliderAccess::Slot(*collider) : nullptr;
        if (!slot) {
            continue;
        }
        MoverHit hit;
        hit.mover = this;
        hit.collider = collider;
        hit.rigidbody = slot->attached ? slot->attached->rb : nullptr;
        hit.object = hit.rigidbody ? &hit.rigidbody->object() : &collider->object();
        hit.point = r.hits[i].point;
        hit.normal = r.hits[i].normal;
        hit.moveDirection = r.hitDirections[i];
        hit.moveLength = length;
        for (const Ref<Component>& listener : listeners) {
            Component* comp = listener.get();
            if (comp && comp->isActiveAndEnabled()) {
                RunHook(*comp, "onMoverHit", [&] { comp->onMoverHit(hit); });
            }
        }
    }
    flags_ = r.flags;
    grounded_ = (r.flags & collision_flags::Below) != 0;
    float dt = engine().time().deltaTime;
    velocity_ = dt > 0.0f ? (transform().position() - startPosition) / dt : Vec3(0.0f);
    return flags_;
}

void CharacterMover::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}

void CharacterMover::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}

void CharacterMover::WorldCapsule(float& r, float& halfLine) const {
    Vec3 s = glm::abs(transform().lossyScale());
    r = std::max(std::abs(radius_) * std::max(s.x, s.z), 1e-3f);
    float h = std::max(std::abs(height_) * s.y, 2.0f * r);
    halfLine = h * 0.5f - r;
}

std::unique_ptr<btCollisionShape> CharacterMover::MakeShape(Vec3) const {
    float r = 0;
    float half = 0;
    WorldCapsule(r, half);
    return std::make_unique<btCapsuleShape>(r, 2.0f * half);
}

Vec3 CharacterMover::LocalExtents(Vec3) const {
    float r = 0;
    float half = 0;
    WorldCapsule(r, half);
    return Vec3(r, half + r, r);
}

bool CharacterMover::LocalContains(Vec3 p, Vec3) const {
    float r = 0;
    float half = 0;
    WorldCapsule(r, half);
    Vec3 q(p.x, p.y - Clamp(p.y, -half, half), p.z);
    return glm::dot(q, q) < r * r;
}

void CharacterMover::Reflect(TypeBuilder<CharacterMover>& t) {
    ReflectCollider(t);
    t.Field("radius", &CharacterMover::radius_);
    t.Field("height", &CharacterMover::height_);
    t.Field("stepOffset", &CharacterMover::stepOffset_);
    t.Field("slopeLimit", &CharacterMover::slopeLimit_);
    t.Field("skinWidth", &CharacterMover::skinWidth_);
    t.Field("minMoveDistance", &CharacterMover::minMoveDistance_);
}

UNHOOKED_REGISTER(CharacterMover);

} // namespace platform
