#pragma once
// The player's legs and the keeper of his state flags. FirstPersonController
// walks, runs, jumps and crouches the player's character mover from the
// keyboard (desktop control mode) or the on-screen joystick (phone
// controls), plays footsteps on a step cycle, bobs the camera, kicks the
// field of view when running starts and stops, and pushes loose bodies the
// player walks into. In desktop control mode it also drives the mouse look.
//
// The flags PcControls, LockRotateView, crouch, InHome, Active, CoolDown and
// InShaft are read and written by the rest of the game (the enemy's sight,
// the tools, the pause and lose screens); this behaviour sets only the zone
// flags itself, from the trigger zones the player stands in.

#include "player/MouseLook.h"

#include "platform/audio/AudioClip.h"
#include "platform/graphics/CameraMotion.h"
#include "platform/math/Math.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <vector>

namespace platform {
class AudioSource;
class Camera;
class CharacterMover;
class Collider;
struct MoverHit;
} // namespace platform

namespace game {

class DinamicJoystick;

class FirstPersonController : public platform::Behaviour {
public:
    // --- Settings and flags (in the order the game's data lists them). ----
    bool PcControls = false;            ///< true: keyboard, mouse and captured cursor; false: phone controls
    bool m_IsWalking = true;            ///< the run key is not held
    float m_WalkSpeed = 5.0f;           ///< current walking speed (units/s); 1 while crouching
    float m_RunSpeed = 10.0f;           ///< current running speed (units/s); 1 while crouching
    float normalWalkSpeed = 0.0f;       ///< m_WalkSpeed as it was at start; restored on standing up
    float normalRunSpeed = 0.0f;        ///< m_RunSpeed as it was at start
    float m_RunstepLenghten = 0.7f;     ///< factor on the speed term of step cycle and bob while running
    float m_JumpSpeed = 5.0f;           ///< upward speed a jump gives (units/s)
    float m_StickToGroundForce = 10.0f; ///< downward speed kept while grounded (units/s)
    float m_GravityMultiplier = 2.0f;   ///< factor on the world's gravity while airborne
    MouseLook m_MouseLook;              ///< the desktop mouse look
    bool m_UseFovKick = true;           ///< kick the field of view when running starts and stops
    platform::FovKick m_FovKick;
    bool m_UseHeadBob = true; ///< bob the camera while walking
    platform::CurveControlledBob m_HeadBob;
    platform::LerpControlledBob m_JumpBob;
    float m_StepInterval = 5.0f; ///< step-cycle distance between footsteps; the bob's base interval
    std::vector<platform::AudioClip*> m_FootstepSounds; ///< at least two
    platform::AudioClip* m_JumpSound = nullptr;
    platform::AudioClip* m_LandSound = nullptr;
    platform::Ref<platform::Camera> m_Camera; ///< the scene's main camera, found at start
    bool m_Jump = false;                  ///< a jump was asked for and not yet made
    platform::Vec2 m_Input{0.0f};         ///< movement input of the last physics step, length at most 1
    platform::Vec3 m_MoveDir{0.0f};       ///< current velocity (world, units/s)
    platform::Ref<platform::CharacterMover> m_CharacterController;
    int m_CollisionFlags = 0; ///< flags of the last move: sides 1, above 2, below 4
    bool m_PreviouslyGrounded = false;
    platform::Vec3 m_OriginalCameraPosition{0.0f};
    float m_StepCycle = 0.0f; ///< accumulated step-cycle distance
    float m_NextStep = 0.0f;  ///< step-cycle value of the next footstep
    bool m_Jumping = false;   ///< in the air because of a jump
    platform::Ref<platform::AudioSource> m_AudioSource;
    platform::Ref<DinamicJoystick> DJstick; ///< the scene's on-screen joystick, found at start
    float horizontal = 0.0f;            ///< raw horizontal input of the last physics step
    float vertical = 0.0f;              ///< raw vertical input of the last physics step
    bool LockRotateView = false;        ///< the controller does not turn the view
    bool crouch = false;                ///< the player crouches
    bool crouchLimiter = false;         ///< under a low ceiling: standing up is refused
    bool InHome = false;                ///< inside a zone tagged "Home"
    bool Active = false;                ///< the player is visibly busy (written by others)
    bool CoolDown = false;              ///< the enemy heard the axe (written by others)
    bool InShaft = false;               ///< inside the object named "ShaftDefeater"

    // --- Operations. ------------------------------------------------------
    /// Toggles crouching (the phone crouch button, the left Control key).
    void Crouch();
    /// Desktop control mode only: locks the view and faces the player north.
    void RestoreLook();
    /// Desktop control mode only: frees the view again.
    void UnlockView();

    // --- Hooks. -----------------------------------------------------------
    /// Finds the mover, camera, audio source and joystick; sets up the
    /// camera helpers and the look.
    void onFirstFrame() override;
    /// Turns the view, latches a jump, notices landing, crouches on Control.
    void onFrame() override;
    /// Moves the mover, advances the step cycle and the head bob.
    void onPhysicsStep() override;
    /// Pushes loose rigid bodies the mover touches.
    void onMoverHit(const platform::MoverHit& hit) override;
    /// Zone flags: set while a zone is overlapped, cleared when it is left.
    /// Each time the player is shown again after his first frame (the end of
    /// a cutscene): the zone flags are read from where he stands now, so they
    /// are right in the very frame he appears, before any contact report.
    void onEnabled() override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

    // --- Steps of the algorithm, by name. ---------------------------------
    void RotateView();
    void GetInput(float& speed);
    void ProgressStepCycle(float speed);
    void PlayFootStepAudio();
    void UpdateCameraPosition(float speed);
    void PlayJumpSound();
    void PlayLandingSound();

    static void Reflect(platform::TypeBuilder<FirstPersonController>& t);

private:
    /// Walking factor of the step cycle: 1 walking, m_RunstepLenghten running.
    float StepFactor() const { return m_IsWalking ? 1.0f : m_RunstepLenghten; }
    void SetZoneFlag(platform::Collider& other, bool value);
    bool ready_ = false; // the start sequence found what it needs
    bool hadFirstFrame_ = false;
};

} // namespace game
