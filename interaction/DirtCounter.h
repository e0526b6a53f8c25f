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
    std::vector<platform::SceneObject*> Dirts; ///< found by the last retagging pass
    void Retag(const char* from, const char* to);
};

/// On a hiding area: usable (tag "ActionObject", layer "Default") only while
/// there is something to hide; otherwise "Untagged" on "IgnorePlayerRaycast",
/// so the look ray passes through it.
class HideDirtArea : public platform::Behaviour {
public:
    platform::SceneObject* Player = nullptr; ///< the player object with the Inventory

    void onFrame() override;

    static void Reflect(platform::TypeBuilder<HideDirtArea>& t);
};

/// A loose piece that jumps off in a random direction when it appears.
class Debris : public platform::Behaviour {
public:
    void onFirstFrame() override;

    static void Reflect(platform::TypeBuilder<Debris>&) {}
};

/// Inert marker that the scene may place on dug pieces.
class DigObject : public platform::Behaviour {
public:
    static void Reflect(platform::TypeBuilder<DigObject>&) {}
};

} // namespace game
