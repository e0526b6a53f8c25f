#pragma once
// The desktop mouse look: turns the player object sideways (yaw) and the
// camera up and down (pitch) from the mouse axes, clamps the angles and keeps
// the cursor captured. A plain settings object owned by the first-person
// controller (its field m_MouseLook); the controller calls it every frame
// while the view is free, and its cursor step every physics step.

#include "platform/math/Math.h"
#include "platform/reflect/Reflect.h"

namespace platform {
class Engine;
class Transform;
} // namespace platform

namespace game {

struct MouseLook {
    float XSensitivity = 2.0f;            ///< degrees of yaw per unit of "Mouse X"
    float YSensitivity = 2.0f;            ///< degrees of pitch per unit of "Mouse Y"
    bool clampVerticalRotation = true;    ///< keep the camera pitch within MinimumX..MaximumX
    bool clampHorizontalRotation = false; ///< keep the body yaw within MinimumY..MaximumY
    float MinimumX = -90.0f;              ///< lowest pitch (degrees)
    float MaximumX = 90.0f;               ///< highest pitch (degrees)
    float MinimumY = -40.0f;              ///< lowest yaw (degrees)
    float MaximumY = 40.0f;               ///< highest yaw (degrees)
    bool smooth = false;                  ///< ease toward the targets instead of setting them
    float smoothTime = 5.0f;              ///< easing rate: fraction of the remaining turn per second
    bool lockCursor = true;               ///< whether the cursor-lock step runs at all
    /// The player's "invert vertical look" setting: moving the mouse up looks down.
    bool invertY = false;

    /// Target local rotation of the player object (yaw only).
    platform::Quat m_CharacterTargetRot = platform::Identity();
    /// Target local rotation of the camera (pitch only).
    platform::Quat m_CameraTargetRot = platform::Identity();
    /// Whether the cursor should be captured: Escape frees it, a left click takes it back.
    bool m_cursorIsLocked = true;

    /// The engine whose input, frame time and cursor the look uses; taken
    /// from the character's object in Init.
    platform::Engine* engine = nullptr;

    /// Takes the current local rotations of the body and the camera as targets.
    void Init(platform::Transform& character, platform::Transform& camera);
    /// One look step from this frame's mouse motion; none while the game is
    /// paused (time scale 0), when the mouse moves only the pointer.
    void LookRotation(platform::Transform& character, platform::Transform& camera);
    /// Runs the cursor-lock step when lockCursor is set.
    void UpdateCursorLock();
    /// Sets lockCursor; clearing it frees and shows the cursor.
    void SetCursorLock(bool value);

    /// The clamp of the look: q is scaled so that w is 1, the angle read from
    /// one component (0 = x, 1 = y) is limited to minimum..maximum and turned
    /// back into that component. The result is not normalised.
    static platform::Quat ClampAboutAxis(platform::Quat q, int component, float minimum, float maximum);
    /// Turns a target by Euler angles that turn about one axis only (0 = x,
    /// 1 = y). With clamp set, the result stays within minimum..maximum
    /// however large the turn: it is added in parts of at most
    /// kLargestClampedStep degrees, each clamped.
    static platform::Quat Turn(platform::Quat target, platform::Vec3 euler, bool clamp, int component,
                               float minimum, float maximum);
    /// The largest part of a clamped turn (degrees): well below the 180 at
    /// which the clamp's reading wraps, for limits up to 150 degrees.
    static constexpr float kLargestClampedStep = 30.0f;

    static void Reflect(platform::TypeBuilder<MouseLook>& t) {
        t.Field("XSensitivity", &MouseLook::XSensitivity)
            .Field("YSensitivity", &MouseLook::YSensitivity)
            .Field("clampVerticalRotation", &MouseLook::clampVerticalRotation)
            .Field("clampHorizontalRotation", &MouseLook::clampHorizontalRotation)
            .Field("MinimumX", &MouseLook::MinimumX)
            .Field("MaximumX", &MouseLook::MaximumX)
            .Field("MinimumY", &MouseLook::MinimumY)
            .Field("MaximumY", &MouseLook::MaximumY)
            .Field("smooth", &MouseLook::smooth)
            .Field("smoothTime", &MouseLook::smoothTime)
            .Field("lockCursor", &MouseLook::lockCursor);
    }

private:
    void InternalLockUpdate();
};

} // namespace game
