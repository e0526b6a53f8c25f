#pragma once
// Plays a sound object (or its own object) once and switches it off when its
// clip is over. The look ray and the carrying code call SoundOn() for the
// sounds of tools taken, things grabbed, dirt picked up or hidden and safe
// keys pressed.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace game {

class SoundEnder : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> Sound;  ///< played by SoundOn
    platform::Ref<platform::SceneObject> Sound1; ///< played by Sound1On
    bool SelfSound = false;                      ///< this object is the sound and switches itself off

    /// Switches `Sound` on (a random clip when it carries a randomiser) and
    /// off again after its clip's length.
    void SoundOn();
    /// Switches `Sound1` on and off again after its clip's length.
    void Sound1On();

    void onEnabled() override;

    static void Reflect(platform::TypeBuilder<SoundEnder>& t);

private:
    void SoundEnd();
    void SoundEnd1();
};

} // namespace game
