/*
 * Turns a wanted velocity into animation, and the animation back into physical motion. Move
 * derives turn and forward amounts, probes the ground and sets the animator's parameters;
 * onRootMotion then converts the animation's displacement into the rigid body's velocity. The two
 * meet in m_IsGrounded: in the air root motion is off and the body follows gravity. onFirstFrame
 * has to run first, because standing up and landing restore the capsule and ray length it saved.
 * Trigger contacts consult the AICharacterControl on the same object, and a catch disables it.
 */
#include "enemy/ThirdPersonCharacter.h"

#include "enemy/AICharacterControl.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/system/Log.h"
#include "player/FirstPersonController.h"

#include <cmath>

namespace game {

using platform::Log;
using platform::Vec3;

void ThirdPersonCharacter::Reflect(platform::TypeBuilder<ThirdPersonCharacter>& t) {
    t.Field("m_MovingTurnSpeed", &ThirdPersonCharacter::m_MovingTurnSpeed)
        .Field("m_StationaryTurnSpeed", &ThirdPersonCharacter::m_StationaryTurnSpeed)
        .Field("m_JumpPower", &ThirdPersonCharacter::m_JumpPower)
        .Field("m_GravityMultiplier", &ThirdPersonCharacter::m_GravityMultiplier)
        .Field("m_RunCycleLegOffset", &ThirdPersonCharacter::m_RunCycleLegOffset)
        .Field("m_MoveSpeedMultiplier", &ThirdPersonCharacter::m_MoveSpeedMultiplier)
        .Field("m_AnimSpeedMultiplier", &ThirdPersonCharacter::m_AnimSpeedMultiplier)
        .Field("m_GroundCheckDistance", &ThirdPersonCharacter::m_GroundCheckDistance)
        .Field("m_Rigidbody", &ThirdPersonCharacter::m_Rigidbody)
        .Field("m_Animator", &ThirdPersonCharacter::m_Animator)
        .Field("m_IsGrounded", &ThirdPersonCharacter::m_IsGrounded)
        .Field("m_OrigGroundCheckDistance", &ThirdPersonCharacter::m_OrigGroundCheckDistance)
        .Field("m_TurnAmount", &ThirdPersonCharacter::m_TurnAmount)
        .Field("m_ForwardAmount", &ThirdPersonCharacter::m_ForwardAmount)
        .Field("m_GroundNormal", &ThirdPersonCharacter::m_GroundNormal)
        .Field("m_CapsuleHeight", &ThirdPersonCharacter::m_CapsuleHeight)
        .Field("m_CapsuleCenter", &ThirdPersonCharacter::m_CapsuleCenter)
        .Field("m_Capsule", &ThirdPersonCharacter::m_Capsule)
        .Field("m_Crouching", &ThirdPersonCharacter::m_Crouching)
        .Field("BlackScreen", &ThirdPersonCharacter::BlackScreen)
        .Field("m_AudioSource", &ThirdPersonCharacter::m_AudioSource)
        .Field("FootStep", &ThirdPersonCharacter::FootStep)
        .Field("LoseHints", &ThirdPersonCharacter::LoseHints);
    // Move takes three arguments and is called by the brain directly; the
    // steps of Move are not for the scene.
    t.Operation("Step", &ThirdPersonCharacter::Step)
        .Operation("BlackScreenOn", &ThirdPersonCharacter::BlackScreenOn)
        .Operation("KeyDrop", &ThirdPersonCharacter::KeyDrop)
        .Operation("AngryDelay", &ThirdPersonCharacter::AngryDelay);
}

// --- Set-up. -------------------------------------------------------------------

void ThirdPersonCharacter::onFirstFrame() {
    m_Animator = object().GetComponent<platform::Animator>();
    m_Rigidbody = object().GetComponent<platform::Rigidbody>();
    m_Capsule = object().GetComponent<platform::CapsuleCollider>();
    // This is the standing size: crouching halves the live capsule, and both standing up and the
    // headroom test go back to these values.
    if (m_Capsule) {
        m_CapsuleHeight = m_Capsule->height();
        m_CapsuleCenter = m_Capsule->center();
    }
    // Contacts must not tip the body over; its heading is turned through the transform in
    // ApplyExtraTurnRotation.
    if (m_Rigidbody) {
        m_Rigidbody->SetFreezeRotation(true);
    }
    // Saved because jumping and rising overwrite the working length; falling puts this one back.
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
    BlackScreen = engine().FindWithTag("BlackScreen");
    if (!m_Animator || !m_Rigidbody || !m_Capsule) {
        Log::Error("ThirdPersonCharacter on \"" + object().path() +
                   "\" needs an Animator, a Rigidbody and a CapsuleCollider on its object");
    }
}

// --- Locomotion. ---------------------------------------------------------------

void ThirdPersonCharacter::Move(Vec3 move, bool crouch, bool jump) {
    if (!m_Animator || !m_Rigidbody || !m_Capsule) {
        return;
    }
    // 1. Only a long vector is cut down: an agent at speed 3 drives "Forward" to about 3.
    if (glm::length(move) > 4.0f) {
        // The result has length 1, not 4: a vector of length 5 becomes 1, while one of length 3
        // passes unchanged.
        move = glm::normalize(move);
    }
    // 2. Into the enemy's own frame.
    move = transform().InverseTransformDirection(move);
    // 3.-4.
    CheckGroundStatus();
    if (m_GroundNormal != Vec3(0.0f)) {
        move = platform::ProjectOnPlane(move, m_GroundNormal);
    }
    // 5.-6.
    m_TurnAmount = std::atan2(move.x, move.z);
    // Local z is forward. A local move of (1, 0, 1) gives a turn of atan2(1, 1), about 0.785 rad,
    // and a forward amount of 1; a move of zero gives 0 for both.
    m_ForwardAmount = move.z;
    ApplyExtraTurnRotation();
    // 7.
    if (m_IsGrounded) {
        HandleGroundedMovement(crouch, jump);
    } else {
        HandleAirborneMovement();
    }
    // 8.-9.
    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();
    // Comes last because it reads the grounded and crouching flags set by the steps above; a jump
    // accepted in this call is already shown as airborne.
    UpdateAnimator(move);
}

void ThirdPersonCharacter::CheckGroundStatus() {
    platform::LayerMask defaults = ~engine().tags().Mask({"IgnoreRaycast"});
    // The ray starts 0.1 above the object's position, so with the default length of 0.1 it ends
    // level with it. A longer m_GroundCheckDistance reaches below that by the excess.
    Vec3 from = transform().position() + platform::axis::up * 0.1f;
    auto hit =
        platform::PhysicsOf(engine()).Raycast(from, -platform::axis::up, m_GroundCheckDistance, defaults);
    if (hit) {
        m_GroundNormal = hit->normal;
        m_IsGrounded = true;
        m_Animator->applyRootMotion = true;
    } else {
        m_IsGrounded = false;
        // Gives Move a usable plane while there is no ground to take a normal from.
        m_GroundNormal = platform::axis::up;
        m_Animator->applyRootMotion = false;
    }
}

void ThirdPersonCharacter::ApplyExtraTurnRotation() {
    // Turning is quicker the faster the enemy walks, on top of what the turn animation shows.
    float turnSpeed =
        platform::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, platform::Clamp01(m_ForwardAmount));
    // The turn amount is in radians and scales the speed. With the default speeds, a forward
    // amount of 0.5 gives 270, and an error of 0.785 rad then turns at about 212 degrees per
    // second. Forward amounts above 1 are clamped, so running at 3 turns no faster than at 1.
    transform().Rotate(platform::axis::up, m_TurnAmount * turnSpeed * engine().time().deltaTime);
}

void ThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    // A jump needs the base layer to be in the "Grounded" state, so a request during another
    // animation state is dropped, not kept for later.
    if (jump && !crouch && m_Animator->GetCurrentStateName(0) == "Grounded") {
        Vec3 v = m_Rigidbody->velocity();
        m_Rigidbody->SetVelocity(Vec3(v.x, m_JumpPower, v.z));
        // Cleared at once so that onRootMotion does not replace the horizontal speed the jump
        // carries along.
        m_IsGrounded = false;
        m_Animator->applyRootMotion = false;
        m_GroundCheckDistance = 0.1f;
    }
}

void ThirdPersonCharacter::HandleAirborneMovement() {
    Vec3 gravity = platform::PhysicsOf(engine()).gravity();
    // Only the part beyond normal gravity is added, since the physics applies that itself. With
    // gravity at -9.81 and a multiplier of 2 the extra force is another -9.81, which doubles the
    // fall for a mass of 1; a multiplier of 1 adds nothing.
    m_Rigidbody->AddForce(gravity * m_GravityMultiplier - gravity, platform::ForceMode::Force);
    // While rising, the ray of 0.01 ends 0.09 above the object's position and so misses the ground
    // just left. Once falling, the saved length returns so that the landing is noticed.
    m_GroundCheckDistance = m_Rigidbody->velocity().y < 0.0f ? m_OrigGroundCheckDistance : 0.01f;
}

