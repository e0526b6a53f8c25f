#include "platform/graphics/Camera.h"

#include "platform/graphics/Screen.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

float Camera::aspect() const {
    return engine().Require<Screen>().aspect();
}

Mat4 Camera::projection() const {
    return glm::perspective(fieldOfView * kDegToRad, aspect(), nearClipPlane, farClipPlane);
}

Mat4 Camera::view() const {
    // Our cameras look along +z with x to the right (a left-handed frame);
    // OpenGL's eye space looks along -z with x to the right, so z is mirrored
    // after inverting the camera's pose.
    Mat4 world = Compose(transform().position(), transform().rotation(), Vec3(1.0f));
    return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    t.Field("backgroundColor", &Camera::backgroundColor);
}

UNHOOKED_REGISTER(Camera);

Camera* MainCamera(Engine& engine) {
    for (SceneObject* o : engine.FindAllWithTag("MainCamera")) {
        for (Camera* c : o->GetComponents<Camera>()) {
            if (c->enabled()) {
                return c;
            }
        }
    }
    return nullptr;
}

} // namespace platform
