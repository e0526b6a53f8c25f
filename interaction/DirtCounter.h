#pragma once
// Evidence on the floor. DirtCounter (on the object tagged "GameManager")
// counts the pieces lying about; while two or more are counted every active
// piece is retagged "DirtAlarm", which the enemy's sight reacts to, and below
// that they go back to "Dirt".

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <vector>

namespace platform {
class SceneObject;
}

namespace game {

class DirtCounter : public platform::Behaviour {
public:
    int DirtCount = 0; ///< pieces spawned minus pieces hidden or taken; not clamped

    void DirtPlus();
    void DirtMinus();

    static void Reflect(platform::TypeBuilder<DirtCounter>& t);

private:
    std::vector<platform::Ref<platform::SceneObject>> Dirts; ///< found by the last retagging pass
    void Retag(const char* from, const char* to);
};

} // namespace game
