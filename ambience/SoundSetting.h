#pragma once
// The sound switch of the settings: 1 is on, anything else off, kept in the
// preference store under "Sound" (which survives restarts and the menu's
// progress wipe). The two icons show the state; the master volume follows.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace game {

class SoundSetting : public platform::Behaviour {
public:
    static constexpr const char* kKey = "Sound";

    platform::Ref<platform::SceneObject> picSoundOn;
    platform::Ref<platform::SceneObject> picSoundOff;

    /// The settings' sound button: switches sound on or off and stores it.
    void SoundOnOff();

    int sound() const { return Sound; }

    void onFirstFrame() override;

    static void Reflect(platform::TypeBuilder<SoundSetting>& t);

private:
    void Apply();

    int Sound = 1;
};

} // namespace game
