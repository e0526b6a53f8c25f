/*
 * Computes three camera effects that share no state with one another. The field-of-view kick and
 * the landing dip are coroutines that do one step per frame, while the head bob is a plain call
 * that returns a position and then moves its cycle on. The kick and the bob keep their progress in
 * the object and need Setup first to have an effect; the dip keeps its time inside the coroutine
 * and shows the outside only an offset.
 */
#include "platform/graphics/CameraMotion.h"

#include "platform/graphics/Camera.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <algorithm>
#include <cmath>

namespace platform {

// --- Field-of-view kick. -------------------------------------------------------

void FovKick::Setup(Camera& camera) {
    camera_ = &camera;
    // The angle the camera has now becomes the rest value, so calling this in the middle of a kick
    // would make the widened view the new rest.
    originalFov_ = camera.fieldOfView;
    progress_ = 0.0f;
}

void FovKick::Apply() {
    // Without a camera this does nothing, which lets SetRestFieldOfView be called before Setup.
    if (camera_) {
        camera_->fieldOfView = originalFov_ + IncreaseCurve.Evaluate(progress_) * FOVIncrease;
    }
}

Routine FovKick::FOVKickUp() {
    if (!camera_) {
        co_return;
    }
    const Time& time = camera_->engine().time();
    // Both kick routines move the same progress_, so stop one before starting the other or they
    // pull against each other. With TimeToIncrease 1, a frame of 0.25 s takes progress from 0.5 to
    // 0.75.
    while (progress_ < 1.0f) {
        co_await NextFrame();
        float step = TimeToIncrease > 0.0f ? time.deltaTime / TimeToIncrease : 1.0f;
        progress_ = std::min(1.0f, progress_ + step);
        Apply();
    }
}

Routine FovKick::FOVKickDown() {
    if (!camera_) {
        co_return;
    }
    const Time& time = camera_->engine().time();
    while (progress_ > 0.0f) {
        co_await NextFrame();
        float step = TimeToDecrease > 0.0f ? time.deltaTime / TimeToDecrease : 1.0f;
        progress_ = std::max(0.0f, progress_ - step);
        Apply();
    }
    // A curve that is not 0 at progress 0 would leave a remainder in the last step, so the rest
    // value is set directly.
    camera_->fieldOfView = originalFov_;
}

void FovKick::Reflect(TypeBuilder<FovKick>& t) {
    t.Field("FOVIncrease", &FovKick::FOVIncrease);
    t.Field("TimeToIncrease", &FovKick::TimeToIncrease);
    t.Field("TimeToDecrease", &FovKick::TimeToDecrease);
    t.Field("IncreaseCurve", &FovKick::IncreaseCurve);
}

UNHOOKED_REGISTER(FovKick);

// --- Head bob. -------------------------------------------------------------------

AnimationCurve CurveControlledBob::DefaultBobCurve() {
    // A sine-like wave over 0..2 with matching slopes at the ends, so the
    // loop is smooth: 0 -> 1 -> 0 -> -1 -> 0.
    AnimationCurve c({{0.0f, 0.0f, kPi / 2, kPi / 2},
                      {0.5f, 1.0f, 0.0f, 0.0f},
                      {1.0f, 0.0f, -kPi / 2, -kPi / 2},
                      {1.5f, -1.0f, 0.0f, 0.0f},
                      {2.0f, 0.0f, kPi / 2, kPi / 2}});
    c.preWrap = CurveWrap::Loop;
    c.postWrap = CurveWrap::Loop;
    return c;
}

void CurveControlledBob::Setup(Vec3 restLocalPosition, float bobBaseInterval, const Time& time) {
    time_ = &time;
    rest_ = restLocalPosition;
    interval_ = bobBaseInterval;
    cycleX_ = 0.0f;
    cycleY_ = 0.0f;
}

Vec3 CurveControlledBob::DoHeadBob(float speed) {
    return DoHeadBob(speed, time_ ? time_->deltaTime : 0.0f);
}

Vec3 CurveControlledBob::DoHeadBob(float speed, float deltaTime) {
    Vec3 p = rest_;
    p.x += Bobcurve.Evaluate(cycleX_) * HorizontalBobRange;
    p.y += Bobcurve.Evaluate(cycleY_) * VerticalBobRange;

    // interval_ is the distance that moves the sideways cycle by 1 of curve time. At speed 5, a
    // frame of 0.02 s and interval 5 it advances by 0.02, and the vertical one by 0.04 at ratio 2.
    float advance = interval_ > 0.0f ? speed * deltaTime / interval_ : 0.0f;
    cycleX_ += advance;
    cycleY_ += advance * VerticaltoHorizontalRatio;
    // Keep the cycles within one curve length so that a long walk keeps
    // its precision.
    float len = Bobcurve.length();
    if (len > 0.0f) {
        float start = Bobcurve.startTime();
        // On the default curve 2.04 becomes 0.04, where the loop has the same value, so the camera
        // does not jump.
        if (cycleX_ > start + len) {
            cycleX_ = start + std::fmod(cycleX_ - start, len);
        }
        if (cycleY_ > start + len) {
            cycleY_ = start + std::fmod(cycleY_ - start, len);
        }
    }
    return p;
}

void CurveControlledBob::Reflect(TypeBuilder<CurveControlledBob>& t) {
    t.Field("HorizontalBobRange", &CurveControlledBob::HorizontalBobRange);
    t.Field("VerticalBobRange", &CurveControlledBob::VerticalBobRange);
    t.Field("Bobcurve", &CurveControlledBob::Bobcurve);
    t.Field("VerticaltoHorizontalRatio", &CurveControlledBob::VerticaltoHorizontalRatio);
}

UNHOOKED_REGISTER(CurveControlledBob);

// --- Landing bob. -------------------------------------------------------------------

namespace {
/// Puts the offset back to 0 however the cycle ends.
struct OffsetReset {
    std::shared_ptr<float> offset;
    ~OffsetReset() { *offset = 0.0f; }
};
} // namespace

Routine LerpControlledBob::DoBobCycle(const Time& time) {
    // Lives in the coroutine's frame, so its destructor runs both when the loop ends and when a
    // waiting routine is destroyed.
    OffsetReset reset{offset_};
    const double duration = BobDuration;
    const float amount = BobAmount;
    // Down over one duration, back up over another. The time is summed in
    // double and compared with a little slack, so that a cycle of whole
    // frames ends on the frame it should.
    constexpr double kSlack = 1e-6;
    double t = 0.0;
    // A duration of 0 makes the limit negative, so the loop is skipped and the divisions by
    // duration are not reached. With 0.15 and frames of 0.05 s the offset peaks at the fourth pass
    // and the cycle ends after 0.3 s.
    while (t < 2.0 * duration - kSlack) {
        double f = t < duration ? t / duration : (2.0 * duration - t) / duration;
        *reset.offset = amount * static_cast<float>(std::clamp(f, 0.0, 1.0));
        co_await NextFrame();
        t += time.deltaTime;
    }
}

void LerpControlledBob::Reflect(TypeBuilder<LerpControlledBob>& t) {
    t.Field("BobDuration", &LerpControlledBob::BobDuration);
    t.Field("BobAmount", &LerpControlledBob::BobAmount);
}

UNHOOKED_REGISTER(LerpControlledBob);

} // namespace platform
