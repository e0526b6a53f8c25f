#pragma once
// An ambient sound source. In follow mode it slides along the world z axis
// with the player (within minZ..maxZ), keeping its own x and y, so that a
// corridor's sound stays beside him; in hall mode it stays put and starts
// its clip at a random point, so that two halls never sound in step.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace game {

class SoundBackground : public platform::Behaviour {
public:
    float minZ = 0.0f; ///< world z range the source follows the player in
    float maxZ = 0.0f;
    platform::Ref<platform::SceneObject> Player;
    bool HallSnd = false; ///< hall mode: a random start, no following

    float clampedZ() const { return clampedZ_; }

    void onFirstFrame() override;
    void onFrame() override;

    static void Reflect(platform::TypeBuilder<SoundBackground>& t);

private:
    float clampedZ_ = 0.0f;
};

} // namespace game
