#pragma once
// The phone look: turns the player object (yaw) and the camera pivot
// (pitch) from the finger drags that the touch-look area reports, at a
// sensitivity that follows the settings slider. The hanging variant turns
// the body in its local frame and keeps the yaw within +-40 degrees. In
// desktop control mode it does nothing: the mouse look does the work.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class SceneObject;
}

namespace game {

class Rotation_Panel;

class ForCamRotate : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> SliderSens; ///< carries the look-sensitivity slider; may be absent
    platform::Ref<platform::SceneObject> Target;     ///< what FollowTarget moves toward
    float MoveSpeed = 1.0f;                      ///< FollowTarget's rate (fraction per second)
    float _mouseSensivity = 50.0f;               ///< current sensitivity; 0 stops the phone look for good
    float _RotatingX = 0.0f;                     ///< pitch of the pivot (degrees)
    float _RotatingY = 0.0f; ///< yaw bookkeeping (degrees; minus the world yaw unless hanging)
    platform::Ref<Rotation_Panel> rotatingPanel; ///< the scene's touch-look area, found at start
    float TiltMax = 60.0f;                   ///< largest pitch, looking down (degrees)
    float TiltMin = 60.0f;                   ///< the pitch never goes below -TiltMin (degrees)
    platform::Ref<platform::SceneObject> Pivot; ///< the camera pivot "FirstPersonCharacter", found at start
    bool Hanged = false;                     ///< the hanging look: local yaw within +-40 degrees

    /// Finds the touch-look area and the pivot; takes over the body's yaw.
    void onFirstFrame() override;
    /// Applies last frame's yaw, reads the finger, tilts the pivot.
    void onFrame() override;
    /// Moves the object toward Target by MoveSpeed x deltaTime (clamped to 0..1).
    void FollowTarget(float deltaTime);

    static void Reflect(platform::TypeBuilder<ForCamRotate>& t);

private:
    /// Minus the object's world yaw in degrees: the bookkeeping that the
    /// yaw step turns back into a world rotation.
    float NegativeWorldYaw() const;
};

} // namespace game
