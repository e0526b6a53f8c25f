#include "flow/GameManager.h"

#include "ads/AdsController.h"
#include "player/FirstPersonController.h"

#include "platform/input/ActionMap.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/system/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"

namespace game {

using platform::Log;

namespace {
constexpr std::string_view kMenuScene = "Menu";
constexpr std::string_view kGameScene = "GameScene";
constexpr const char* kLookSensKey = "looksens";
/// The pause before a requested scene load, so that the loading overlay is
/// drawn first. It counts real time: a restart asked for from the pause
/// panel (time scale 0) must still happen.
constexpr float kLoadDelay = 0.1f;
} // namespace

void GameManager::Reflect(platform::TypeBuilder<GameManager>& t) {
    t.Field("Loading", &GameManager::Loading)
        .Field("Settings", &GameManager::Settings)
        .Field("CameraSens", &GameManager::CameraSens)
        .Field("SensSlider", &GameManager::SensSlider)
        .Field("looksens", &GameManager::looksens)
        .Field("pauseMenu", &GameManager::pauseMenu)
        .Field("Controls", &GameManager::Controls)
        .Field("FPSController", &GameManager::FPSController)
        .Field("paused", &GameManager::paused);
    t.Operation("StartClick", &GameManager::StartClick)
        .Operation("startDelay", &GameManager::startDelay)
        .Operation("Pause", &GameManager::Pause)
        .Operation("Resume", &GameManager::Resume)
        .Operation("Restart", &GameManager::Restart)
        .Operation("restartDelay", &GameManager::restartDelay)
        .Operation("ToMenu", &GameManager::ToMenu)
        .Operation("Exit", &GameManager::Exit)
        .Operation("SettingsOn", &GameManager::SettingsOn)
        .Operation("SettingsOff", &GameManager::SettingsOff)
        .Operation("MoreGamesAndroid", &GameManager::MoreGamesAndroid)
        .Operation("MoreGamesIOS", &GameManager::MoreGamesIOS);
}

platform::Slider* GameManager::SensitivitySlider() const {
    platform::Slider* slider = SensSlider ? SensSlider->GetComponent<platform::Slider>() : nullptr;
    if (!slider) {
        Log::Error("GameManager on \"" + object().path() + "\": SensSlider is not set or carries no Slider");
    }
    return slider;
}

FirstPersonController* GameManager::Controller() const {
    return FPSController ? FPSController->GetComponent<FirstPersonController>() : nullptr;
}

bool GameManager::DesktopControls() const {
    if (engine().sceneName() == kMenuScene) {
        return false;
    }
    FirstPersonController* controller = Controller();
    return controller && controller->PcControls;
}

void GameManager::onFirstFrame() {
    platform::CursorState& cursor = engine().input().cursor();
    if (DesktopControls()) {
        if (Controls) {
            Controls->SetActive(false);
        }
        cursor.locked = true;
        cursor.visible = false;
    }
    platform::Slider* slider = SensitivitySlider();
    if (slider) {
        looksens = slider->value();
    }
    platform::PreferenceStore& store = engine().prefs();
    if (store.HasKey(kLookSensKey)) {
        looksens = store.GetFloat(kLookSensKey, looksens);
    }
    if (slider) {
        slider->SetValue(looksens);
    }
}

void GameManager::onFrame() {
    platform::Input& input = engine().input();
    // A developer's wipe of everything stored; what runs now is left as it is.
    if (input.GetActionDown(platform::Action::Wipe)) {
        engine().prefs().DeleteAll();
    }
    // Only a scene with a pause panel pauses: on the title screen a stopped
    // clock would hold the start's delay for ever.
    if (pauseMenu && input.GetActionDown(platform::Action::Pause)) {
        if (paused) {
            Resume();
        } else {
            Pause();
        }
    }
    // A player who switches to another window finds the game waiting.
    if (pauseMenu && !paused && input.focusLost()) {
        Pause();
    }
    if (CameraSens) {
        if (platform::Slider* slider = SensitivitySlider()) {
            CameraSens->SetNumber(slider->value());
        }
    }
    if (DesktopControls()) {
        MouseLook& look = Controller()->m_MouseLook;
        look.XSensitivity = looksens * kSensitivityFactor;
        look.YSensitivity = looksens * kSensitivityFactor;
    }
}

void GameManager::StartClick() {
    if (Loading) {
        Loading->SetActive(true);
    }
    StartRoutine(startDelay());
}

platform::Routine GameManager::startDelay() {
    co_await platform::WaitRealtime(kLoadDelay);
    engine().LoadScene(kGameScene);
}

void GameManager::Pause() {
    paused = true;
    // The player is looked up afresh, but while the hanging start still
    // hides him the lookup finds nothing: the scene's reference is kept, so
    // that the cursor is freed over the panel and the sensitivity goes on
    // reaching him once he is shown.
    if (platform::SceneObject* found = engine().Find("FPSController")) {
        FPSController = found;
    }
    if (FPSController) {
        FirstPersonController* controller = Controller();
        if (controller && controller->PcControls) {
            controller->LockRotateView = true;
            controller->m_MouseLook.lockCursor = false;
            platform::CursorState& cursor = engine().input().cursor();
            cursor.locked = false;
            cursor.visible = true;
        } else if (Controls) {
            Controls->SetActive(false);
        }
    }
    if (pauseMenu) {
        pauseMenu->SetActive(true);
    }
    engine().time().timeScale = 0.0f;
}

void GameManager::Resume() {
    paused = false;
    engine().time().timeScale = 1.0f;
    if (pauseMenu) {
        pauseMenu->SetActive(false);
    }
    if (FPSController) {
        FirstPersonController* controller = Controller();
        if (controller && controller->PcControls) {
            controller->LockRotateView = false;
            // The mouse look's own cursor step captures the cursor again.
            controller->m_MouseLook.lockCursor = true;
            engine().input().cursor().visible = false;
            if (!FPSController->activeInHierarchy()) {
                // No mouse look runs while he is hidden to capture it again.
                engine().input().cursor().locked = true;
            }
        } else if (Controls) {
            Controls->SetActive(true);
        }
    }
}

void GameManager::Restart() {
    if (Loading) {
        Loading->SetActive(true);
    } else {
        Log::Error("GameManager on \"" + object().path() +
                   "\": Restart needs Loading, which the scene does not set");
    }
    StartRoutine(restartDelay());
}

platform::Routine GameManager::restartDelay() {
    co_await platform::WaitRealtime(kLoadDelay);
    // A restart from the pause panel leaves the pause behind: the new attempt
    // starts with the clock running.
    engine().time().timeScale = 1.0f;
    engine().LoadScene(engine().sceneIndex());
}

void GameManager::ToMenu() {
    engine().time().timeScale = 1.0f;
    engine().LoadScene(kMenuScene);
}

void GameManager::Exit() {
    AdsController* ads = AdsController::This;
    if (!ads) {
        Log::Error("GameManager on \"" + object().path() +
                   "\": Exit needs the ad controller, and there is none");
        return;
    }
    // The application closes only once a rewarded video has been watched.
    platform::Engine* e = &engine();
    ads->MY_ShowRewardedVideo([e] { e->Quit(); });
}

void GameManager::SettingsOn() {
    if (Settings) {
        Settings->SetActive(true);
    }
}

void GameManager::SettingsOff() {
    if (Settings) {
        Settings->SetActive(false);
    }
    if (platform::Slider* slider = SensitivitySlider()) {
        looksens = slider->value();
    }
    platform::PreferenceStore& store = engine().prefs();
    store.SetFloat(kLookSensKey, looksens);
    store.Flush();
}

void GameManager::MoreGamesAndroid() {
    engine().OpenUrl("");
}

void GameManager::MoreGamesIOS() {
    engine().OpenUrl("");
}

UNHOOKED_REGISTER(GameManager);

} // namespace game
