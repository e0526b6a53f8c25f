/*
 * Turns clicks and slider moves on the settings panel into changes of the stored settings, and
 * paints the stored settings back onto the panel. Each handler hands a small edit to
 * SettingsKeeper::Change, which stores and applies the result. Refresh reads the store again on
 * enable and on each frame, so the panel keeps no copy of a setting that could go stale. The one
 * state held here is capturing_: StartCapture sets it, and the capture's callback or onDisabled
 * clears it.
 */
#include "flow/SettingsMenu.h"

#include "flow/FirstHints.h"
#include "flow/SettingsKeeper.h"

#include "platform/graphics/Camera.h"
#include "platform/graphics/Screen.h"
#include "platform/system/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InterfaceSystem.h"
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace game {

using platform::Action;
using platform::Log;

namespace {

void Show(platform::Text* label, const std::string& text) {
    if (label) {
        label->text = text;
    }
}

std::string OnOff(bool on) {
    return on ? "On" : "Off";
}

// The slider is moved without notifying its listeners; otherwise the per-frame Refresh would come
// back through a bound setter and store each shown value, even a mere default, as if the player
// had chosen it.
void ShowValue(platform::Slider* slider, float value) {
    if (slider) {
        slider->SetValueWithoutNotify(value);
    }
}

} // namespace

void SettingsMenu::Reflect(platform::TypeBuilder<SettingsMenu>& t) {
    t.Field("InvertLookText", &SettingsMenu::InvertLookText)
        .Field("MasterVolume", &SettingsMenu::MasterVolume)
        .Field("EffectsVolume", &SettingsMenu::EffectsVolume)
        .Field("AmbienceVolume", &SettingsMenu::AmbienceVolume)
        .Field("FieldOfView", &SettingsMenu::FieldOfView)
        .Field("FieldOfViewText", &SettingsMenu::FieldOfViewText)
        .Field("FullscreenText", &SettingsMenu::FullscreenText)
        .Field("VsyncText", &SettingsMenu::VsyncText)
        .Field("RenderScaleText", &SettingsMenu::RenderScaleText)
        .Field("CaptionsText", &SettingsMenu::CaptionsText)
        .Field("Keys", &SettingsMenu::Keys)
        .Field("KeyHint", &SettingsMenu::KeyHint);
    t.Operation("SetMasterVolume", &SettingsMenu::SetMasterVolume)
        .Operation("SetEffectsVolume", &SettingsMenu::SetEffectsVolume)
        .Operation("SetAmbienceVolume", &SettingsMenu::SetAmbienceVolume)
        .Operation("SetFieldOfView", &SettingsMenu::SetFieldOfView)
        .Operation("ToggleInvertLook", &SettingsMenu::ToggleInvertLook)
        .Operation("ToggleFullscreen", &SettingsMenu::ToggleFullscreen)
        .Operation("ToggleVsync", &SettingsMenu::ToggleVsync)
        .Operation("NextRenderScale", &SettingsMenu::NextRenderScale)
        .Operation("ToggleCaptions", &SettingsMenu::ToggleCaptions)
        .Operation("Rebind", &SettingsMenu::Rebind)
        .Operation("RebindAlternate", &SettingsMenu::RebindAlternate)
        .Operation("ResetKeys", &SettingsMenu::ResetKeys);
}

void SettingsMenu::onEnabled() {
    Refresh();
}

void SettingsMenu::onDisabled() {
    // The capture's callback holds this panel and, left pending, could still bind a key after the
    // panel closed, so both the mark and the capture itself are dropped.
    if (capturing_) {
        capturing_.reset();
        if (auto* ui = engine().Service<platform::InterfaceSystem>()) {
            ui->keys().CancelCapture();
        }
    }
}

void SettingsMenu::onFrame() {
    Refresh();
}

// Follows the path from Keys to the label, such as Use/Main/Label for slot 0 and
// Use/Alternate/Label for slot 1. A missing step gives null, which Show ignores, so an action
// without a row is simply not shown.
platform::Text* SettingsMenu::KeyLabel(Action action, int slot) const {
    platform::Transform* row = Keys ? Keys->transform().Find(platform::ActionName(action)) : nullptr;
    platform::Transform* label = row ? row->Find(slot == 0 ? "Main/Label" : "Alternate/Label") : nullptr;
    return label ? label->object().GetComponent<platform::Text>() : nullptr;
}

void SettingsMenu::Refresh() {
    GameSettings settings = GameSettings::Read(engine().prefs());
    Show(InvertLookText, "Invert look: " + OnOff(settings.invertLook));
    ShowValue(MasterVolume, settings.masterVolume);
    ShowValue(EffectsVolume, settings.effectsVolume);
    ShowValue(AmbienceVolume, settings.ambienceVolume);
    // Without a stored choice the slider shows the main camera's present angle, or 60 when there
    // is no camera; this fallback is shown but not stored.
    float fov = settings.fieldOfView.value_or(0.0f);
    if (!settings.fieldOfView) {
        platform::Camera* main = platform::MainCamera(engine());
        fov = main ? main->fieldOfView : 60.0f;
    }
    ShowValue(FieldOfView, fov);
    Show(FieldOfViewText, platform::FormatNumber(std::round(fov)));
    bool full = settings.fullscreen.value_or(engine().Require<platform::Screen>().fullscreen);
    Show(FullscreenText, std::string("Display: ") + (full ? "Fullscreen" : "Window"));
    Show(VsyncText, "Vertical sync: " + OnOff(settings.vsync));
    // The stored scale is a fraction: 0.75 is shown as 75%, and no value as Auto.
    Show(RenderScaleText,
         "Render scale: " + (settings.renderScale
                                 ? platform::FormatNumber(std::round(*settings.renderScale * 100.0f)) + "%"
                                 : std::string("Auto")));
    Show(CaptionsText, "Captions: " + OnOff(settings.captions.value_or(SettingsKeeper::CaptionsByDefault(engine()))));
    if (KeyHint) {
        KeyHint->SetActive(capturing_.has_value());
    }
    for (int i = 0; i < platform::ActionMap::kActions; ++i) {
        auto action = static_cast<Action>(i);
        for (int slot = 0; slot < platform::ActionMap::kSlots; ++slot) {
            bool waiting = capturing_ && capturing_->first == action && capturing_->second == slot;
            Show(KeyLabel(action, slot),
                 waiting ? std::string("...") : platform::BindingLabel(settings.keys.binding(action, slot)));
        }
    }
}

void SettingsMenu::SetMasterVolume(float value) {
    SettingsKeeper::Change(engine(), [value](GameSettings& s) { s.masterVolume = platform::Clamp(value, 0.0f, 1.0f); });
}

void SettingsMenu::SetEffectsVolume(float value) {
    SettingsKeeper::Change(engine(), [value](GameSettings& s) { s.effectsVolume = platform::Clamp(value, 0.0f, 1.0f); });
}

void SettingsMenu::SetAmbienceVolume(float value) {
    SettingsKeeper::Change(engine(),
                           [value](GameSettings& s) { s.ambienceVolume = platform::Clamp(value, 0.0f, 1.0f); });
}

void SettingsMenu::SetFieldOfView(float degrees) {
    SettingsKeeper::Change(engine(), [degrees](GameSettings& s) {
        // Clamped before storing, so that a slider given a wider range in the scene cannot put an
        // angle outside the limits into the store.
        s.fieldOfView = platform::Clamp(degrees, GameSettings::kMinFieldOfView, GameSettings::kMaxFieldOfView);
    });
}

void SettingsMenu::ToggleInvertLook() {
    SettingsKeeper::Change(engine(), [](GameSettings& s) { s.invertLook = !s.invertLook; });
}

void SettingsMenu::ToggleFullscreen() {
    // The screen's state counts only while no choice is stored: the first press in a window then
    // stores fullscreen. After that the stored choice is flipped.
    bool now = engine().Require<platform::Screen>().fullscreen;
    SettingsKeeper::Change(engine(), [now](GameSettings& s) { s.fullscreen = !s.fullscreen.value_or(now); });
}

void SettingsMenu::ToggleVsync() {
    SettingsKeeper::Change(engine(), [](GameSettings& s) { s.vsync = !s.vsync; });
}

void SettingsMenu::NextRenderScale() {
    SettingsKeeper::Change(engine(), [](GameSettings& s) {
        // Finds the first step above the stored one. The added 0.001 keeps a value stored slightly
        // low from matching its own step again: with 0.5 stored, the search for more than 0.501
        // gives 0.75. Past the last step the value is cleared, and from no value the first step
        // follows.
        const float* next =
            s.renderScale ? std::upper_bound(std::begin(GameSettings::kRenderScales),
                                             std::end(GameSettings::kRenderScales), *s.renderScale + 1e-3f)
                          : std::begin(GameSettings::kRenderScales);
        s.renderScale =
            next == std::end(GameSettings::kRenderScales) ? std::nullopt : std::optional<float>(*next);
    });
}

void SettingsMenu::ToggleCaptions() {
    bool now = SettingsKeeper::CaptionsByDefault(engine());
    SettingsKeeper::Change(engine(), [now](GameSettings& s) { s.captions = !s.captions.value_or(now); });
}

void SettingsMenu::Rebind(std::string action) {
    StartCapture(action, 0);
}

void SettingsMenu::RebindAlternate(std::string action) {
    StartCapture(action, 1);
}

void SettingsMenu::ResetKeys() {
    // The first-time hints teach the keys: back to the defaults, they show
    // again at their moments (the change below flushes the store).
    FirstHints::Forget(engine().prefs());
    SettingsKeeper::Change(engine(), [](GameSettings& s) { s.keys.ResetToDefaults(); });
}

void SettingsMenu::StartCapture(const std::string& name, int slot) {
    std::optional<Action> action = platform::ActionFromName(name);
    if (!action) {
        Log::Error("SettingsMenu on \"" + object().path() + "\": there is no action \"" + name + "\" to bind");
        return;
    }
    // Marked before the capture starts, so that this line cannot overwrite the callback's reset,
    // however soon that runs.
    capturing_ = std::pair{*action, slot};
    engine().Require<platform::InterfaceSystem>().keys().Capture(
        [this, a = *action, slot](std::optional<platform::InputBinding> got) {
            // The mark is cleared whether or not a binding came, so the row stops showing dots; an
            // empty result leaves the old key in place.
            capturing_.reset();
            if (got) {
                SettingsKeeper::Change(engine(), [&](GameSettings& s) { s.keys.Bind(a, slot, *got); });
            }
        });
}

UNHOOKED_REGISTER(SettingsMenu);

} // namespace game
