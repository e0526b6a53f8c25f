#pragma once
// The first-person camera's motion helpers: a field-of-view kick when
// running starts and stops, a head bob while walking, and a short dip of the
// camera after landing. They are plain objects that the controller owns; the
// routines they hand out are started by the controller (so that stopping
// the controller's routines stops them too) and only wait frames of game
// time, so they stand still while the game is paused. Their settings are
// reflected, so scene data sets them as nested objects of the controller.

#include "platform/graphics/AnimationCurve.h"
#include "platform/math/Math.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"

#include <memory>

namespace platform {

class Camera;
template <class T> class TypeBuilder;

/// Widens the field of view while running. The kick's progress (0 at rest,
/// 1 fully kicked) lives in the object, so a kick-down that interrupts a
/// kick-up returns from where the kick-up had got to, and the other way round.
class FovKick {
public:
    float FOVIncrease = 3.0f;    ///< degrees added at the top of the kick
    float TimeToIncrease = 1.0f; ///< seconds from rest to the full kick
    float TimeToDecrease = 1.0f; ///< seconds from the full kick back to rest
    /// The kick's shape: progress 0..1 to a fraction of FOVIncrease.
    AnimationCurve IncreaseCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);

    /// Takes the camera and its current field of view as the rest value.
    /// The camera must outlive the kick's routines (it is the controller's
    /// own child, so it goes with the controller).
    void Setup(Camera& camera);
    /// Moves the field of view away from rest towards the full kick.
    Routine FOVKickUp();
    /// Moves it back to the rest value; ends exactly at rest.
    Routine FOVKickDown();

    float restFieldOfView() const { return originalFov_; }
    /// A new rest value (the player's field-of-view setting); a kick under
    /// way goes on from it.
    void SetRestFieldOfView(float degrees) {
        originalFov_ = degrees;
        Apply();
    }
    /// 0 at rest, 1 at the full kick.
    float progress() const { return progress_; }

    static void Reflect(TypeBuilder<FovKick>& t);

private:
    void Apply();
    Camera* camera_ = nullptr;
    float originalFov_ = 60.0f;
    float progress_ = 0.0f;
};

/// The walking head bob: the camera sways along a repeating curve, sideways
/// and up and down, the vertical cycle running VerticaltoHorizontalRatio
/// times as fast as the sideways one. The cycle advances with the distance
/// walked, so a faster walk bobs faster.
class CurveControlledBob {
public:
    float HorizontalBobRange = 0.1f; ///< world units of sideways sway at the curve's peak
    float VerticalBobRange = 0.1f;   ///< world units of vertical bob at the curve's peak
    /// One bob cycle over curve time 0..2: up, back, down, back; repeats.
    AnimationCurve Bobcurve = DefaultBobCurve();
    float VerticaltoHorizontalRatio = 2.0f; ///< vertical cycles per sideways cycle

    /// Rest position (the camera's local position) and the step interval:
    /// the distance that one bob cycle takes at speed 1 per second.
    void Setup(Vec3 restLocalPosition, float bobBaseInterval, const Time& time);
    /// The camera's local position for this frame: the rest position moved
    /// along the curve; then advances the cycle by
    /// speed x frame time / interval (frame time from the Time given to
    /// Setup: the fixed step inside a physics step).
    Vec3 DoHeadBob(float speed);
    /// The same with an explicit frame time.
    Vec3 DoHeadBob(float speed, float deltaTime);

    Vec3 restPosition() const { return rest_; }
    /// Where in the curve the sideways and vertical sways are (curve time).
    float cycleX() const { return cycleX_; }
    float cycleY() const { return cycleY_; }

    static AnimationCurve DefaultBobCurve();
    static void Reflect(TypeBuilder<CurveControlledBob>& t);

private:
    const Time* time_ = nullptr;
    Vec3 rest_{0.0f};
    float interval_ = 1.0f;
    float cycleX_ = 0.0f;
    float cycleY_ = 0.0f;
};

/// The dip after landing: over BobDuration the camera sinks by BobAmount,
/// then over another BobDuration it comes back up, both linearly. Offset()
/// is the current downward distance, 0 outside a cycle; a cycle that is
/// stopped half-way (the controller stops its routines) also leaves 0.
class LerpControlledBob {
public:
    float BobDuration = 0.15f; ///< seconds down, and the same again back up
    float BobAmount = 0.1f;    ///< world units at the bottom of the dip

    /// One dip; frame times come from `time` (the engine's clock).
    Routine DoBobCycle(const Time& time);
    /// The current downward offset in world units.
    float Offset() const { return *offset_; }

    static void Reflect(TypeBuilder<LerpControlledBob>& t);

private:
    // Shared with the running cycle, so that a cycle stopped after its
    // owner is gone writes nowhere harmful.
    std::shared_ptr<float> offset_ = std::make_shared<float>(0.0f);
};

} // namespace platform
