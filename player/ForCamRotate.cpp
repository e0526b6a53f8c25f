/*
 * Turns the object and tilts Pivot from drags on the Rotation_Panel, unless a
 * FirstPersonController on the same object is in desktop control mode. onFrame first shows the
 * stored yaw and then reads the panel, so yaw appears a frame after the drag while tilt appears at
 * once. _RotatingY holds the local yaw when Hanged, otherwise the negated world yaw.
 */
#include "player/ForCamRotate.h"

#include "player/FirstPersonController.h"
#include "player/Rotation_Panel.h"

#include "platform/scene/Engine.h"
#include "platform/ui/Slider.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(ForCamRotate);

void ForCamRotate::Reflect(TypeBuilder<ForCamRotate>& t) {
    t.Field("SliderSens", &ForCamRotate::SliderSens)
        .Field("Target", &ForCamRotate::Target)
        .Field("MoveSpeed", &ForCamRotate::MoveSpeed)
        .Field("_mouseSensivity", &ForCamRotate::_mouseSensivity)
        .Field("_RotatingX", &ForCamRotate::_RotatingX)
        .Field("_RotatingY", &ForCamRotate::_RotatingY)
        .Field("TiltMax", &ForCamRotate::TiltMax)
        .Field("TiltMin", &ForCamRotate::TiltMin)
        .Field("Hanged", &ForCamRotate::Hanged);
    t.Operation("FollowTarget", &ForCamRotate::FollowTarget);
}

float ForCamRotate::NegativeWorldYaw() const {
    return -transform().eulerAngles().y;
}

void ForCamRotate::onFirstFrame() {
    rotatingPanel = engine().FindComponent<Rotation_Panel>();
    Pivot = engine().Find("FirstPersonCharacter");
    if (!Hanged) {
        _RotatingY = NegativeWorldYaw();
    }
}

void ForCamRotate::onFrame() {
    if (auto* controller = object().GetComponent<FirstPersonController>();
        controller && controller->PcControls) {
        return;
    }
    if (_mouseSensivity == 0.0f) {
        return;
    }

    // The yaw read last frame shows now.
    if (Hanged) {
        transform().SetLocalRotation(Euler(0.0f, _RotatingY, 0.0f));
    } else {
        transform().SetRotation(Euler(0.0f, -_RotatingY, 0.0f));
    }

    if (rotatingPanel && rotatingPanel->isDragging) {
        Vec3 step = rotatingPanel->MY_GetAngle();
        float k = _mouseSensivity / 100.0f;
        // With a sensitivity of 50, k is 0.5 and a vertical step of 10 lowers the tilt by 5
        // degrees.
        _RotatingX -= step.y * k;
        // TiltMin is given as a positive amount: 60 stops the tilt at -60.
        if (_RotatingX < -TiltMin) {
            _RotatingX = -TiltMin;
        } else if (_RotatingX > TiltMax) {
            _RotatingX = TiltMax;
        }
        if (Hanged) {
            _RotatingY = Clamp(_RotatingY + step.x * k, -40.0f, 40.0f);
        } else {
            // Subtracted because the yaw is negated when shown, so a drag turns the view the same
            // way in both modes.
            _RotatingY -= step.x * k;
        }
        if (Pivot) {
            Pivot->transform().SetLocalRotation(Euler(_RotatingX, 0.0f, 0.0f));
        }
    } else if (!Hanged) {
        // Turns made by others while no finger is down are taken over.
        _RotatingY = NegativeWorldYaw();
    }

    if (SliderSens) {
        if (auto* slider = SliderSens->GetComponent<Slider>()) {
            _mouseSensivity = slider->value();
        }
    }
}

void ForCamRotate::FollowTarget(float deltaTime) {
    if (!Target) {
        return;
    }
    // The share of the remaining gap covered by this call: a MoveSpeed of 2 over 0.1 s covers a
    // fifth. The clamp keeps a long frame from overshooting the target.
    float t = Clamp01(MoveSpeed * deltaTime);
    transform().SetPosition(Lerp(transform().position(), Target->transform().position(), t));
}

} // namespace game
