#include "player/MouseLook.h"

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"

#include <algorithm>
#include <cmath>

namespace game {

using namespace platform;

UNHOOKED_REGISTER(MouseLook);

void MouseLook::Init(Transform& character, Transform& camera) {
    engine = &character.object().engine();
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
}

void MouseLook::LookRotation(Transform& character, Transform& camera) {
    if (!engine) {
        engine = &character.object().engine();
    }
    // A paused game (an ad's card or a panel over it, the clock stopped)
    // keeps the view where it was: the mouse then moves only the pointer.
    if (engine->time().timeScale <= 0.0f) {
        UpdateCursorLock();
        return;
    }
    const Input& input = engine->input();
    float yaw = input.GetAxis("Mouse X") * XSensitivity;
    float pitch = input.GetAxis("Mouse Y") * YSensitivity * (invertY ? -1.0f : 1.0f);

    m_CharacterTargetRot = Turn(m_CharacterTargetRot, Vec3(0.0f, yaw, 0.0f), clampHorizontalRotation, 1,
                                MinimumY, MaximumY);
    m_CameraTargetRot = Turn(m_CameraTargetRot, Vec3(-pitch, 0.0f, 0.0f), clampVerticalRotation, 0,
                             MinimumX, MaximumX);

    // The targets are kept unnormalised (the clamp leaves w at 1); they are
    // normalised only where they meet a transform.
    Quat characterTarget = glm::normalize(m_CharacterTargetRot);
    Quat cameraTarget = glm::normalize(m_CameraTargetRot);
    if (smooth) {
        float t = smoothTime * engine->time().deltaTime;
        character.SetLocalRotation(Slerp(character.localRotation(), characterTarget, t));
        camera.SetLocalRotation(Slerp(camera.localRotation(), cameraTarget, t));
    } else {
        character.SetLocalRotation(characterTarget);
        camera.SetLocalRotation(cameraTarget);
    }

    UpdateCursorLock();
}

void MouseLook::UpdateCursorLock() {
    if (lockCursor) {
        InternalLockUpdate();
    }
}

void MouseLook::SetCursorLock(bool value) {
    lockCursor = value;
    if (!lockCursor && engine) {
        engine->input().cursor().locked = false;
        engine->input().cursor().visible = true;
    }
}

void MouseLook::InternalLockUpdate() {
    if (!engine) {
        return;
    }
    Input& input = engine->input();
    if (input.GetKeyUp(Key::Escape)) {
        m_cursorIsLocked = false;
    } else if (input.GetMouseButtonUp(MouseButton::Left)) {
        m_cursorIsLocked = true;
    }
    input.cursor().locked = m_cursorIsLocked;
    input.cursor().visible = !m_cursorIsLocked;
}

Quat MouseLook::Turn(Quat target, Vec3 euler, bool clamp, int component, float minimum, float maximum) {
    if (!clamp) {
        return target * Euler(euler);
    }
    // The clamp reads the angle back from a half-angle tangent, which wraps
    // once the angle passes 180 degrees: a single large step (a fast flick, a
    // frame hitch) would come out beyond the far limit and the player would
    // look the opposite way. So the step is added in parts small enough that
    // the clamped angle never gets near the wrap, each part clamped. A step
    // larger than the whole range ends at the limit in any case.
    float degrees = euler[component];
    if (!std::isfinite(degrees)) {
        return target;
    }
    float range = std::abs(maximum - minimum);
    degrees = std::clamp(degrees, -range, range);
    int parts = std::max(1, static_cast<int>(std::ceil(std::abs(degrees) / kLargestClampedStep)));
    Vec3 part(0.0f);
    part[component] = degrees / static_cast<float>(parts);
    for (int i = 0; i < parts; ++i) {
        target = ClampAboutAxis(target * Euler(part), component, minimum, maximum);
    }
    return target;
}

Quat MouseLook::ClampAboutAxis(Quat q, int component, float minimum, float maximum) {
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1.0f;
    float& c = component == 0 ? q.x : q.y;
    // 114.59156 is 2 * 180 / pi, 0.008726646 is pi / 360: half-angle tangent and back.
    float angle = 114.59156f * std::atan(c);
    if (angle < minimum) {
        angle = minimum;
    } else if (angle > maximum) {
        angle = maximum;
    }
    c = std::tan(angle * 0.008726646f);
    return q;
}

} // namespace game
