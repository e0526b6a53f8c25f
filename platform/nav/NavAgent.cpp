/*
 * Moves an object over a Detour navigation mesh along a planned corridor of polygons. The corridor
 * holds both the agent's position and its path, while the transform is a separate copy. Methods
 * that use the corridor therefore first call EnsureMesh, to notice a changed mesh, and then
 * Follow, to take in outside moves of the transform. Step turns the desired velocity into an
 * accelerated one, moves the corridor position and writes it back to the transform. seenVersion_
 * ties the two together by telling the agent's own writes from those of others.
 */
#include "platform/nav/NavAgent.h"

#include "platform/nav/NavMesh.h"
#include "platform/nav/Navigation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Sizes both the corridor and Replan's path buffer. setCorridor copies the buffer into the
// corridor, so the buffer must not be the larger one.
constexpr int kMaxCorridorPolys = 256;
constexpr int kMaxCorners = 128;
/// A move picked up from the transform farther than this (horizontally) is
/// a teleport: the agent is placed again instead of sliding over the mesh.
constexpr float kTeleportDistance = 1.0f;

Vec3 ToVec(const float* p) {
    return Vec3(p[0], p[1], p[2]);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDelta || len < 1e-6f) {
        return target;
    }
    return current + d / len * maxDelta;
}

std::string Describe(Vec3 p) {
    char buf[96];
    std::snprintf(buf, sizeof(buf), "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return buf;
}

} // namespace

NavAgent::NavAgent() : corridor_(std::make_unique<dtPathCorridor>()) {
    corridor_->init(kMaxCorridorPolys);
}

NavAgent::~NavAgent() {
    // nav_ is kept after onDisabled, so Unregister can be called a second time for the same agent
    // here.
    if (nav_) {
        nav_->Unregister(*this);
    }
}

void NavAgent::Reflect(TypeBuilder<NavAgent>& t) {
    t.Field("speed", &NavAgent::speed);
    t.Field("angularSpeed", &NavAgent::angularSpeed);
    t.Field("acceleration", &NavAgent::acceleration);
    t.Field("stoppingDistance", &NavAgent::stoppingDistance);
    t.Field("autoBraking", &NavAgent::autoBraking);
    t.Field("baseOffset", &NavAgent::baseOffset);
    t.Field("updatePosition", &NavAgent::updatePosition);
    t.Field("updateRotation", &NavAgent::updateRotation);
    t.Operation("ResetPath", &NavAgent::ResetPath);
}

// --- Hooks. ------------------------------------------------------------------

void NavAgent::onEnabled() {
    nav_ = &engine().Require<Navigation>();
    nav_->Register(*this);
    // Forgetting the old mesh makes EnsureMesh place the agent later if no mesh exists yet.
    mesh_ = nullptr;
    onMesh_ = false;
    if (NavMesh* m = nav_->mesh()) {
        mesh_ = m;
        // The object stands baseOffset above the ground, so the offset is taken off before
        // searching the mesh and added again in WriteTransform.
        Place(transform().position() - axis::up * baseOffset, true);
    }
}

void NavAgent::onDisabled() {
    ResetPath();
    velocity_ = Vec3(0.0f);
    if (nav_) {
        nav_->Unregister(*this);
    }
}

void NavAgent::MeshGone() {
    // hasPath_ and destination_ are kept, so when another mesh appears, Place plans again to the
    // same destination.
    mesh_ = nullptr;
    onMesh_ = false;
    seenVersion_ = 0;
}

// --- Keeping on the mesh. ------------------------------------------------------

bool NavAgent::EnsureMesh() {
    if (!nav_) {
        return false;
    }
    NavMesh* m = nav_->mesh();
    if (m != mesh_) {
        // A mesh arrived (or was rebuilt) since the agent was placed.
        mesh_ = m;
        onMesh_ = false;
        if (m) {
            // The object is not moved here, and a failed search stays silent because onMesh_ was
            // just cleared.
            Place(transform().position() - axis::up * baseOffset, false);
        }
    }
    return mesh_ != nullptr && onMesh_;
}

bool NavAgent::Place(Vec3 p, bool moveObject) {
    dtNavMeshQuery& q = mesh_->detourQuery();
    dtPolyRef ref = 0;
    float nearest[3];
    q.findNearestPoly(&p.x, &NavMesh::kSearchExtents.x, &mesh_->filter(), &ref, nearest);
    // Records that this transform state has been dealt with, so Follow does not handle it again.
    seenVersion_ = transform().version();
    if (!ref) {
        // Warns when an agent loses the mesh or when the caller wanted the object placed.
        if (onMesh_ || moveObject) {
            Log::Warning("navigation agent on \"" + object().path() + "\": no walkable ground near " +
                         Describe(p));
        }
        onMesh_ = false;
        return false;
    }
    corridor_->reset(ref, nearest);
    onMesh_ = true;
    // The reset left only the polygon underfoot in the corridor, so a held path has to be planned
    // again from here.
    if (hasPath_) {
        Replan();
    }
    if (moveObject) {
        WriteTransform();
    }
    return true;
}

