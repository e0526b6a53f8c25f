#pragma once
// The enemy's body. Each frame the brain hands it a desired world-space
// velocity (Move); the body turns it into animator parameters, and the
// animations' root motion becomes the rigid body's velocity. The enemy thus
// walks and runs by its animations, and the blend follows the agent's speed.
//
// It also does what the enemy's animations ask of it (footsteps, the black
// screen, throwing out a key), holds the lose-screen hint index, and decides
// what a contact with its trigger zone means: a catch of the chased player,
// or the arrival at the mug's alarm point or at the pickaxe spot.

#include "platform/audio/AudioClip.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <vector>

namespace platform {
class Animator;
class AudioSource;
class CapsuleCollider;
class Rigidbody;
} // namespace platform

namespace game {

class ThirdPersonCharacter : public platform::Behaviour {
public:
    float m_MovingTurnSpeed = 360.0f;     ///< degrees/s at full forward amount
    float m_StationaryTurnSpeed = 180.0f; ///< degrees/s when standing
    float m_JumpPower = 12.0f;            ///< upward speed of a jump (units/s)
    float m_GravityMultiplier = 2.0f;     ///< gravity scale while airborne
    float m_RunCycleLegOffset = 0.2f;     ///< phase of the run cycle that picks the leading leg
    float m_MoveSpeedMultiplier = 1.0f;   ///< scale of the root-motion speed
    float m_AnimSpeedMultiplier = 1.0f;   ///< animator playback speed while moving on the ground
    float m_GroundCheckDistance = 0.1f;   ///< length of the ground ray (units); changed while airborne
    platform::Ref<platform::Rigidbody> m_Rigidbody;
    platform::Ref<platform::Animator> m_Animator;
    bool m_IsGrounded = false;
    float m_OrigGroundCheckDistance = 0.0f;
    static constexpr float k_Half = 0.5f;
    float m_TurnAmount = 0.0f;    ///< heading error of the move (radians)
    float m_ForwardAmount = 0.0f; ///< forward part of the local move
    platform::Vec3 m_GroundNormal{0.0f};
    float m_CapsuleHeight = 0.0f;
    platform::Vec3 m_CapsuleCenter{0.0f};
    platform::Ref<platform::CapsuleCollider> m_Capsule;
    bool m_Crouching = false;
    /// The full-screen fade, found by tag "BlackScreen".
    platform::Ref<platform::SceneObject> BlackScreen;
    /// Plays the footsteps.
    platform::Ref<platform::AudioSource> m_AudioSource;
    std::vector<platform::AudioClip*> FootStep;
    /// Which hint the lose screen shows (0 to 6); the last write wins.
    int LoseHints = 0;

    /// Finds the parts, saves the capsule, freezes the body's rotation.
    void onFirstFrame() override;
    /// Root motion of this frame becomes the rigid body's velocity.
    void onRootMotion() override;
    /// A catch of the chased player, or an arrival at an alarm spot.
    void onTriggerEnter(platform::Collider& other) override;

    /// One locomotion step towards the world-space velocity `move`.
    void Move(platform::Vec3 move, bool crouch, bool jump);
    /// One random footstep (an animation event).
    void Step();
    /// The black screen's animator bool "BlackScreen" on.
    void BlackScreenOn();
    /// Throws a key out at the object named "KeySpawner" (an animation event).
    void KeyDrop();
    /// Next frame, the animator bool "Angry" on.
    platform::Routine AngryDelay();

    // Steps of Move.
    void CheckGroundStatus();
    void ApplyExtraTurnRotation();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    void UpdateAnimator(platform::Vec3 move);

    static void Reflect(platform::TypeBuilder<ThirdPersonCharacter>& t);

private:
    /// Something above the enemy within its standing height.
    bool HeadroomBlocked() const;
    void SetCapsule(float height, platform::Vec3 center);
    void Catch(platform::Collider& other);
    /// Whether the brain's target is the transform of the object tagged "Player".
    bool TargetIsPlayer() const;
};

} // namespace game
