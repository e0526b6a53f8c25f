#pragma once
// The hanging body of the new-game start. The player swings it on its hook
// with the phone joystick or the keys W and S (a kinematic target body is
// turned toward the push direction, and the body gets impulses along it),
// and starts the body's "Do" animation with the action button or E. While
// the body moves fast it carries the tag "Player", so the enemy can see it;
// each movement burst rattles the chain once. The body's animations call the
// public operations below; SwapPlayers ends the sequence and records the
// checkpoint hookFree.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <memory>

namespace platform {
class Animator;
class Rigidbody;
class SceneObject;
} // namespace platform

namespace game {

class DinamicJoystick;

class HangedPlayer : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> ActionButton; ///< found at start: the hint "HintE" or the phone action button
    platform::Ref<platform::SceneObject> ActionButtonParrent;                                ///< found at start (phone): the object named "Controls"
    platform::Ref<platform::SceneObject> CrouchBtn; ///< scene: the phone crouch button
    platform::Ref<platform::SceneObject> DropBtn;   ///< scene: the phone drop button
    platform::Ref<platform::Animator> animator;     ///< found at start: the body's own animator
    bool done = false;                          ///< the body's animation called Done since the last DoSmthng
    float SwingAngularDrag = 0.5f;   ///< angular drag of the body while the player pushes (per second)
    float InactivAngularDrag = 5.0f; ///< angular drag while the player does not push (per second)
    platform::Ref<platform::Rigidbody> playerRigidbody; ///< scene: the body that receives the swing impulses
    platform::Ref<DinamicJoystick> DJstick;             ///< found when created: the scene's joystick
    float swingSpeed = 0.0f;                        ///< scene: impulse scale
    float swingAngle = 0.0f;                        ///< scene: tilt of the push from the vertical (degrees)
    platform::Ref<platform::Rigidbody> swingTargetRigid;                                 ///< scene: kinematic body turned toward the push direction
    platform::Ref<platform::SceneObject> Player;     ///< scene: the normal player, shown by SwapPlayers
    platform::Ref<platform::SceneObject> PlayerMiss; ///< scene: a second object shown by SwapPlayers
    platform::Ref<platform::SceneObject> SackFloor;  ///< scene: the sack on the floor, shown by SackFloorOn
    bool Sounded = false;                        ///< the chain has rattled for the current movement burst
    platform::Ref<platform::SceneObject> FPSController; ///< scene: the first-person player object
    /// scene: the first-time hints that say how to swing (shown by FirstHints),
    /// hidden when the swing is taken away or ends; may be absent
    platform::Ref<platform::SceneObject> SwingHint;
    platform::Ref<platform::SceneObject> SwingHintTouch;

    // --- Operations (animation events and controls). ------------------------
    /// done := false; triggers "Do" (E, the action button's press).
    void DoSmthng();
    /// Triggers "Undo" unless the animation has called Done (the button's release).
    void UnDo();
    /// The body's animation has reached the point of no return.
    void Done();
    /// Disable / enable the phone joystick; disabling also hides the swing hint.
    void JoystickOff();
    void JoystickOn();
    /// Disable / enable the body's animator.
    void animatorOff();
    void animatorOn();
    /// Ends the sequence: shows the free player, hides the body, records hookFree.
    void SwapPlayers();
    /// Shows the sack on the floor and hides the action button and the
    /// swing hint.
    void SackFloorOn();
    /// Puts the first-person view into its start position and locks it.
    void RestoreLook();
    /// Frees the view again after RestoreLook.
    void UnlockView();

    // --- Hooks. ------------------------------------------------------------
    /// Finds the joystick and hides the free player while the body hangs.
    void onCreated() override;
    /// Finds the animator and the action button, hooks the button up, and
    /// shows the action control of the control mode in use.
    void onFirstFrame() override;
    /// Swings the body from the keys or the joystick.
    void onPhysicsStep() override;
    /// The E key, the tag by speed, the chain sound.
    void onFrame() override;

    /// The push rotation R(t) for t in 0..1: Euler (A(t), -90, 180) with
    /// A(t) = swingAngle x (1 - 2t) + 90. Its forward direction points down,
    /// tilted by swingAngle x (1 - 2t) degrees toward world +X.
    platform::Quat SwingRotation(float t) const;

    static void Reflect(platform::TypeBuilder<HangedPlayer>& t);

private:
    bool PcControls() const;
    void PcSwing();
    void PhoneSwing();
    /// Spawns the "ChainSound" template at the body for 2 s.
    void RattleChain();
    bool chainBroken_ = false; ///< the template could not be spawned (reported once)
    /// Tells the interface listeners whether this behaviour still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace game
