#pragma once
// The hook holder ("HangHolder") of the hanging start. Its trigger zone
// notices the hanging body arriving slowly: the first arrival plays the
// holder's "Do", every later one drops the body ("Fall"). It also holds the
// swing controls: the enemy's sight takes them away through JoystickOff when
// it spots the body swinging, and the scene gives them back with JoystickOn.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class Animator;
class Collider;
class SceneObject;
} // namespace platform

namespace game {

class HangTrigger : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> HangedPlayer; ///< scene: the hanging body (carries HangedPlayer)
    platform::Ref<platform::SceneObject> DJstick;      ///< scene: the object of the phone joystick
    platform::Ref<platform::Animator> animator;        ///< found at start: the holder's own animator
    platform::Ref<platform::Animator> playerAnimator;  ///< found at start: the hanging body's animator
    int Phase = 1;                                 ///< 1 until the body first reaches the holder, then 2

    /// Takes the swing controls away: the stick reads zero and hides, the
    /// body stops being swung and settles quickly. Called by the enemy's sight.
    void JoystickOff();
    /// Gives the swing controls back (called by the scene's animation).
    void JoystickOn();

    /// Finds the holder's and the body's animators.
    void onFirstFrame() override;
    /// A slow arrival of the body (tagged "HangedPlayer") plays the next step.
    void onTriggerEnter(platform::Collider& other) override;
    /// The body counts as arriving when it is slow at any moment of a visit,
    /// not only as it comes in: a swing's slow moment is its top, and a swing
    /// that tops out inside the zone came in fast. One step per visit.
    void onTriggerStay(platform::Collider& other) override;
    /// The visit is over: the next one may play the next step.
    void onTriggerExit(platform::Collider& other) override;

    static void Reflect(platform::TypeBuilder<HangTrigger>& t);

private:
    bool IsBody(const platform::Collider& other) const;
    void Arrive(platform::Collider& other);
    bool visitCounted_ = false; ///< the body's current visit has played its step
};

} // namespace game
