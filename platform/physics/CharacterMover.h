#pragma once
// The character mover: an upright capsule that moves only when told to.
// Move sweeps the capsule through the world and slides it along what it
// hits, in three passes: up (the upward part of the move plus the step
// height), sideways (collide and slide, several times, stopping in corners
// instead of bouncing between the walls), and down (the downward part plus
// the step height taken back, which finds the ground). It is never pushed by
// physics: other bodies meet it as a kinematic capsule. It counts as a
// collider for queries and trigger zones (the player walks into zones), and
// it follows its object's world scale, so crouching at (1, 0.3, 1) makes it
// short. The cost of moving by sweeps only: it does not push loose bodies by
// itself; whoever moves it does that from its hit reports.

#include "platform/physics/Collider.h"

namespace platform {

class CharacterMover : public Collider {
public:
    ~CharacterMover() override;

    /// Moves by `motion` (world units). Returns the collision flags
    /// (collision_flags::Sides 1, Above 2, Below 4). During the move, each
    /// collider touched is reported once to the object's components through
    /// onMoverHit. A disabled mover does not move and returns 0.
    int Move(Vec3 motion);

    /// Touched walkable ground during the last move.
    bool isGrounded() const { return grounded_; }
    /// Flags of the last move.
    int collisionFlags() const { return flags_; }
    /// What the last move really did, divided by the frame (or step) time (units/s).
    Vec3 velocity() const { return velocity_; }

    float radius() const { return radius_; }
    void SetRadius(float r);
    /// Full height including both caps (local units).
    float height() const { return height_; }
    void SetHeight(float h);
    float stepOffset() const { return stepOffset_; }
    void SetStepOffset(float s) { stepOffset_ = s; }
    float slopeLimit() const { return slopeLimit_; }
    void SetSlopeLimit(float degrees) { slopeLimit_ = degrees; }
    float skinWidth() const { return skinWidth_; }
    void SetSkinWidth(float s) { skinWidth_ = s; }

    /// The capsule in world units at the current scale: radius, and the half
    /// length of its straight part.
    void WorldCapsule(float& radius, float& halfLine) const;
    /// Centre of the capsule in the world.
    Vec3 WorldCenter() const { return ShapeCenter(); }

    static void Reflect(TypeBuilder<CharacterMover>& t);

protected:
    Quat ShapeRotation() const override { return Identity(); }
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 scale) const override;
    Vec3 LocalExtents(Vec3 scale) const override;
    bool LocalContains(Vec3 p, Vec3 scale) const override;
    float Volume(Vec3) const override { return 0.0f; }
    bool CanJoinBody() const override { return false; }

private:
    friend class PhysicsWorld;
    float radius_ = 0.5f;          ///< local units
    float height_ = 2.0f;          ///< local units, caps included
    float stepOffset_ = 0.3f;      ///< highest step climbed without jumping (world units)
    float slopeLimit_ = 45.0f;     ///< steepest walkable ground (degrees)
    float skinWidth_ = 0.02f;      ///< gap kept between the capsule and what it touches (world units)
    float minMoveDistance_ = 0.0f; ///< shorter moves are not made (world units)
    bool grounded_ = false;
    int flags_ = 0;
    Vec3 velocity_{0.0f};
};

} // namespace platform
