#pragma once
// Switches its object off as soon as the object's audio source has stopped
// playing: a sound object that cleans up after itself.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace game {

class SoundOff : public platform::Behaviour {
public:
    void onFrame() override;

    static void Reflect(platform::TypeBuilder<SoundOff>& t);
};

} // namespace game
