/*
 * Carries the stored settings into the running engine and edits them in the store. No copy is kept
 * between calls: each method that needs the settings reads them from the preferences again.
 * Creation applies what is stored, while the fullscreen keys and NextDifficulty go through Change,
 * which reads, edits, writes and applies in that order. Apply leaves the difficulty alone; here it
 * only reaches the labels.
 */
#include "flow/SettingsKeeper.h"

#include "player/FirstPersonController.h"

#include "platform/audio/AudioListener.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Screen.h"
#include "platform/input/Input.h"
#include "platform/ui/Graphic.h"

namespace game {

using platform::SceneObject;

namespace {

/// Every object of the scene, shown or hidden: the field of view reaches
/// the cameras that are not in use yet (the free player's while he hangs).
void ForEachObject(SceneObject& o, const std::function<void(SceneObject&)>& f) {
    f(o);
    platform::Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        ForEachObject(t.child(i).object(), f);
    }
}

} // namespace

void SettingsKeeper::Reflect(platform::TypeBuilder<SettingsKeeper>& t) {
    t.Field("DifficultyTexts", &SettingsKeeper::DifficultyTexts);
    t.Operation("NextDifficulty", &SettingsKeeper::NextDifficulty);
}

void SettingsKeeper::Apply(platform::Engine& e, const GameSettings& settings) {
    e.input().actions() = settings.keys;
    // The listener's master volume is the sound switch's: the player's master
    // volume goes into both groups under it.
    auto& listener = e.Require<platform::AudioListener>();
    // The two factors multiply: master 0.5 with effects 0.8 gives the group 0.4.
    listener.SetVolume(platform::VolumeGroup::Effects, settings.masterVolume * settings.effectsVolume);
    listener.SetVolume(platform::VolumeGroup::Ambience, settings.masterVolume * settings.ambienceVolume);
    platform::Screen& screen = e.Require<platform::Screen>();
    // While no choice is stored, the screen keeps the mode it has.
    if (settings.fullscreen) {
        screen.fullscreen = *settings.fullscreen;
    }
    screen.vsync = settings.vsync;
    screen.renderScale = settings.renderScale;
    for (SceneObject* root : e.roots()) {
        ForEachObject(*root, [&settings](SceneObject& o) {
            if (auto* camera = o.GetComponent<platform::Camera>(); camera && settings.fieldOfView) {
                camera->fieldOfView = *settings.fieldOfView;
            }
            if (auto* player = o.GetComponent<FirstPersonController>()) {
                player->m_MouseLook.invertY = settings.invertLook;
                // The kick holds a rest value of its own, so it is set along with the cameras.
                if (settings.fieldOfView) {
                    player->m_FovKick.SetRestFieldOfView(*settings.fieldOfView);
                }
            }
        });
    }
}

// True when the scene has no FirstPersonController; with several, the last one visited decides.
bool SettingsKeeper::CaptionsByDefault(platform::Engine& e) {
    bool desktop = true;
    for (SceneObject* root : e.roots()) {
        ForEachObject(*root, [&desktop](SceneObject& o) {
            if (auto* player = o.GetComponent<FirstPersonController>()) {
                desktop = player->PcControls;
            }
        });
    }
    return desktop;
}

// Starts from the stored values, so a change to one setting keeps the others. Returns the settings
// as written and applied.
GameSettings SettingsKeeper::Change(platform::Engine& e, const std::function<void(GameSettings&)>& change) {
    GameSettings settings = GameSettings::Read(e.prefs());
    change(settings);
    settings.Write(e.prefs());
    Apply(e, settings);
    return settings;
}

void SettingsKeeper::onCreated() {
    Apply(engine(), GameSettings::Read(engine().prefs()));
}

void SettingsKeeper::onFirstFrame() {
    ShowDifficulty();
}

void SettingsKeeper::onFrame() {
    platform::Input& in = engine().input();
    bool alt = in.GetKey(platform::Key::LeftAlt) || in.GetKey(platform::Key::RightAlt);
    if (in.GetActionDown(platform::Action::Fullscreen) || (alt && in.GetKeyDown(platform::Key::Enter))) {
        platform::Engine& e = engine();
        Change(e, [&e](GameSettings& s) {
            // With nothing stored, the toggle starts from the screen's present mode: unset on a
            // windowed screen becomes true, and the next press makes it false.
            s.fullscreen = !s.fullscreen.value_or(e.Require<platform::Screen>().fullscreen);
        });
    }
}

void SettingsKeeper::NextDifficulty() {
    Change(engine(), [](GameSettings& s) {
        // Steps through the values 0 to 3 and wraps: 2 gives 3, then (3 + 1) % 4 gives 0.
        s.difficulty = static_cast<Difficulty>((static_cast<int>(s.difficulty) + 1) % 4);
    });
    ShowDifficulty();
}

void SettingsKeeper::ShowDifficulty() {
    std::string text = "Difficulty: " + std::string(DifficultyLabel(GameSettings::Read(engine().prefs()).difficulty));
    for (platform::Text* label : DifficultyTexts) {
        // An entry the scene left empty is skipped.
        if (label) {
            label->text = text;
        }
    }
}

UNHOOKED_REGISTER(SettingsKeeper);

} // namespace game
