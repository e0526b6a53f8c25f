/*
 * Turns player input into a velocity and hands it to the CharacterMover. onFirstFrame gathers the
 * parts and sets ready_, without which the frame and physics hooks do nothing. onFrame latches a
 * jump press and spots landings and falls by comparing the ground state with the last frame.
 * onPhysicsStep then rebuilds m_MoveDir, takes the latched jump, moves, and feeds the resulting
 * velocity to footsteps and head bob. The zone flags follow trigger reports, and onEnabled reads
 * them afresh.
 */
#include "player/FirstPersonController.h"

#include "player/DinamicJoystick.h"

#include "platform/audio/AudioSource.h"
#include "platform/graphics/Camera.h"
#include "platform/input/ActionMap.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(FirstPersonController);

void FirstPersonController::Reflect(TypeBuilder<FirstPersonController>& t) {
    t.Field("PcControls", &FirstPersonController::PcControls)
        .Field("m_WalkSpeed", &FirstPersonController::m_WalkSpeed)
        .Field("m_RunSpeed", &FirstPersonController::m_RunSpeed)
        .Field("m_RunstepLenghten", &FirstPersonController::m_RunstepLenghten)
        .Field("m_JumpSpeed", &FirstPersonController::m_JumpSpeed)
        .Field("m_StickToGroundForce", &FirstPersonController::m_StickToGroundForce)
        .Field("m_GravityMultiplier", &FirstPersonController::m_GravityMultiplier)
        .Field("m_MouseLook", &FirstPersonController::m_MouseLook)
        .Field("m_UseFovKick", &FirstPersonController::m_UseFovKick)
        .Field("m_FovKick", &FirstPersonController::m_FovKick)
        .Field("m_UseHeadBob", &FirstPersonController::m_UseHeadBob)
        .Field("m_HeadBob", &FirstPersonController::m_HeadBob)
        .Field("m_JumpBob", &FirstPersonController::m_JumpBob)
        .Field("m_StepInterval", &FirstPersonController::m_StepInterval)
        .Field("m_FootstepSounds", &FirstPersonController::m_FootstepSounds)
        .Field("m_JumpSound", &FirstPersonController::m_JumpSound)
        .Field("m_LandSound", &FirstPersonController::m_LandSound)
        .Field("LockRotateView", &FirstPersonController::LockRotateView)
        .Field("crouch", &FirstPersonController::crouch)
        .Field("InHome", &FirstPersonController::InHome)
        .Field("Active", &FirstPersonController::Active)
        .Field("CoolDown", &FirstPersonController::CoolDown)
        .Field("InShaft", &FirstPersonController::InShaft);
    t.Operation("Crouch", &FirstPersonController::Crouch)
        .Operation("RestoreLook", &FirstPersonController::RestoreLook)
        .Operation("UnlockView", &FirstPersonController::UnlockView);
}

// --- Start. --------------------------------------------------------------------

void FirstPersonController::onFirstFrame() {
    hadFirstFrame_ = true;
    m_CharacterController = object().GetComponent<CharacterMover>();
    m_Camera = MainCamera(engine());
    if (!m_CharacterController || !m_Camera) {
        Log::Error(
            "FirstPersonController on \"" + object().path() + "\": " +
            (m_CharacterController ? "the scene has no main camera" : "the object has no CharacterMover") +
            "; the player cannot move");
        // ready_ is still false here, so onFrame and onPhysicsStep return before they use the
        // missing mover or camera.
        SetEnabled(false);
        return;
    }
    m_OriginalCameraPosition = m_Camera->transform().localPosition();
    m_FovKick.Setup(*m_Camera);
    m_HeadBob.Setup(m_Camera->transform().localPosition(), m_StepInterval, engine().time());
    m_StepCycle = 0.0f;
    m_NextStep = 0.0f;
    m_Jumping = false;
    m_AudioSource = object().GetComponent<AudioSource>();
    m_MouseLook.Init(transform(), m_Camera->transform());
    DJstick = engine().FindComponent<DinamicJoystick>();
    // Crouch overwrites both current speeds, so standing up depends on these copies.
    normalWalkSpeed = m_WalkSpeed;
    normalRunSpeed = m_RunSpeed;
    if (PcControls) {
        m_MouseLook.lockCursor = true;
    } else {
        // UnlockView does nothing with phone controls, so this lock stays until other code clears
        // the flag, and RotateView checks the mode again even then.
        LockRotateView = true;
    }
    if (m_FootstepSounds.size() < 2) {
        Log::Error("FirstPersonController on \"" + object().path() +
                   "\": m_FootstepSounds needs at least two clips; footsteps stay silent");
    }
    ready_ = true;
}

