#pragma once
// The first-time hints: at the hanging start, how to swing on the hook; with
// the first tool in hand, how to use it and put it down. Each is shown the
// first time its moment comes and never again: the preference store
// remembers that it was shown, through restarts from a checkpoint and new
// launches, until the settings' reset of the keys forgets it (the hints teach
// the keys) or the wipe key deletes everything.
//
// Each hint has a line for desktop controls and one for phone controls; the
// control mode in use picks one. A desktop line names actions in braces
// ("{Forward} and {Back} to swing") and shows in their place the keys the
// player has bound to them now. The swing hint goes once the body has swung
// hard for SwingTime seconds, or with the hanging start (the enemy taking the
// swing away hides it too); the tool hint goes when the tool leaves the hand,
// or when its own timer (a HintOff on it) says so.
//
// It sits on the game's canvas, beside the lines it shows.

#include "platform/input/ActionMap.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <string>
#include <string_view>

namespace platform {
class PreferenceStore;
}

namespace game {

class FirstHints : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> SwingHint;      ///< desktop: how to swing
    platform::Ref<platform::SceneObject> SwingHintTouch; ///< phone: how to swing
    platform::Ref<platform::SceneObject> ToolHint;       ///< desktop: how to use and put down a tool
    platform::Ref<platform::SceneObject> ToolHintTouch;  ///< phone: the same with the buttons
    platform::Ref<platform::SceneObject> HangedPlayer;   ///< the hanging body (carries HangedPlayer)
    platform::Ref<platform::SceneObject> Player;            ///< the first-person player: its control mode and what it carries
    float SwingTime = 3.0f; ///< seconds of hard swinging after which the swing hint goes

    /// The preference keys that remember a hint was shown (int 1).
    static constexpr const char* kSwingShown = "settings.hints.swing";
    static constexpr const char* kToolShown = "settings.hints.tool";

    /// Keeps the lines' texts as written and hides the lines.
    void onCreated() override;
    /// Shows each hint at its moment, keeps its keys current, hides it.
    void onFrame() override;

    /// `text` with each "{Action}" replaced by the label of the key bound to
    /// it now (its main key, else its alternate); other text is kept.
    static std::string WithKeys(std::string_view text, const platform::ActionMap& keys);
    /// Forgets that the hints were shown: they show again at their moments.
    static void Forget(platform::PreferenceStore& store);

    static void Reflect(platform::TypeBuilder<FirstHints>& t);

private:
    enum class State { Waiting, Showing, Done };
    struct Hint {
        const char* key = nullptr;
        platform::Ref<platform::SceneObject> desktop;
        platform::Ref<platform::SceneObject> touch;
        std::string desktopText; ///< as written, with the actions in braces
        State state = State::Waiting;
        platform::Ref<platform::SceneObject> shown; ///< the line on screen while Showing
    };
    bool Desktop() const;
    bool Hanging() const;
    /// The player has his controls (a catch takes them away).
    bool PlayerControlled() const;
    bool ToolInHand() const;
    /// Shows the hint's line for the control mode in use and remembers it.
    void Show(Hint& hint);
    void Hide(Hint& hint);
    void ShowKeys(Hint& hint);

    Hint swing_;
    Hint tool_;
    float swungFor_ = 0.0f; ///< seconds of hard swinging while the swing hint shows
};

} // namespace game
