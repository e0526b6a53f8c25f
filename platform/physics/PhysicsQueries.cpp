// The physics world's queries: the nearest hit of a ray or a swept sphere,
// and every hit of a ray, with a layer mask, triggers left out by default,
// and never the caster's own colliders or one that holds the starting point;
// and whether a body would fit at a place in the fixed level.

#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace platform {

using namespace physics_detail;

namespace {

/// Whether a query with this mask sees the collider.
bool AcceptSlot(const ColliderSlot& s, LayerMask mask, bool triggers) {
    // This is the per-collider test; QueryFilter applies it before Bullet's shape test where one
    // collider owns the object, and again on each hit.
    if (!triggers && s.collider->isTrigger()) {
        return false;
    }
    return mask.Contains(s.collider->object().layer());
}

// Whether `o` is `caster` or an object below it.
bool Below(const SceneObject& o, const SceneObject* caster) {
    // The walk starts at `o` itself, so the caster counts as below itself. A null caster ends the
    // loop at once and excludes nothing.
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
    // A compound is judged by its rigid body's object alone; children that belong to the caster
    // under someone else's body are caught later, in Accept.
    if (ref.body) {
        return Below(ref.body->rb->object(), caster);
    }
    return ref.collider && Below(ref.collider->collider->object(), caster);
}

// Filtering takes two stages: AcceptObject turns away whole Bullet objects before their shapes are
// tested, and Accept then decides on the single collider a hit belongs to.
struct QueryFilter {
    LayerMask mask;
    bool triggers = false;
    btVector3 origin;
    const SceneObject* caster = nullptr; // its own colliders are never tested

