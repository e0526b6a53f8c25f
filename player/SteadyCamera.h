#pragma once
// Keeps a camera riding on a swinging body without turning with it. The
// hanging body's rotation follows its swing and twists freely about the rope,
// so a camera bolted to it rolls and spins until nothing in view can be made
// out. This one keeps the world rotation and the world offset from its parent
// that it starts with: the view moves with the swing, toward the hook holder
// and back, and stays level.

#include "platform/math/Math.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace game {

class SteadyCamera : public platform::Behaviour {
public:
    /// Takes the world rotation and the offset from the parent to keep.
    void onFirstFrame() override;
    /// Puts the camera back at that offset and rotation after the swing moved it.
    void onFrame() override;

    static void Reflect(platform::TypeBuilder<SteadyCamera>&) {}

private:
    platform::Quat rotation_ = platform::Identity();
    platform::Vec3 offset_{0.0f}; ///< from the parent's position, world axes
};

} // namespace game
