#pragma once
// The navigation agent: walks its object over the scene's navigation mesh
// to a destination.
//
// Steering is our own and simple, on purpose: the game has one or two
// agents and no crowds, so Detour's crowd simulation (neighbour avoidance,
// sliced path queues) would only add state. Each agent keeps a Detour path
// corridor (the polygons from where it stands to its destination), aims at
// the next corner of the corridor's straight path, and moves along the mesh
// surface, so it can never leave the mesh or cut through a wall. A new
// destination plans the whole path again at once, so the path, the
// remaining distance and the desired velocity are valid right after
// SetDestination (a path is never pending). The cost is one path search per
// new destination; a chased target that moves every frame costs one search
// per frame, a few tens of microseconds on a level like ours.
//
// Positions: the agent has its own position on the mesh (nextPosition).
// When the object's transform is moved by anything else (code, physics, the
// animator's root motion), the agent picks up the new position at its next
// use. With updatePosition on, the agent moves the object itself each frame
// at its velocity; with it off, the agent never moves by itself: it follows
// its object and only tells where to go (desiredVelocity), so that another
// mover (root motion) can do the walking.

#include "platform/math/Math.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <memory>

class dtPathCorridor;

namespace platform {

class Navigation;
class NavMesh;

class NavAgent : public Component {
public:
    NavAgent();
    ~NavAgent() override;

    // --- Settings (scene fields). ----------------------------------------
    float speed = 3.5f;            ///< world units per second, the top speed on a path
    float angularSpeed = 120.0f;   ///< degrees per second, when it rotates its object
    float acceleration = 8.0f;     ///< world units per second squared
    float stoppingDistance = 0.0f; ///< world units; no desired velocity this close to the end
    bool autoBraking = true;       ///< slow down before the end instead of overshooting
    float baseOffset = 0.0f;       ///< world units from the ground to the object's position
    bool updatePosition = true;    ///< moves its object's position
    bool updateRotation = true;    ///< rotates its object towards where it walks

    // --- Path. -------------------------------------------------------------
    /// Plans a path to the nearest walkable point of `target`. Returns false
    /// (and keeps no path) when the agent is off the mesh or the target has
    /// no walkable point near it.
    bool SetDestination(Vec3 target);
    /// The destination asked for last.
    Vec3 destination() const { return destination_; }
    /// Drops the path; the agent slows down and stands.
    void ResetPath();
    /// A path is held (reached or not).
    bool hasPath() const { return hasPath_; }
    /// Always false: paths are planned inside SetDestination.
    bool pathPending() const { return false; }
    /// The path ends at the reachable point nearest to an unreachable destination.
    bool pathPartial() const { return partial_; }
    /// Standing on the mesh (placed when enabled).
    bool isOnNavMesh() const { return onMesh_; }

    /// The length of the path left, from the agent's position to the end of
    /// the path along its corners; 0 without a path.
    float remainingDistance();
    /// The velocity the agent wants: towards the next corner at `speed`,
    /// slowing on the last stretch with autoBraking, and zero once the
    /// remaining distance is within the stopping distance, while stopped,
    /// or without a path.
    Vec3 desiredVelocity();
    /// The velocity it moves with: it follows desiredVelocity within
    /// `acceleration`.
    Vec3 velocity() const { return velocity_; }
    /// The next straight-path corner it steers to (its position without a path).
    Vec3 steeringTarget();

    /// Halts on the path (the path is kept) or goes on.
    bool isStopped() const { return isStopped_; }
    void SetStopped(bool stopped) { isStopped_ = stopped; }

    /// The agent's own position on the mesh. Setting it moves the agent over
    /// the surface towards the point without touching the transform.
    Vec3 nextPosition();
    void SetNextPosition(Vec3 p);
    /// Puts the agent and its object on the walkable point nearest `p` and
    /// plans again to its destination. Returns false when none is near.
    bool Warp(Vec3 p);

    // --- Hooks. ------------------------------------------------------------
    /// Places the object on the nearest walkable point.
    void onEnabled() override;
    void onDisabled() override;

    /// One step of steering and moving; the navigation service calls it
    /// after the frame's behaviours and routines.
    void Step(float dt);
    /// The mesh is going away (scene unloading).
    void MeshGone();

    static void Reflect(TypeBuilder<NavAgent>& t);

private:
    bool EnsureMesh();
    void Follow();
    bool Place(Vec3 p, bool moveObject);
    bool Replan();
    int Corners(float* verts, int max);
    void WriteTransform();
    void Turn(float dt);

    Navigation* nav_ = nullptr;
    NavMesh* mesh_ = nullptr; // the mesh the corridor lies on
    std::unique_ptr<dtPathCorridor> corridor_;
    Vec3 destination_{0.0f};
    Vec3 velocity_{0.0f};
    bool onMesh_ = false;
    bool hasPath_ = false;
    bool partial_ = false;
    bool isStopped_ = false;
    std::uint64_t seenVersion_ = 0; // the transform's version after our own last write
};

} // namespace platform