    bool AcceptObject(const btBroadphaseProxy* proxy) const {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* ref = static_cast<const ObjectRef*>(obj->getUserPointer());
        // An object without an ObjectRef cannot be traced back to a collider, so queries pass
        // through it.
        if (!ref || OwnedBy(*ref, caster)) {
            return false;
        }
        // A compound passes without a layer or trigger test, because its children may differ in
        // both and the one that is hit is not known yet.
        return !ref->collider || AcceptSlot(*ref->collider, mask, triggers);
    }
    ColliderSlot* Accept(const btCollisionObject* obj, const btCollisionWorld::LocalShapeInfo* info) const {
        // For a compound, Bullet reports the child index in m_triangleIndex. Without shape info -1
        // is passed, meaning no particular part.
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
        // Mesh triangles met from behind are ignored, so a ray that starts inside a closed mesh
        // does not hit its walls on the way out.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    // Bullet's own group and mask check goes first; the filter's walk up the parents runs just for
    // objects that pass it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) && filter.AcceptObject(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderSlot* s = filter.Accept(r.m_collisionObject, r.m_localShapeInfo);
        // Returning the unchanged fraction tells Bullet to go on as if nothing was hit, so a
        // collider behind a refused one can still be found.
        if (!s || r.m_hitFraction >= m_closestHitFraction) {
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        slot = s;
        // Some of Bullet's shape tests give the normal in the object's frame; the object's
        // rotation brings it to world space.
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
    // The closest fraction is never lowered here, so Bullet keeps reporting hits along the full
    // ray instead of stopping at the nearest.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderSlot* s = filter.Accept(r.m_collisionObject, r.m_localShapeInfo);
        if (!s) {
            return m_closestHitFraction;
        }
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // One collider can report several hits, such as a mesh with many triangles in the ray's
        // path. It keeps one entry, the nearest: fractions 0.6 and then 0.2 leave 0.2.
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
        // The filter comes after the fraction test, so its containment check is spared for hits
        // that could not win anyway.
        ColliderSlot* s = filter.Accept(r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!s) {
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        slot = s;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Despite its name, Bullet gives this point in world space for sweeps, so unlike the
        // normal it needs no transform.
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

/// Whether a shape placed in the world cuts into a static solid collider.
struct CutsIntoStatic : btCollisionWorld::ContactResultCallback {
    // Bullet's contact distance is negative when shapes overlap. A tolerance of 0.02 gives a depth
    // of -0.02: a distance of -0.01 is still accepted, -0.05 counts as a cut.
    btScalar depth;
    bool cuts = false;
    explicit CutsIntoStatic(btScalar tolerance) : depth(-tolerance) {
        // Bullet checks the groups both ways: the mask limits the test to kStatic, and the kQuery
        // group is one those objects' masks include.
        m_collisionFilterGroup = kQuery;
        m_collisionFilterMask = kStatic;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        cuts = cuts || cp.getDistance() < depth;
        return 0;
    }
};

/// A ray's normal on a box is the normal of the face it hit. Bullet's ray
/// cast against convex shapes gives it only to about 1e-6, which is enough
/// to tip a "straight behind" one way or the other in code that reads it.
Vec3 BoxFaceNormal(const ColliderSlot& s, Vec3 point, Vec3 normal) {
    if (!s.shape || s.shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        return normal;
    }
    // The hit point is taken into the box's own frame, where each face is square to one axis, and
    // the chosen normal is turned back at the end.
    btTransform pose = ShapePose(s);
    btVector3 local = pose.invXform(ToBt(point));
    btVector3 half = static_cast<const btBoxShape&>(*s.shape).getHalfExtentsWithMargin();
    int face = 0;
    btScalar best = -1;
    for (int i = 0; i < 3; ++i) {
        // The face is the one on the axis where the point lies furthest out in proportion to the
        // half size. For half sizes (1, 2, 0.5) and a local point (0.3, -2, 0.1) the reaches are
        // 0.3, 1 and 0.2, so the normal is -y. Comparing plain distances would favour the long
        // sides. A zero half size counts as no reach, which avoids dividing by zero.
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
    // A collider attached to a rigid body reports that body's object as the one hit, even if the
    // collider sits on a child; h.collider still names the exact part.
    h.rigidbody = s.attached ? s.attached->rb : nullptr;
    h.object = h.rigidbody ? &h.rigidbody->object() : &s.collider->object();
    return h;
}

// Keeps the ray's end point finite when a caller passes infinity as the distance.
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
    // Written as !(len > 0) so that a NaN distance is refused along with zero and negative ones.
    if (dir == Vec3(0.0f) || !(len > 0.0f)) {
        return std::nullopt;
    }
    // Collide takes triggers in whatever the world's setting; UseGlobal defers to
    // queriesHitTriggers.
    bool hitTriggers =
        triggers == QueryTriggers::Collide || (triggers == QueryTriggers::UseGlobal && queriesHitTriggers);
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * len);
    // No caster is given, so the ray leaves out just the colliders that contain its origin, and
    // others on the calling object can be hit.
    ClosestRay cb({mask, hitTriggers, from});
    impl_->world.rayTest(from, to, cb);
    if (!cb.slot) {
        return std::nullopt;
    }
    // Bullet's fraction runs from 0 to 1 over the clamped length: 0.2 of a 50 unit ray is a
    // distance of 10.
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
    // Bullet reports hits in no useful order, so they are sorted nearest first; hits at equal
    // distances have no set order.
    std::sort(out.begin(), out.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction,
                                                   float maxDistance, LayerMask mask, QueryTriggers triggers,
                                                   const SceneObject* caster) {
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
    // The filter's origin is the sphere's centre, so a collider around the centre is left out; one
    // that the sphere merely overlaps at the start is refused by its zero fraction.
    ClosestSweep cb({mask, hitTriggers, from.getOrigin(), caster});
    impl_->world.convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.slot) {
        return std::nullopt;
    }
    // This is how far the centre travels, not how far away the contact point is. A sphere of
    // radius 0.5 moving straight at a wall 3 units away gives 2.5, with the point on the wall. The
    // normal stays as Bullet gave it, since a sphere can touch a box on an edge, where no face
    // normal applies.
    float distance = cb.m_closestHitFraction * len;
    return MakeHit(*cb.slot, FromBt(cb.point), FromBt(cb.normal), distance);
}

bool PhysicsWorld::Fits(const SceneObject& body, Vec3 position, Quat rotation, float tolerance) {
    UpdateStructure();
    if (autoSyncTransforms) {
        SyncPoses(0.0f);
    }
    // Each shape keeps its pose relative to the body's object.
    const Transform& t = body.transform();
    // The turn from the body's present rotation to the proposed one: from a yaw of 30 degrees to
    // 90, `move` is a yaw of 60. Applied to each collider, it carries the whole arrangement over
    // rigidly.
    Quat move = rotation * glm::inverse(t.rotation());
    for (const Collider* c : body.GetComponentsInChildren<Collider>()) {
        // Triggers, query-only shapes and colliders that cannot be part of a body do not decide
        // whether it fits.
        if (!c->enabled() || c->isTrigger() || c->isQueryOnly() || !ColliderAccess::CanJoinBody(*c)) {
            continue;
        }
        // The probe gets a shape of its own, so the registered colliders stay where they are. The
        // probe only points at it, so the shape has to outlive the contact test.
        std::unique_ptr<btCollisionShape> shape = ColliderAccess::MakeShape(*c, c->transform().lossyScale());
        // The collider's offset from the body is turned and then added to the new position. An
        // offset of (1, 0, 0) with a 90 degree turn about y becomes (0, 0, -1), so at position (5,
        // 0, 0) the centre is (5, 0, -1).
        Vec3 centre = position + move * (ColliderAccess::Center(*c) - t.position());
        btCollisionObject probe;
        probe.setCollisionShape(shape.get());
        probe.setWorldTransform(ToBt(centre, glm::normalize(move * ColliderAccess::Rotation(*c))));
        CutsIntoStatic cb(tolerance);
        impl_->world.contactTest(&probe, cb);
        if (cb.cuts) {
            return false;
        }
    }
    // Reached when no shape cuts in deeper than the tolerance, and also when the body has no
    // collider that counts.
    return true;
}

} // namespace platform
