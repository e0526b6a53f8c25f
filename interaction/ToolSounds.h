#pragma once
// The tool sounds on the tool holder. The tool animations call the *Snd
// operations at their events; each switches on a sound object, which plays
// while it is active. The look ray silences the looping ones when a held
// action ends.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class SceneObject;
} // namespace platform

namespace game {

class PlayerViewRay;

class ToolSounds : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> Shovel;      ///< shovel sound object
    platform::Ref<platform::SceneObject> Spoon;       ///< spoon sound object
    platform::Ref<platform::SceneObject> Key;         ///< key sound object
    platform::Ref<platform::SceneObject> WoodFile;    ///< wood-file sound object
    platform::Ref<platform::SceneObject> PickAxe;     ///< pickaxe sound object
    platform::Ref<platform::SceneObject> ScrewDriver; ///< screwdriver sound object
    platform::Ref<platform::SceneObject> Player;      ///< the object tagged "Player" (looked up)
    platform::Ref<PlayerViewRay> playerViewRay;       ///< its look ray (looked up)

    void ShovelSnd();
    void SpoonSnd();
    /// Plays the key sound to the end of its clip.
    void KeySnd();
    /// Only while a held action runs.
    void WoodFileSnd();
    /// Plays a pickaxe blow to the end of its clip.
    void PickAxeSnd();
    /// Only while a held action runs.
    void ScrewDriverSnd();
    /// Stops every tool sound but the pickaxe blow.
    void SoundsOff();
    /// Stops all six sound objects.
    void SoundEnd();

    void onFirstFrame() override;

    static void Reflect(platform::TypeBuilder<ToolSounds>& t) {
        t.Field("Shovel", &ToolSounds::Shovel)
            .Field("Spoon", &ToolSounds::Spoon)
            .Field("Key", &ToolSounds::Key)
            .Field("WoodFile", &ToolSounds::WoodFile)
            .Field("PickAxe", &ToolSounds::PickAxe)
            .Field("ScrewDriver", &ToolSounds::ScrewDriver)
            .Field("Player", &ToolSounds::Player);
        t.Operation("ShovelSnd", &ToolSounds::ShovelSnd)
            .Operation("SpoonSnd", &ToolSounds::SpoonSnd)
            .Operation("KeySnd", &ToolSounds::KeySnd)
            .Operation("WoodFileSnd", &ToolSounds::WoodFileSnd)
            .Operation("PickAxeSnd", &ToolSounds::PickAxeSnd)
            .Operation("ScrewDriverSnd", &ToolSounds::ScrewDriverSnd)
            .Operation("SoundsOff", &ToolSounds::SoundsOff)
            .Operation("SoundEnd", &ToolSounds::SoundEnd);
    }
};

} // namespace game
