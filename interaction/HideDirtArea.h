#pragma once
// On a hiding area: usable (tag "ActionObject", layer "Default") only while
// there is something to hide; otherwise "Untagged" on "IgnorePlayerRaycast",
// so the look ray passes through it to whatever lies behind.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class SceneObject;
}

namespace game {

class HideDirtArea : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> Player; ///< the player object with the Inventory

    void onFrame() override;

    static void Reflect(platform::TypeBuilder<HideDirtArea>& t);
};

} // namespace game
