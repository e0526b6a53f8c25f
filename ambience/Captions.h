#pragma once
// Captions of what the player hears: a short line at the bottom of the
// screen for each sound cue (the enemy's voice, its steps when they are near
// and the side they come from, the chain, the mug breaking, the thunder, the
// tools), shown at full strength for ShowTime seconds and then faded out.
//
// It listens to every sound the audio sources start and names those its
// Cues list: a list of sound names per caption, so that the level's sounds
// stay as they are. A caption already on screen is shown again rather than
// twice, so steps do not fill every line. The lines run on real time, as
// the sounds do: a paused game still lets them fade.
//
// Shown while the preference "settings.captions" is 1 (0: hidden); without
// it, on with desktop controls and off with phone controls.

#include "platform/audio/SoundCues.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <string>
#include <vector>

namespace game {

/// One kind of sound the captions name.
struct CaptionCue {
    std::vector<std::string> Sounds; ///< the sound names it stands for
    std::string Text;                ///< what the caption says ("Heavy steps")
    float Near = 0.0f;               ///< world units from the listener within which it is told (0: anywhere)
    bool Side = false;               ///< say which side of the view it comes from

    static void Reflect(platform::TypeBuilder<CaptionCue>& t);
};

class Captions : public platform::Behaviour, public platform::SoundCueListener {
public:
    std::vector<CaptionCue> Cues;
    /// The caption lines, lowest first; each carries a Text, and may carry an
    /// Image behind it that fades with it. Inactive while they show nothing.
    std::vector<platform::Ref<platform::SceneObject>> Lines;
    /// The first-person player: its control mode gives the default.
    platform::Ref<platform::SceneObject> Player;
    float ShowTime = 2.5f; ///< seconds a caption stays at full strength
    float FadeTime = 1.0f; ///< seconds it then takes to fade out

    /// The preference key of the setting (1 shown, 0 hidden).
    static constexpr const char* kPreference = "settings.captions";

    void onCreated() override;      // starts listening; the lines' own colours
    void onFrame() override;        // ages and fades the lines
    void onDestroyed() override;    // stops listening
    void OnSoundStarted(const platform::SoundCue& cue) override;

    /// Whether captions show now: the setting, else the control mode's default.
    bool shown() const;
    /// What line `i` says, "" while it is free.
    std::string LineText(size_t i) const;

    static void Reflect(platform::TypeBuilder<Captions>& t);

private:
    struct Line {
        int cue = -1;         // index into Cues, -1 while free
        float age = 0.0f;     // seconds since it was last shown
        float textAlpha = 1.0f;
        float backAlpha = 1.0f;
    };
    /// Where the cue's sound is, seen from the view: "left", "right", "ahead", "behind".
    std::string SideOf(platform::Vec3 position) const;
    void Show(int cue, const std::string& text);
    void Paint(size_t i, float strength);

    std::vector<Line> lines_;
};

} // namespace game
