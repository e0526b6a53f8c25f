#pragma once
// The settings panel's own part: its buttons and sliders change the player's
// settings (GameSettings) through SettingsKeeper, each applied at once and
// stored; while the panel is shown its labels and sliders show what is
// stored. A key-binding button captures the next key or mouse button
// pressed for its action.
//
// It sits on the panel's root, so that the panel's bindings stay inside the
// panel's template. Its rows are found by name below `Keys`: one row per
// action named after it ("Use"), with the buttons "Main" and "Alternate",
// each with a "Label".

#include "platform/input/ActionMap.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <optional>
#include <string>
#include <utility>

namespace platform {
class Slider;
class Text;
} // namespace platform

namespace game {

struct GameSettings;

class SettingsMenu : public platform::Behaviour {
public:
    platform::Ref<platform::Text> InvertLookText;
    platform::Ref<platform::Slider> MasterVolume;
    platform::Ref<platform::Slider> EffectsVolume;
    platform::Ref<platform::Slider> AmbienceVolume;
    platform::Ref<platform::Slider> FieldOfView;
    platform::Ref<platform::Text> FieldOfViewText;
    platform::Ref<platform::Text> FullscreenText;
    platform::Ref<platform::Text> VsyncText;
    platform::Ref<platform::Text> RenderScaleText;
    platform::Ref<platform::Text> CaptionsText;
    /// The key-binding rows (one child per action).
    platform::Ref<platform::SceneObject> Keys;
    /// Shown while a key is being captured for a binding.
    platform::Ref<platform::SceneObject> KeyHint;

    void onEnabled() override;
    /// A capture still waiting when the panel closes is dropped.
    void onDisabled() override;
    /// Shows the stored values (the fullscreen key may change one meanwhile).
    void onFrame() override;

    void SetMasterVolume(float value);
    void SetEffectsVolume(float value);
    void SetAmbienceVolume(float value);
    void SetFieldOfView(float degrees);
    void ToggleInvertLook();
    void ToggleFullscreen();
    void ToggleVsync();
    /// The renderer's own choice, then a quarter, half, three quarters and
    /// the whole of the window a side, then the renderer's own again.
    void NextRenderScale();
    void ToggleCaptions();
    /// The next key or mouse button pressed becomes the action's main key.
    void Rebind(std::string action);
    /// ... its alternate key.
    void RebindAlternate(std::string action);
    void ResetKeys();

    static void Reflect(platform::TypeBuilder<SettingsMenu>& t);

private:
    void Refresh();
    platform::Text* KeyLabel(platform::Action action, int slot) const;
    void StartCapture(const std::string& action, int slot);
    /// The slot waiting for a key, while one is.
    std::optional<std::pair<platform::Action, int>> capturing_;
};

} // namespace game