// --- Each frame. ---------------------------------------------------------------

void FirstPersonController::onFrame() {
    if (!ready_) {
        return;
    }
    if (!LockRotateView) {
        RotateView();
    }
    // The press is held until a grounded physics step takes it, because a frame may pass without a
    // physics step. A press made in the air is therefore kept and becomes a jump on landing.
    if (!m_Jump) {
        m_Jump = engine().input().GetButtonDown("Jump");
    }
    bool grounded = m_CharacterController->isGrounded();
    // m_PreviouslyGrounded starts out false, so the first frame on the ground after the start also
    // counts as a landing.
    if (!m_PreviouslyGrounded && grounded) {
        StartRoutine(m_JumpBob.DoBobCycle(engine().time()));
        PlayLandingSound();
        m_MoveDir.y = 0.0f;
        m_Jumping = false;
    }
    // Walking off an edge: the fall starts from rest.
    if (!grounded && !m_Jumping && m_PreviouslyGrounded) {
        // Grounded steps hold the vertical speed at minus m_StickToGroundForce, -10 by default,
        // and the fall would otherwise begin at that speed. A jump is excluded because its upward
        // speed must survive leaving the ground.
        m_MoveDir.y = 0.0f;
    }
    // Updated only after both tests above, which need the previous frame's value.
    m_PreviouslyGrounded = grounded;
    if (engine().input().GetActionDown(Action::Crouch)) {
        Crouch();
    }
}

void FirstPersonController::RotateView() {
    if (PcControls) {
        m_MouseLook.LookRotation(transform(), m_Camera->transform());
    }
}

// --- Each physics step. --------------------------------------------------------

void FirstPersonController::onPhysicsStep() {
    if (!ready_) {
        return;
    }
    float speed = 0.0f;
    GetInput(speed);
    Vec3 desired = transform().forward() * m_Input.y + transform().right() * m_Input.x;

    // Follow the ground under the player, so that walking up or down a slope
    // keeps the full speed along it.
    float radius = m_CharacterController->radius();
    // The cast starts at the object's position and leaves out the player's own object, which it
    // would otherwise meet first. With no hit the normal stays zero.
    float reach = m_CharacterController->height() / 2.0f;
    Vec3 groundNormal(0.0f);
    if (auto hit = PhysicsOf(engine()).SphereCast(transform().position(), radius, -axis::up, reach,
                                                  LayerMask::All(), QueryTriggers::Ignore,
                                                  &m_CharacterController->object())) {
        groundNormal = hit->normal;
    }
    // Normalising drops the length of the input: on flat ground a stick pushed to 0.2 walks at the
    // same 5 units/s as one pushed to 1. Zero input stays zero, so the player stops.
    desired = NormalizedOrZero(ProjectOnPlane(desired, groundNormal));

    // Only x and z are replaced; the vertical speed carries over between steps so that gravity can
    // build up in it.
    m_MoveDir.x = desired.x * speed;
    m_MoveDir.z = desired.z * speed;

    const float dt = engine().time().fixedDeltaTime;
    if (m_CharacterController->isGrounded()) {
        m_MoveDir.y = -m_StickToGroundForce;
        if (m_Jump) {
            m_MoveDir.y = m_JumpSpeed;
            PlayJumpSound();
            m_Jump = false;
            // Tells onFrame that leaving the ground was a jump, so that it does not reset the
            // upward speed as it does at an edge.
            m_Jumping = true;
        }
    } else {
        m_MoveDir += PhysicsOf(engine()).gravity() * m_GravityMultiplier * dt;
    }
    // With the mover disabled the velocity is still worked out but nothing moves, and
    // m_CollisionFlags keeps the value of the last real move.
    if (m_CharacterController->enabled()) {
        m_CollisionFlags = m_CharacterController->Move(m_MoveDir * dt);
    }
    ProgressStepCycle(speed);
    UpdateCameraPosition(speed);
    if (m_MouseLook.lockCursor) {
        m_MouseLook.UpdateCursorLock();
    }
}

