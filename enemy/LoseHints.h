#pragma once
// The lose screen's hint: each time its object is enabled it switches on the
// one hint object that tells what gave the player away, by the index the
// enemy's body holds (ThirdPersonCharacter::LoseHints, 0 to 6).

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <vector>

namespace platform {
class SceneObject;
}

namespace game {

class LoseHints : public platform::Behaviour {
public:
    /// One hint object per index 0 to 6; all inactive at scene start.
    std::vector<platform::Ref<platform::SceneObject>> Hints;

    /// Switches on the hint of the enemy's current index; the others stay as they are.
    void onEnabled() override;

    static void Reflect(platform::TypeBuilder<LoseHints>& t);
};

} // namespace game
