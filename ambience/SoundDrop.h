#pragma once
// The impact sound of a thrown or falling thing: while it moves at 0.5 units
// per second or faster it carries the tag "ImpactSound" instead of its own,
// and touching a surface tagged "ImpactSurface" in that state plays its
// sound object once.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <string>

namespace game {

class SoundDrop : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> Sound; ///< the impact sound object
    std::string Tag;                            ///< the object's own tag, taken before the first frame

    /// Switches the sound object off (a delayed call after its clip).
    void SoundEnd();

    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(platform::Collider& other) override;

    static void Reflect(platform::TypeBuilder<SoundDrop>& t);
};

} // namespace game
