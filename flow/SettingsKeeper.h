#pragma once
// Keeps the player's settings (GameSettings) in force: when a scene starts it
// reads them from the preference store and applies them at once, before any
// first frame (the keys, the volumes, the field of view, the window, the
// inverted look); the settings panel (SettingsMenu) changes them through
// Change. It also answers the fullscreen key and keeps the difficulty's
// labels (the title screen's button, the pause panel) and its button.
//
// It sits on the object tagged "GameManager" in both scenes, beside the
// GameManager, so that it runs while the panels are hidden.

#include "flow/GameSettings.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <functional>
#include <vector>

namespace platform {
class Text;
}

namespace game {

class SettingsKeeper : public platform::Behaviour {
public:
    /// "Difficulty: Normal", on the title screen's button and the pause panel.
    std::vector<platform::Ref<platform::Text>> DifficultyTexts;

    /// Reads the store and applies everything.
    void onCreated() override;
    void onFirstFrame() override;
    /// The fullscreen key (F11 unless rebound, and Alt+Enter).
    void onFrame() override;

    /// The next difficulty (easy, normal, hard, practice, easy...); the enemy
    /// takes it at the next start of the level.
    void NextDifficulty();

    /// Applies settings to the engine and the scene's cameras and player.
    static void Apply(platform::Engine& engine, const GameSettings& settings);
    /// Whether captions show while the player has not chosen: with desktop
    /// controls (also on the title screen, which has no player) but not on phones.
    static bool CaptionsByDefault(platform::Engine& engine);
    /// Reads the stored settings, lets `change` change them, stores and
    /// applies the result; returns it.
    static GameSettings Change(platform::Engine& engine, const std::function<void(GameSettings&)>& change);

    static void Reflect(platform::TypeBuilder<SettingsKeeper>& t);

private:
    void ShowDifficulty();
};

} // namespace game