void NavAgent::Follow() {
    // An unchanged version means nobody has moved the object since the agent last looked, which
    // keeps repeated calls cheap.
    if (!mesh_ || transform().version() == seenVersion_) {
        return;
    }
    Vec3 p = transform().position() - axis::up * baseOffset;
    if (!onMesh_) {
        Place(p, false);
        return;
    }
    Vec3 cur = ToVec(corridor_->getPos());
    Vec2 flat(p.x - cur.x, p.z - cur.z);
    // A shift of (0.6, 0.6) is 0.85 long and slides over the mesh; (0.8, 0.8) is 1.13 and places
    // the agent afresh. A large height change does the same, since it may mean another floor.
    if (glm::length(flat) > kTeleportDistance || std::abs(p.y - cur.y) > NavMesh::kSearchExtents.y) {
        Place(p, false);
        return;
    }
    // Sliding keeps the corridor and its path, so no new search is needed. The transform is left
    // alone, and whatever moved the object keeps control of it.
    corridor_->movePosition(&p.x, &mesh_->detourQuery(), &mesh_->filter());
    seenVersion_ = transform().version();
}

void NavAgent::WriteTransform() {
    Vec3 p = ToVec(corridor_->getPos());
    // The corridor supplies x and z; the height comes from GroundHeight.
    p.y = nav_->GroundHeight(p) + baseOffset;
    transform().SetPosition(p);
    // Without this, Follow would take the agent's own write for an outside move.
    seenVersion_ = transform().version();
}

// --- Paths. ------------------------------------------------------------------------

bool NavAgent::SetDestination(Vec3 target) {
    // Compared before destination_ is overwritten. The match is exact, so even a tiny change of
    // target plans again.
    bool same = hasPath_ && target == destination_;
    destination_ = target;
    if (!EnsureMesh()) {
        hasPath_ = false;
        return false;
    }
    Follow();
    // The corridor already leads to this target, or was replanned to it during placement.
    if (same) {
        return true;
    }
    hasPath_ = Replan();
    return hasPath_;
}

bool NavAgent::Replan() {
    dtNavMeshQuery& q = mesh_->detourQuery();
    const dtQueryFilter* filter = &mesh_->filter();
    dtPolyRef endRef = 0;
    float end[3];
    q.findNearestPoly(&destination_.x, &NavMesh::kSearchExtents.x, filter, &endRef, end);
    if (!endRef) {
        // Shrinks the corridor to the spot where the agent stands, so no stale corners remain.
        corridor_->reset(corridor_->getFirstPoly(), corridor_->getPos());
        partial_ = false;
        return false;
    }
    dtPolyRef polys[kMaxCorridorPolys];
    int count = 0;
    dtStatus s = q.findPath(corridor_->getFirstPoly(), endRef, corridor_->getPos(), end, filter, polys,
                            &count, kMaxCorridorPolys);
    if (dtStatusFailed(s) || count == 0) {
        corridor_->reset(corridor_->getFirstPoly(), corridor_->getPos());
        partial_ = false;
        return false;
    }
    // When the target can't be reached, findPath still succeeds with a path to the closest polygon
    // it found, so the last polygon tells the two cases apart.
    partial_ = polys[count - 1] != endRef;
    if (partial_) {
        // The corridor's end must lie on its last polygon, so the end point is pulled back onto
        // it.
        q.closestPointOnPoly(polys[count - 1], end, end, nullptr);
    }
    corridor_->setCorridor(end, polys, count);
    return true;
}

void NavAgent::ResetPath() {
    hasPath_ = false;
    partial_ = false;
    // velocity_ is left as it is; Step brings it down at the normal acceleration.
    if (onMesh_) {
        corridor_->reset(corridor_->getFirstPoly(), corridor_->getPos());
    }
}

int NavAgent::Corners(float* verts, int max) {
    // Detour fills these two arrays as well, but only the corner positions are used. verts needs
    // room for three floats per corner.
    unsigned char flags[kMaxCorners];
    dtPolyRef polys[kMaxCorners];
    return corridor_->findCorners(verts, flags, polys, std::min(max, kMaxCorners), &mesh_->detourQuery(),
                                  &mesh_->filter());
}