bool ThirdPersonCharacter::HeadroomBlocked() const {
    // The sphere has half the capsule's radius and starts with its lowest point at the body's
    // position. For radius 0.4 and standing height 1.8, r is 0.2 and the centre travels from 0.2
    // to 1.8 above the position, so the top reaches 2.0. The saved height is used, so a crouched
    // enemy is tested for standing room.
    float r = m_Capsule->radius() * k_Half;
    Vec3 start = m_Rigidbody->position() + platform::axis::up * r;
    return platform::PhysicsOf(engine())
        .SphereCast(start, r, platform::axis::up, m_CapsuleHeight - r, platform::LayerMask::All(),
                    platform::QueryTriggers::Ignore, &m_Rigidbody->object())
        .has_value();
}

// A standing enemy comes through here on each Move, so without the two tests the shape would be
// rebuilt every time.
void ThirdPersonCharacter::SetCapsule(float height, Vec3 center) {
    // Reshaping rebuilds the body's shape, so only an actual change is passed on.
    if (m_Capsule->height() != height) {
        m_Capsule->SetHeight(height);
    }
    if (m_Capsule->center() != center) {
        m_Capsule->SetCenter(center);
    }
}

void ThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
    if (m_IsGrounded && crouch) {
        // Without this return the capsule would be halved again on each call: 1.8, 0.9, 0.45 and
        // so on.
        if (m_Crouching) {
            return;
        }
        // Halving the centre along with the height keeps the lower end in place: height 1.8 with
        // centre 0.9 becomes 0.9 with 0.45, and both start at 0.
        SetCapsule(m_Capsule->height() / 2.0f, m_Capsule->center() / 2.0f);
        m_Crouching = true;
        return;
    }
    // Also reached in the air, where a crouch request is not followed. With something overhead the
    // capsule keeps its present size until there is room.
    if (HeadroomBlocked()) {
        m_Crouching = true;
        return;
    }
    SetCapsule(m_CapsuleHeight, m_CapsuleCenter);
    m_Crouching = false;
}

void ThirdPersonCharacter::PreventStandingInLowHeadroom() {
    if (!m_Crouching && HeadroomBlocked()) {
        m_Crouching = true;
    }
}