// Leaves the chosen speed in its argument and the movement input in m_Input. With phone controls
// and no joystick in the scene the input is zero.
void FirstPersonController::GetInput(float& speed) {
    if (PcControls) {
        horizontal = engine().input().GetAxis("Horizontal");
        vertical = engine().input().GetAxis("Vertical");
    } else if (DJstick) {
        horizontal = DJstick->Horizontal();
        vertical = DJstick->Vertical();
    } else {
        horizontal = 0.0f;
        vertical = 0.0f;
    }
    bool wasWalking = m_IsWalking;
    m_IsWalking = !engine().input().GetAction(Action::Run);
    speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;

    m_Input = Vec2(horizontal, vertical);
    // Two keys held give (1, 1), of length 1.41, which becomes about (0.71, 0.71). Shorter inputs
    // keep their length.
    if (glm::dot(m_Input, m_Input) > 1.0f) {
        m_Input = NormalizedOrZero(m_Input);
    }

    // The kick follows a change between walking and running, but only while
    // the player actually moves.
    Vec3 velocity = m_CharacterController->velocity();
    if (m_IsWalking != wasWalking && m_UseFovKick && glm::dot(velocity, velocity) > 0.0f) {
        // Ends a kick still under way, so that an upward and a downward kick do not both drive the
        // field of view. The jump bob's routine is started on this same behaviour and ends too.
        StopAllRoutines();
        StartRoutine(!m_IsWalking ? m_FovKick.FOVKickUp() : m_FovKick.FOVKickDown());
    }
}

// Walking at 5 units/s adds 5 + 5 * 1 = 10 per second, so with an interval of 5 a step falls every
// half second. Running at 10 adds 10 + 10 * 0.7 = 17, a step about every 0.29 s.
void FirstPersonController::ProgressStepCycle(float speed) {
    Vec3 velocity = m_CharacterController->velocity();
    // Both are required: falling without input makes no steps, and neither does pushing against a
    // wall without moving.
    if (glm::dot(velocity, velocity) > 0.0f && (m_Input.x != 0.0f || m_Input.y != 0.0f)) {
        m_StepCycle += (glm::length(velocity) + speed * StepFactor()) * engine().time().fixedDeltaTime;
    }
    if (!(m_StepCycle > m_NextStep)) {
        return;
    }
    m_NextStep = m_StepCycle + m_StepInterval;
    PlayFootStepAudio();
}

void FirstPersonController::PlayFootStepAudio() {
    // The caller has already set the next step's threshold, so a step that falls due in the air is
    // skipped, not postponed.
    if (!m_CharacterController->isGrounded() || !m_AudioSource || m_FootstepSounds.size() < 2) {
        return;
    }
    // Slot 0 holds the clip played last; draw from the others and swap, so
    // that no clip plays twice in a row.
    int n = engine().random().Range(1, static_cast<int>(m_FootstepSounds.size()));
    auto slot = static_cast<std::size_t>(n);
    m_AudioSource->clip = m_FootstepSounds[slot];
    m_AudioSource->PlayOneShot(m_AudioSource->clip);
    // With clips A, B, C and slot 2 drawn, C plays and the list becomes C, B, A.
    m_FootstepSounds[slot] = m_FootstepSounds[0];
    m_FootstepSounds[0] = m_AudioSource->clip;
}

void FirstPersonController::UpdateCameraPosition(float speed) {
    if (!m_UseHeadBob) {
        return;
    }
    Transform& camera = m_Camera->transform();
    Vec3 velocity = m_CharacterController->velocity();
    Vec3 position;
    if (glm::length(velocity) > 0.0f && m_CharacterController->isGrounded()) {
        // The same sum that advances the step cycle, so the bob speeds up and slows down with the
        // footsteps.
        position = m_HeadBob.DoHeadBob(glm::length(velocity) + speed * StepFactor());
        position.y -= m_JumpBob.Offset();
    } else {
        // Standing or airborne, the camera keeps its sideways position and only its height returns
        // to the starting one, less the landing dip.
        position = camera.localPosition();
        position.y = m_OriginalCameraPosition.y - m_JumpBob.Offset();
    }
    camera.SetLocalPosition(position);
}

void FirstPersonController::PlayJumpSound() {
    if (!m_AudioSource) {
        return;
    }
    m_AudioSource->clip = m_JumpSound;
    m_AudioSource->Play();
}

void FirstPersonController::PlayLandingSound() {
    if (m_AudioSource) {
        m_AudioSource->clip = m_LandSound;
        m_AudioSource->Play();
    }
    // Replaces whatever was left of the current step, even without an audio source. At the walking
    // rate of 10 per second the next footstep comes about 0.05 s after landing.
    m_NextStep = m_StepCycle + 0.5f;
}

