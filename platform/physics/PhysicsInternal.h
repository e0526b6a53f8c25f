#pragma once
// The Bullet side of the physics components: what the world keeps for each
// collider and rigid body, and the helpers the world's sources share
// (PhysicsWorld.cpp: the step; PhysicsBodies.cpp: registration and bodies;
// PhysicsJoints.cpp, PhysicsContacts.cpp, PhysicsQueries.cpp). Only the
// physics sources include this.

#include "platform/math/Math.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Collider;
class CharacterMover;
class Rigidbody;
class Joint;
class PhysicsWorld;
class SceneObject;
class Transform;
} // namespace platform

namespace platform::physics_detail {

inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(Vec3 p, Quat q) {
    return btTransform(ToBt(q), ToBt(p));
}

/// The spin `w` (rad/s) scaled down to at most `cap`.
inline Vec3 CappedSpin(Vec3 w, float cap) {
    float speed = glm::length(w);
    return speed > cap && speed > 0.0f ? w * (cap / speed) : w;
}
inline void CapSpinOf(btRigidBody& body, float cap) {
    btScalar speed = body.getAngularVelocity().length();
    if (speed > cap && speed > 0) {
        body.setAngularVelocity(body.getAngularVelocity() * (cap / speed));
    }
}

/// Collision groups: who meets whom in the broadphase. Queries use Bullet's
/// default group, which every mask includes.
enum Group : int {
    kQuery = 1,
    kStatic = 1 << 6,         ///< solid colliders without a rigid body
    kDynamic = 1 << 7,        ///< dynamic rigid bodies
    kKinematic = 1 << 8,      ///< kinematic bodies and character movers
    kTriggerStatic = 1 << 9,  ///< triggers without a rigid body
    kTriggerMoving = 1 << 10, ///< triggers on a rigid body
    kQueryOnly = 1 << 11      ///< shapes only queries see (pick-up shapes)
};
int MaskOf(int group);

struct BodySlot;

/// What a Bullet collision object stands for: one collider, or a rigid body
/// whose compound shape holds several (by child index).
struct ObjectRef {
    struct ColliderSlot* collider = nullptr;
    BodySlot* body = nullptr;
};

struct ColliderSlot {
    Collider* collider = nullptr;
    CharacterMover* mover = nullptr;
    PhysicsWorld* world = nullptr;
    int serial = 0;
    std::unique_ptr<btCollisionShape> shape;
    Vec3 builtScale{0.0f};
    float volume = 0.0f;
    /// Standalone: its own collision object.
    std::unique_ptr<btCollisionObject> object;
    ObjectRef ref;
    int group = 0;
    /// The body whose object is this collider's or a parent's (also for
    /// triggers and meshes, which keep their own object).
    BodySlot* attached = nullptr;
    /// In a body's compound, at this child index (-1 when standalone).
    BodySlot* compoundOf = nullptr;
    int childIndex = -1;
    Vec3 relPos{0.0f}; ///< compound child pose in the body object's frame (world units)
    Quat relRot{1, 0, 0, 0};
    std::uint64_t seenVersion = 0;
    bool shapeDirty = true;
    bool ownerDirty = true;
};

struct BodySlot {
    Rigidbody* rb = nullptr;
    PhysicsWorld* world = nullptr;
    int serial = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    ObjectRef ref;
    std::vector<ColliderSlot*> children;
    Vec3 com{0.0f}; ///< centre of mass in the object's frame (rotation only, world units)
    bool dirty = true;
    bool inWorld = false;
    bool kinematic = false;
    std::uint64_t seenVersion = 0;
    btVector3 preLinear{0, 0, 0};
    btVector3 preAngular{0, 0, 0};
    std::optional<Vec3> movePosition;
    std::optional<Quat> moveRotation;
    Vec3 writtenPosition{0.0f};
    Quat writtenRotation{1, 0, 0, 0};
    /// Where the body last lay still (or was last placed), to put it back
    /// if it leaves the level's bounds; and for how many steps it has been
    /// still since.
    Vec3 restPosition{0.0f};
    Quat restRotation{1, 0, 0, 0};
    int stillSteps = 0;
    /// For how many steps it has been buried in solid level geometry.
    int buriedSteps = 0;
    /// Half the thinnest side of the box around its shape (world units).
    float innerRadius = 0.0f;
};

/// A contact between two colliders, keyed by their registration serials.
struct Pair {
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;
};

struct WorldImpl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<ColliderSlot>> colliders; // registration order
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::vector<Joint*> joints;
    std::map<std::pair<int, int>, Pair> pairs;
    /// Shapes replaced while a compound still pointed at them, freed once
    /// the compounds are rebuilt.
    std::vector<std::unique_ptr<btCollisionShape>> graveyard;
    bool structureDirty = false;
    int nextSerial = 1;
    /// The box around the level's static solid colliders, and whether a
    /// static collider was added, removed or moved since it was measured.
    btVector3 levelMin{0, 0, 0};
    btVector3 levelMax{0, 0, 0};
    bool hasLevel = false;
    bool levelDirty = true;

    ~WorldImpl();
};

/// The collider's shape description, for the world.
struct ColliderAccess {
    static std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, Vec3 scale);
    static bool LocalContains(const Collider& c, Vec3 p, Vec3 scale);
    static float Volume(const Collider& c, Vec3 scale);
    static bool CanJoinBody(const Collider& c);
    static Vec3 Center(const Collider& c);
    static Quat Rotation(const Collider& c);
    static ColliderSlot* Slot(const Collider& c);
    static BodySlot* BodyOf(const Rigidbody& rb);
};

/// The collider a hit on `object` (child index or triangle `index`) means.
ColliderSlot* Resolve(const btCollisionObject* object, int index);
/// The Bullet pose of a collider's shape.
btTransform ShapePose(const ColliderSlot& s);
/// Whether a world point lies inside the collider's shape as Bullet has it.
bool SlotContains(const ColliderSlot& s, const btVector3& worldPoint);
/// The rigid body whose object is `o` or a parent of it, among those registered.
BodySlot* FindBody(SceneObject& o);
/// Whether two poses are the same to within what a step cannot tell apart.
bool Near(Vec3 a, Vec3 b);
bool Near(Quat a, Quat b);
/// A collider's pose relative to the transform of the body it is part of.
void RelativePose(const ColliderSlot& s, const Transform& bodyT, Vec3& pos, Quat& rot);

} // namespace platform::physics_detail
