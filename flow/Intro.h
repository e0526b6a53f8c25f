#pragma once
// The opening sequence of a new game. The checkpoint restore switches the
// intro object on while the intro has not played; the intro's animation
// calls IntroEnd, which shows the player, brings the phone controls back and
// records that the intro has played.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class SceneObject;
}

namespace game {

class Intro : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> Player;        ///< scene: switched on when the intro ends
    platform::Ref<platform::SceneObject> FPSController; ///< scene: the player object; tells the control mode
    platform::Ref<platform::SceneObject> Controls;      ///< scene: the phone controls panel

    /// The intro is over (called by the intro's animation).
    void IntroEnd();

    /// Hides Player until the intro ends: whatever it shows (the hanging
    /// body and its camera) waits, so that the intro's own camera is the
    /// view and nothing can be played behind it.
    void onCreated() override;
    /// Hides the phone controls while the intro plays.
    void onFirstFrame() override;

    static void Reflect(platform::TypeBuilder<Intro>& t);

private:
    void SwapPlayers();
    void UIOn();
    void IntroSave();
    /// FPSController is set and its controller uses phone controls.
    bool PhoneControls() const;
};

} // namespace game
