/*
 * Registers scene colliders with the physics world and works out the dimensions of the box, sphere
 * and capsule. Enabling a collider adds it to its engine's world, and disabling or destroying it
 * takes it out again. In between, the setters report changes through ShapeChanged, which does
 * nothing while the collider has no slot. Each shape turns its local fields and the object's scale
 * into world units in one helper, on which its Bullet shape, extents, containment test and volume
 * all rest, so these agree with each other.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace platform {

using namespace physics_detail;

namespace {
Vec3 AbsScale(Vec3 s) {
    return glm::abs(s);
}
} // namespace

// The derived part is already gone when this runs, so nothing reached from here may call
// MakeShape, LocalExtents or the other pure virtuals.
Collider::~Collider() {
    if (slot_) {
        slot_->world->RemoveCollider(*this, false);
    }
}

void Collider::SetTrigger(bool on) {
    // Setting the same value again costs nothing here, whereas SetCenter and the dimension setters
    // report a change on every call.
    if (isTrigger_ == on) {
        return;
    }
    isTrigger_ = on;
    ShapeChanged();
}

void Collider::SetQueryOnly(bool on) {
    if (queryOnly_ == on) {
        return;
    }
    queryOnly_ = on;
    ShapeChanged();
}

void Collider::SetCenter(Vec3 c) {
    center_ = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (slot_) {
        slot_->world->ColliderShapeChanged(*this);
    }
}

Rigidbody* Collider::attachedRigidbody() const {
    if (slot_) {
        slot_->world->Refresh();
        // Null means either a collider without a body or one that has no slot at the moment.
        return slot_->attached ? slot_->attached->rb : nullptr;
    }
    return nullptr;
}

SceneObject& Collider::hitObject() const {
    Rigidbody* rb = attachedRigidbody();
    return rb ? rb->object() : object();
}

Vec3 Collider::ShapeCenter() const {
    return transform().TransformPoint(center_);
}
Quat Collider::ShapeRotation() const {
    return transform().rotation();
}

Bounds Collider::bounds() const {
    Vec3 scale = transform().lossyScale();
    Vec3 e = LocalExtents(scale);
    glm::mat3 r = glm::mat3_cast(ShapeRotation());
    Vec3 world{0.0f};
    // Column j of the matrix is local axis j in the world, so each world half extent sums the
    // absolute share of all three local ones. Half extents (2, 1, 1) turned 90 degrees about y
    // give (1, 1, 2).
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            world[i] += std::abs(r[j][i]) * e[j];
        }
    }
    return Bounds{ShapeCenter(), world};
}

bool Collider::ContainsPoint(Vec3 worldPoint) const {
    // Undoes position and rotation but not scale: the point stays in world units, which is why
    // LocalContains is given the scale.
    Vec3 local = glm::inverse(ShapeRotation()) * (worldPoint - ShapeCenter());
    return LocalContains(local, transform().lossyScale());
}

void Collider::onEnabled() {
    PhysicsWorld& world = PhysicsOf(engine());
    world.AddCollider(*this);
    if (IsStaticSolid()) {
        world.StaticColliderChanged();
    }
}

void Collider::onDisabled() {
    if (slot_) {
        // Copied first, because the slot goes away with the removal and the world is still needed
        // below.
        PhysicsWorld* world = slot_->world;
        world->RemoveCollider(*this);
        if (IsStaticSolid()) {
            world->StaticColliderChanged();
        }
    }
}

bool Collider::IsStaticSolid() const {
    // Asks the scene hierarchy instead of the slot, so onDisabled can still call it after the
    // collider has been removed.
    return !isTrigger_ && !queryOnly_ && !object().GetComponentInParent<Rigidbody>();
}

void Collider::onDestroyed() {
    onDisabled();
}

// --- Box ----------------------------------------------------------------------

void BoxCollider::SetSize(Vec3 s) {
    size_ = s;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vec3 scale) const {
    // The floor keeps a flat box from becoming a degenerate Bullet shape: size (1, 0, 1) at scale
    // 1 gives half extents (0.5, 0.0001, 0.5).
    return std::make_unique<btBoxShape>(ToBt(glm::max(LocalExtents(scale), Vec3(1e-4f))));
}

Vec3 BoxCollider::LocalExtents(Vec3 scale) const {
    // Absolute values let mirrored scales work: size 2 at scale -3 gives a half extent of 3.
    return glm::abs(size_) * AbsScale(scale) * 0.5f;
}

bool BoxCollider::LocalContains(Vec3 p, Vec3 scale) const {
    Vec3 e = LocalExtents(scale);
    // Strict comparisons, so a point on a face is outside and a flat box contains nothing.
    return std::abs(p.x) < e.x && std::abs(p.y) < e.y && std::abs(p.z) < e.z;
}

float BoxCollider::Volume(Vec3 scale) const {
    Vec3 e = LocalExtents(scale) * 2.0f;
    return e.x * e.y * e.z;
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    ReflectCollider(t);
    t.Field("size", &BoxCollider::size_);
}

// --- Sphere -------------------------------------------------------------------

void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}

float SphereCollider::WorldRadius(Vec3 scale) const {
    Vec3 s = AbsScale(scale);
    return std::abs(radius_) * std::max({s.x, s.y, s.z});
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vec3 scale) const {
    return std::make_unique<btSphereShape>(std::max(WorldRadius(scale), 1e-4f));
}

Vec3 SphereCollider::LocalExtents(Vec3 scale) const {
    return Vec3(WorldRadius(scale));
}

bool SphereCollider::LocalContains(Vec3 p, Vec3 scale) const {
    float r = WorldRadius(scale);
    return glm::dot(p, p) < r * r;
}

float SphereCollider::Volume(Vec3 scale) const {
    float r = WorldRadius(scale);
    return 4.0f / 3.0f * kPi * r * r * r;
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    ReflectCollider(t);
    t.Field("radius", &SphereCollider::radius_);
}

// --- Capsule ------------------------------------------------------------------

void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}

void CapsuleCollider::WorldDims(Vec3 scale, float& r, float& halfLine) const {
    Vec3 s = AbsScale(scale);
    // Only x and z widen the radius; y stretches the height alone.
    r = std::max(std::abs(radius_) * std::max(s.x, s.z), 1e-4f);
    // Keeps halfLine from going negative. Radius 0.5 and height 2 at scale (1, 0.5, 1) give h = 1
    // and halfLine = 0, a plain sphere.
    float h = std::max(std::abs(height_) * s.y, 2.0f * r);
    halfLine = h * 0.5f - r;
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vec3 scale) const {
    float r = 0;
    float half = 0;
    WorldDims(scale, r, half);
    // Bullet takes the height without the caps, hence twice the half line and not the full height.
    return std::make_unique<btCapsuleShape>(r, 2.0f * half);
}

Vec3 CapsuleCollider::LocalExtents(Vec3 scale) const {
    float r = 0;
    float half = 0;
    WorldDims(scale, r, half);
    return Vec3(r, half + r, r);
}

bool CapsuleCollider::LocalContains(Vec3 p, Vec3 scale) const {
    float r = 0;
    float half = 0;
    WorldDims(scale, r, half);
    // Subtracts the nearest point of the centre line, leaving a sphere test. With r and half both
    // 0.5, a point at y = 0.9 is 0.4 away and inside.
    Vec3 q(p.x, p.y - Clamp(p.y, -half, half), p.z);
    return glm::dot(q, q) < r * r;
}

float CapsuleCollider::Volume(Vec3 scale) const {
    float r = 0;
    float half = 0;
    WorldDims(scale, r, half);
    // A cylinder as long as the straight part, plus the two caps as one whole sphere.
    return kPi * r * r * (2.0f * half) + 4.0f / 3.0f * kPi * r * r * r;
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    ReflectCollider(t);
    t.Field("radius", &CapsuleCollider::radius_);
    t.Field("height", &CapsuleCollider::height_);
}

// --- Access for the world ----------------------------------------------------

std::unique_ptr<btCollisionShape> ColliderAccess::MakeShape(const Collider& c, Vec3 scale) {
    return c.MakeShape(scale);
}
bool ColliderAccess::LocalContains(const Collider& c, Vec3 p, Vec3 scale) {
    return c.LocalContains(p, scale);
}
float ColliderAccess::Volume(const Collider& c, Vec3 scale) {
    return c.Volume(scale);
}
bool ColliderAccess::CanJoinBody(const Collider& c) {
    return c.CanJoinBody();
}
Vec3 ColliderAccess::Center(const Collider& c) {
    return c.ShapeCenter();
}
Quat ColliderAccess::Rotation(const Collider& c) {
    // Virtual, so a CharacterMover answers with the identity and stays upright however its object
    // is turned.
    return c.ShapeRotation();
}
ColliderSlot* ColliderAccess::Slot(const Collider& c) {
    return c.slot_;
}
BodySlot* ColliderAccess::BodyOf(const Rigidbody& rb) {
    return rb.slot_;
}

UNHOOKED_REGISTER(BoxCollider);
UNHOOKED_REGISTER(SphereCollider);
UNHOOKED_REGISTER(CapsuleCollider);

} // namespace platform