// --- Operations. -----------------------------------------------------------------

void FirstPersonController::Crouch() {
    if (!crouch) {
        crouch = true;
        transform().SetLocalScale(Vec3(1.0f, 0.3f, 1.0f));
        // Walking and running become equally slow, so the run key gives no extra speed while
        // crouched.
        m_WalkSpeed = 1.0f;
        m_RunSpeed = 1.0f;
        return;
    }
    // The request is dropped, not remembered: leaving the low zone clears crouchLimiter but does
    // not stand the player up, which takes another call.
    if (crouchLimiter) {
        return; // no room to stand up under a low ceiling
    }
    crouch = false;
    transform().SetLocalScale(Vec3(1.0f));
    m_WalkSpeed = normalWalkSpeed;
    m_RunSpeed = normalRunSpeed;
}

void FirstPersonController::RestoreLook() {
    if (!PcControls) {
        return;
    }
    LockRotateView = true;
    // The look's stored targets are reset along with the body, so they agree with it when
    // UnlockView lets RotateView run again.
    m_MouseLook.m_CharacterTargetRot = Identity();
    m_MouseLook.m_CameraTargetRot = Identity();
    transform().SetRotation(Euler(0.0f, 0.0f, 0.0f));
}

void FirstPersonController::UnlockView() {
    if (PcControls) {
        LockRotateView = false;
    }
}

// --- Contacts. -------------------------------------------------------------------

void FirstPersonController::onMoverHit(const MoverHit& hit) {
    if (!isActiveAndEnabled()) {
        return;
    }
    // The report arrives during the move: the flags are still the previous
    // move's. Standing on the ground only pushes nothing.
    if (m_CollisionFlags == collision_flags::Below) {
        // An exact comparison, not a bit test: below alone (4) stops here, while below with sides
        // (4 + 1 = 5) goes on to push.
        return;
    }
    Rigidbody* body = hit.rigidbody;
    if (!body || body->isKinematic() || !hit.mover) {
        return;
    }
    // A tenth of the mover's velocity: walking at 5 units/s gives an impulse of 0.5, which moves a
    // heavy body less than a light one.
    body->AddForceAtPosition(hit.mover->velocity() * 0.1f, hit.point, ForceMode::Impulse);
}

void FirstPersonController::onEnabled() {
    if (!hadFirstFrame_) {
        return; // the hanging start and the hand-over from the hook set their own flags
    }
    // Trigger reports are ignored while the controller is disabled, so a zone left meanwhile would
    // keep its flag. All three flags are assigned here, which clears old ones as well as setting
    // new ones.
    Vec3 at = transform().position();
    auto standsIn = [&](const SceneObject* zone) {
        if (!zone) {
            return false;
        }
        for (const Collider* c : zone->GetComponents<Collider>()) {
            // Only enabled trigger colliders count, and one that contains the player's position is
            // enough.
            if (c->enabled() && c->isTrigger() && c->ContainsPoint(at)) {
                return true;
            }
        }
        return false;
    };
    auto anyWithTag = [&](const char* tag) {
        for (const SceneObject* zone : engine().FindAllWithTag(tag)) {
            if (standsIn(zone)) {
                return true;
            }
        }
        return false;
    };
    InHome = anyWithTag("Home");
    crouchLimiter = anyWithTag("DuckLimiter");
    InShaft = standsIn(engine().Find("ShaftDefeater"));
}

void FirstPersonController::onTriggerStay(Collider& other) {
    if (isActiveAndEnabled()) {
        // Repeating this matters where two zones of one tag overlap: leaving one clears the flag,
        // and the next report from the other sets it again.
        SetZoneFlag(other, true);
    }
}

void FirstPersonController::onTriggerExit(Collider& other) {
    if (isActiveAndEnabled()) {
        SetZoneFlag(other, false);
    }
}

void FirstPersonController::SetZoneFlag(Collider& other, bool value) {
    const SceneObject& zone = other.object();
    if (zone.CompareTag("DuckLimiter")) {
        crouchLimiter = value;
    }
    if (zone.CompareTag("Home")) {
        InHome = value;
    }
    // This zone is known by its object's name, not by a tag, so renaming the object in the scene
    // would stop InShaft from being set.
    if (zone.name() == "ShaftDefeater") {
        InShaft = value;
    }
}

} // namespace game
