/*
 * Takes the world pose once in onFirstFrame and rebuilds it from the parent's current position in
 * onFrame; without a parent the world origin is the base.
 */
#include "player/SteadyCamera.h"

#include "platform/scene/Engine.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(SteadyCamera);

void SteadyCamera::onFirstFrame() {
    rotation_ = transform().rotation();
    Transform* parent = transform().parent();
    offset_ = transform().position() - (parent ? parent->position() : Vec3(0.0f));
}

void SteadyCamera::onFrame() {
    Transform* parent = transform().parent();
    Vec3 base = parent ? parent->position() : Vec3(0.0f);
    transform().SetPositionAndRotation(base + offset_, rotation_);
}

} // namespace game
