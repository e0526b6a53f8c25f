#pragma once
// The camera a scene is seen through. The main camera is the active,
// enabled camera on the first active object tagged "MainCamera"; the player
// rig's camera is a child of the player object, so turning the player turns
// the view sideways and turning the camera tilts it.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace platform {

template <class T> class TypeBuilder;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;   ///< vertical, degrees
    float nearClipPlane = 0.05f; ///< world units
    float farClipPlane = 500.0f; ///< world units
    Color backgroundColor{0.02f, 0.02f, 0.03f, 1.0f};

    /// Width over height of the game view (from the Screen service).
    float aspect() const;
    /// Perspective projection for the current screen (OpenGL clip space).
    Mat4 projection() const;
    /// World to camera space (the camera looks along its forward, +z).
    Mat4 view() const;

    static void Reflect(TypeBuilder<Camera>& t);
};

/// The scene's main camera: the first enabled camera on the first active
/// object tagged "MainCamera", or null.
Camera* MainCamera(Engine& engine);

} // namespace platform