float NavAgent::remainingDistance() {
    if (!hasPath_ || !EnsureMesh()) {
        return 0.0f;
    }
    Follow();
    float corners[kMaxCorners * 3];
    int n = Corners(corners, kMaxCorners);
    Vec3 from = ToVec(corridor_->getPos());
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        Vec3 c = ToVec(corners + 3 * i);
        // From (0, 0, 0) with corners (3, 0, 0) and (3, 0, 4), the sum is 3 + 4 = 7.
        sum += glm::length(c - from);
        from = c;
    }
    return sum;
}

Vec3 NavAgent::steeringTarget() {
    if (!EnsureMesh()) {
        return transform().position();
    }
    Follow();
    if (hasPath_) {
        // The straight path starts with the agent's own position, which the
        // corridor prunes: ask for a few corners to get the next one.
        float corners[4 * 3];
        if (Corners(corners, 4) > 0) {
            return ToVec(corners);
        }
    }
    // Also reached on a path with no corners left; desiredVelocity then gets a zero direction.
    return ToVec(corridor_->getPos());
}

Vec3 NavAgent::desiredVelocity() {
    if (!hasPath_ || isStopped_ || !isActiveAndEnabled()) {
        return Vec3(0.0f);
    }
    float left = remainingDistance() - stoppingDistance;
    if (left <= 0.0f) {
        return Vec3(0.0f);
    }
    Vec3 dir = NormalizedOrZero(steeringTarget() - ToVec(corridor_->getPos()));
    float s = speed;
    // The cap is the speed from which constant braking covers the distance left. With acceleration
    // 8 and 0.25 units left it is 2; at the default speed of 3.5 braking starts about 0.77 units
    // out.
    if (autoBraking && acceleration > 0.0f) {
        // Slow down so that full braking ends at the stopping distance.
        s = std::min(s, std::sqrt(2.0f * acceleration * left));
    }
    return dir * s;
}

Vec3 NavAgent::nextPosition() {
    if (!EnsureMesh()) {
        return transform().position();
    }
    Follow();
    return ToVec(corridor_->getPos());
}

void NavAgent::SetNextPosition(Vec3 p) {
    if (EnsureMesh()) {
        // Takes in any pending outside move first, so that it can't override the new position at
        // the next use.
        Follow();
        corridor_->movePosition(&p.x, &mesh_->detourQuery(), &mesh_->filter());
    }
}

bool NavAgent::Warp(Vec3 p) {
    if (!nav_ || !nav_->mesh()) {
        return false;
    }
    // The result is ignored on purpose: the call brings mesh_ up to date for Place, and an agent
    // that is off the mesh may still be warped onto it.
    EnsureMesh();
    return Place(p, true);
}

// --- The frame step. -----------------------------------------------------------------

void NavAgent::Step(float dt) {
    if (!isActiveAndEnabled() || !EnsureMesh()) {
        return;
    }
    Follow();
    Vec3 desired = desiredVelocity();
    // With acceleration 8 and dt 0.1 the velocity changes by at most 0.8 a step, so reaching 3.5
    // from rest takes five steps. Braking and changes of direction share this limit.
    velocity_ = MoveTowards(velocity_, desired, acceleration * dt);
    if (updatePosition && dt > 0.0f && glm::length(velocity_) > 0.0f) {
        Vec3 step = velocity_ * dt;
        if (hasPath_) {
            // Never past the end of the path.
            float left = remainingDistance();
            float len = glm::length(step);
            if (len > left) {
                step *= left / len;
            }
        }
        Vec3 target = ToVec(corridor_->getPos()) + step;
        // movePosition keeps the result on the mesh, so a step across an edge slides along it.
        corridor_->movePosition(&target.x, &mesh_->detourQuery(), &mesh_->filter());
        WriteTransform();
    }
    if (updateRotation) {
        Turn(dt);
    }
}

void NavAgent::Turn(float dt) {
    // Height is dropped so that walking on a slope doesn't tilt the object. Below the threshold
    // there is no clear direction, and the object keeps its facing.
    Vec3 flat(velocity_.x, 0.0f, velocity_.z);
    if (glm::length(flat) < 1e-3f || dt <= 0.0f) {
        return;
    }
    Quat to = LookRotation(flat, axis::up);
    transform().SetRotation(RotateTowards(transform().rotation(), to, angularSpeed * dt));
    seenVersion_ = transform().version();
}

UNHOOKED_REGISTER(NavAgent);

} // namespace platform
