#pragma once
// The enemy's voice: six sound slots, each a scene object whose audio source
// plays its clip when the object is switched on. Playing a slot switches its
// object on and, after exactly the length of its clip, off again (a delayed
// call of the slot's switch-off operation by name), so the next call can
// sound again. Slot 1 is the alarm cry; the others belong to the animations.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <vector>

namespace game {

class HorseSounds : public platform::Behaviour {
public:
    /// The slots, indices 0 to 5; all inactive at scene start.
    std::vector<platform::Ref<platform::SceneObject>> Sounds;

    void Sound();  ///< slot 0
    void Sound1(); ///< slot 1, the alarm cry
    void Sound2(); ///< slot 2
    void Sound3(); ///< slot 3
    void Sound4(); ///< slot 4
    void Sound5(); ///< slot 5

    // Switch-off operations, reached by delayed calls.
    void soundOff() { Off(0); }
    void sound1Off() { Off(1); }
    void sound2Off() { Off(2); }
    void sound3Off() { Off(3); }
    void sound4Off() { Off(4); }
    void sound5Off() { Off(5); }

    static void Reflect(platform::TypeBuilder<HorseSounds>& t);

private:
    void Play(int slot);
    void Off(int slot);
    platform::SceneObject* Slot(int slot) const;
};

} // namespace game
