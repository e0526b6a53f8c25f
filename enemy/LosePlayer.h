#pragma once
// The player's side of a catch. When the chasing enemy touches the player,
// LosePlayer takes the controls away and, each frame from then on, turns
// the player's body (yaw) and camera (pitch) towards the marker named
// "ViewDirectionMarker". The rest of the catch is driven by the scene's
// catch animation and buttons through the public operations: the swap to
// the catch view, the scream and suspense sounds, the lose screen (after an
// advertisement) and the restart 4 s later.
//
// A touch outside a chase (patrol, an investigation) means nothing; once
// caught there is no way back but the restart, which reloads the scene.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <memory>

namespace platform {
class Collider;
}

namespace game {

class FirstPersonController;

class LosePlayer : public platform::Behaviour {
public:
    /// The catch view; switched off by SwapPlayersWhenCatch.
    platform::Ref<platform::SceneObject> PlayerCatched;
    /// The first-person player object; SwapPlayersWhenCatch finds it by the name "FPSController".
    platform::Ref<platform::SceneObject> FPSController;
    /// The player's camera object; Turn pitches it, SwapPlayersWhenCatch switches it on.
    platform::Ref<platform::SceneObject> PlayerCam;
    /// The lose screen.
    platform::Ref<platform::SceneObject> LoseScreen;
    /// The phone control panel, the object named "Controls"; found before the first frame.
    platform::Ref<platform::SceneObject> UI;
    /// The player has been caught; Turn runs each frame while it is set.
    bool Catched = false;
    /// The object tagged "GameManager"; found before the first frame.
    platform::Ref<platform::SceneObject> Manager;
    /// The marker the caught player looks at; found by Turn.
    platform::Ref<platform::Transform> viewDirectionMarker;
    /// The enemy, recorded at contact.
    platform::Ref<platform::SceneObject> NightMare;
    /// The scream; switched on by NMScreamON.
    platform::Ref<platform::SceneObject> NMScream;
    /// The suspense sound; switched on by SaspenceOn.
    platform::Ref<platform::SceneObject> Saspence;

    /// Body and camera close this fraction of the remaining angle per second of frame time.
    static constexpr float kTurnRate = 6.0f;
    /// Seconds of game time from RestartDelay to the restart.
    static constexpr float kRestartDelay = 4.0f;

    /// Finds the control panel and the game manager.
    void onFirstFrame() override;
    /// While caught: Turn.
    void onFrame() override;
    /// The chasing enemy touching the player starts the catch.
    void onTriggerEnter(platform::Collider& other) override;

    /// Takes the controls away and starts turning.
    void Catch();
    /// One step of turning body and camera towards the marker.
    void Turn();
    /// An advertisement, then the lose screen.
    void Lose();
    /// Opens the lose screen and frees the cursor (desktop) or hides the controls (phone).
    void _Lose();
    /// Waits 4 s of game time, then restarts the run through the game manager.
    platform::Routine RestartDelay();
    /// Swaps the catch view for the player's camera.
    void SwapPlayersWhenCatch();
    /// Switches NMScream on.
    void NMScreamON();
    /// Switches Saspence on.
    void SaspenceOn();

    static void Reflect(platform::TypeBuilder<LosePlayer>& t);

private:
    FirstPersonController* Controller() const;
    /// Lives exactly as long as this behaviour: the rewarded-video action
    /// holds a weak reference to it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace game