void ThirdPersonCharacter::UpdateAnimator(Vec3 move) {
    float dt = engine().time().deltaTime;
    m_Animator->SetFloat("Forward", m_ForwardAmount, 0.1f, dt);
    m_Animator->SetFloat("Turn", m_TurnAmount, 0.1f, dt);
    m_Animator->SetBool("Crouch", m_Crouching);
    m_Animator->SetBool("OnGround", m_IsGrounded);
    if (!m_IsGrounded) {
        m_Animator->SetFloat("Jump", m_Rigidbody->velocity().y);
    }
    // Which leg leads, from where the run cycle is (for a jump from a run).
    float cycle = m_Animator->GetNormalizedTime(0) + m_RunCycleLegOffset;
    // Keeps the fraction only, as the normalized time also counts finished loops: 2.45 + 0.2 =
    // 2.65 becomes 0.65, which is the second half and makes the leg value negative.
    cycle -= std::floor(cycle);
    float jumpLeg = (cycle < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
    if (m_IsGrounded) {
        m_Animator->SetFloat("JumpLeg", jumpLeg);
    }
    if (m_IsGrounded && glm::length(move) > 0.0f) {
        m_Animator->speed = m_AnimSpeedMultiplier;
    } else {
        // The speed persists on the animator, so it has to be put back when the enemy stops or
        // leaves the ground.
        m_Animator->speed = 1.0f;
    }
}

void ThirdPersonCharacter::onRootMotion() {
    float dt = engine().time().deltaTime;
    // A frame time of zero would divide by zero below. In the air the body keeps the velocity
    // physics gives it.
    if (!m_Animator || !m_Rigidbody || !m_IsGrounded || dt <= 0.0f) {
        return;
    }
    // Displacement over frame time is velocity: 0.05 units in 0.02 s gives 2.5 units/s at a
    // multiplier of 1.
    Vec3 v = m_Animator->deltaPosition() * m_MoveSpeedMultiplier / dt;
    v.y = m_Rigidbody->velocity().y; // gravity keeps its say
    m_Rigidbody->SetVelocity(v);
}

// --- What the animations ask for. --------------------------------------------------

void ThirdPersonCharacter::Step() {
    // onFirstFrame does not look for the audio source; it has to be assigned from outside, or the
    // steps stay silent.
    if (FootStep.empty() || !m_AudioSource) {
        return;
    }
    // Relies on Range leaving out its upper bound, as an index equal to the size would be past the
    // end.
    int n = engine().random().Range(0, static_cast<int>(FootStep.size()));
    m_AudioSource->clip = FootStep[static_cast<std::size_t>(n)];
    m_AudioSource->PlayOneShot(m_AudioSource->clip, 1.0f);
}

void ThirdPersonCharacter::BlackScreenOn() {
    // Also used by Catch for a hanging player, so a missing fade only logs a warning and the catch
    // goes on.
    platform::Animator* fade = BlackScreen ? BlackScreen->GetComponent<platform::Animator>() : nullptr;
    if (!fade) {
        Log::Warning("ThirdPersonCharacter on \"" + object().path() + "\": no black screen with an animator");
        return;
    }
    fade->SetBool("BlackScreen", true);
}

void ThirdPersonCharacter::KeyDrop() {
    platform::SceneObject* spawner = engine().Find("KeySpawner");
    if (!spawner) {
        Log::Warning("ThirdPersonCharacter on \"" + object().path() + "\": no object named \"KeySpawner\"");
        return;
    }
    platform::Transform& at = spawner->transform();
    platform::SceneObject& key = engine().Spawn("Key", at.position(), at.rotation());
    if (auto* body = key.GetComponent<platform::Rigidbody>()) {
        // The spawner's orientation aims the throw. An impulse of 3 gives a key of mass 1 a speed
        // of 3 units/s, and a heavier one less.
        body->AddForce(at.forward() * 3.0f, platform::ForceMode::Impulse);
        body->AddTorque(Vec3(-10.0f, 0.0f, 0.0f), platform::ForceMode::Impulse);
    }
}

platform::Routine ThirdPersonCharacter::AngryDelay() {
    co_await platform::WaitSeconds(0.0f);
    // Tested after the wait, so it is the animator reference at that moment that counts.
    if (m_Animator) {
        m_Animator->SetBool("Angry", true);
    }
}

// --- Contacts: the catch and the arrivals. ------------------------------------------

void ThirdPersonCharacter::onTriggerEnter(platform::Collider& other) {
    auto* brain = object().GetComponent<AICharacterControl>();
    if (!brain || !m_Animator) {
        return;
    }
    const std::string& tag = other.object().tag();
    // 1. The catch, only during a chase.
    if ((tag == "Player" || tag == "HangedPlayer") && brain->Alarmed) {
        // Catch uses the brain and the animator without testing them, so it depends on the check
        // at the top of this method.
        Catch(other);
    }
    // 2. The mug's alarm point, unless the enemy runs after the player through it.
    if (tag == "AlarmPoint" && !TargetIsPlayer()) {
        m_Animator->SetBool("Angry", true);
        if (platform::SceneObject* point = engine().FindWithTag("AlarmPoint")) {
            // The whole object goes inactive, so the point cannot trigger again until something
            // reactivates it.
            point->SetActive(false);
        }
    }
    // 3. The pickaxe spot; the next blow enables its collider again.
    if (tag == "SafeEnemyTarget" && !TargetIsPlayer()) {
        m_Animator->SetBool("Angry1", true);
        platform::SceneObject* spot = engine().FindWithTag("SafeEnemyTarget");
        if (auto* zone = spot ? spot->GetComponent<platform::Collider>() : nullptr) {
            // Only the collider is disabled; the object stays active and can still be found by its
            // tag.
            zone->SetEnabled(false);
        }
    }
}

void ThirdPersonCharacter::Catch(platform::Collider& other) {
    auto* brain = object().GetComponent<AICharacterControl>();
    brain->StopCoroutineNextWay();
    if (brain->agent) {
        brain->agent->speed = 0.0f;
        brain->agent->SetEnabled(false);
    }
    // onRootMotion does not depend on the brain: it goes on with the last m_IsGrounded, so a catch
    // animation can still move the body.
    brain->SetEnabled(false); // no more Move calls
    const std::string& tag = other.object().tag();
    if (tag == "Player") {
        m_Animator->SetBool("Catch", true);
    }
    if (tag == "HangedPlayer") {
        m_Animator->SetBool("Catch1", true);
        if (platform::Rigidbody* body = other.attachedRigidbody()) {
            // From here on physics forces no longer move the hanging body.
            body->SetKinematic(true);
        }
        BlackScreenOn();
        // Replaces any index written earlier, so LosePlayer::Lose asks for "caught.0". A catch by
        // the tag "Player" keeps the index already held.
        LoseHints = 0;
    }
    if (!other.object().GetComponent<FirstPersonController>()) {
        // The hanging body: its animator sits on the parent and stops where it is.
        platform::Transform* parent = other.object().transform().parent();
        if (auto* animator = parent ? parent->object().GetComponent<platform::Animator>() : nullptr) {
            animator->speed = 0.0f;
        }
    }
}

bool ThirdPersonCharacter::TargetIsPlayer() const {
    auto* brain = object().GetComponent<AICharacterControl>();
    platform::SceneObject* player = engine().FindWithTag("Player");
    // Compares transform addresses. Without a brain or a player object the answer is false, and a
    // contact with either spot then counts as an arrival.
    return brain && player && brain->target == &player->transform();
}

UNHOOKED_REGISTER(ThirdPersonCharacter);

} // namespace game
