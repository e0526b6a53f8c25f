#pragma once
// Frames the play in the menu and the game scene: starts the game, pauses
// and resumes, opens and closes the settings, owns the look sensitivity
// ("looksens" in the preference store), restarts, returns to the menu and
// leaves the application. In desktop control mode it captures the cursor,
// hides the phone controls and feeds the sensitivity into the player's
// mouse look every frame.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace platform {
class Text;
class Slider;
} // namespace platform

namespace game {

class FirstPersonController;

class GameManager : public platform::Behaviour {
public:
    /// Desktop mouse-look sensitivity per unit of looksens.
    static constexpr float kSensitivityFactor = 0.13f;

    platform::Ref<platform::SceneObject> Loading;    ///< loading overlay
    platform::Ref<platform::SceneObject> Settings;   ///< settings panel
    platform::Ref<platform::Text> CameraSens;        ///< shows the slider's value; may be absent
    platform::Ref<platform::SceneObject> SensSlider; ///< carries the sensitivity slider; required
    float looksens = 0.0f;                          ///< the applied sensitivity, filled at start
    platform::Ref<platform::SceneObject> pauseMenu; ///< pause panel
    platform::Ref<platform::SceneObject> Controls;  ///< phone controls; may be absent
    platform::Ref<platform::SceneObject> FPSController; ///< the player; looked up again at each pause
    bool paused = false;

    void onFirstFrame() override;
    void onFrame() override;

    void StartClick();
    platform::Routine startDelay();
    void Pause();
    void Resume();
    void Restart();
    platform::Routine restartDelay();
    void ToMenu();
    void Exit();
    void SettingsOn();
    void SettingsOff();
    void MoreGamesAndroid();
    void MoreGamesIOS();

    /// Not the menu, a player set, and its controller in desktop mode.
    bool DesktopControls() const;

    static void Reflect(platform::TypeBuilder<GameManager>& t);

private:
    platform::Slider* SensitivitySlider() const;
    FirstPersonController* Controller() const;
};

} // namespace game
