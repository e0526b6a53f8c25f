#include "player/MouseLook.h"

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"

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
    const Input& input = engine->input();
    float yaw = input.GetAxis("Mouse X") * XSensitivity;
    float pitch = input.GetAxis("Mouse Y") * YSensitivity;

    m_CharacterTargetRot = m_CharacterTargetRot * Euler(0.0f, yaw, 0.0f);
    m_CameraTargetRot = m_CameraTargetRot * Euler(-pitch, 0.0f, 0.0f);

    if (clampVerticalRotation) {
        m_CameraTargetRot = ClampAboutAxis(m_CameraTargetRot, 0, MinimumX, MaximumX);
    }
    if (clampHorizontalRotation) {
        m_CharacterTargetRot = ClampAboutAxis(m_CharacterTargetRot, 1, MinimumY, MaximumY);
    }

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
