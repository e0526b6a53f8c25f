#pragma once
// The player's settings beyond the look sensitivity ("looksens") and the
// sound switch ("Sound"), which keep their own keys and owners. Each is kept
// in the preference store under a key of its own that starts with
// "settings.", so that it never meets a progress key or another setting; a
// missing or unreadable key gives the default. Read at every scene start and
// applied at once (SettingsMenu), written and flushed on every change.

#include "platform/input/ActionMap.h"

#include <optional>
#include <string_view>

namespace platform {
class Engine;
class PreferenceStore;
} // namespace platform

namespace game {

/// How hard the enemy is: easy, normal and hard scale its speeds and the
/// reach of its sight (normal keeps the scene's values); in practice it
/// walks its round but never sees anyone, so it never chases or catches.
enum class Difficulty { Easy, Normal, Hard, Practice };

std::string_view DifficultyName(Difficulty d); ///< "easy", "normal", "hard", "practice"
std::optional<Difficulty> DifficultyFromName(std::string_view name);
std::string_view DifficultyLabel(Difficulty d); ///< "Easy", "Normal"... for the screens

/// What a difficulty does to the enemy.
struct DifficultyScale {
    float speed = 1.0f; ///< times its walking, running and turning speeds
    float sight = 1.0f; ///< times the length of its sight rays
    bool blind = false; ///< practice: it sees nothing
};
DifficultyScale ScaleOf(Difficulty d);

struct GameSettings {
    // The keys; each starts with "settings.".
    static constexpr const char* kInvertLook = "settings.invertLook";         // int 0/1
    static constexpr const char* kMasterVolume = "settings.masterVolume";     // float 0..1
    static constexpr const char* kEffectsVolume = "settings.effectsVolume";   // float 0..1
    static constexpr const char* kAmbienceVolume = "settings.ambienceVolume"; // float 0..1
    static constexpr const char* kFieldOfView = "settings.fieldOfView";       // float, degrees
    static constexpr const char* kFullscreen = "settings.fullscreen";         // int 0/1
    static constexpr const char* kVsync = "settings.vsync";                   // int 0/1
    static constexpr const char* kRenderScale = "settings.renderScale";       // float 0.25..1
    static constexpr const char* kCaptions = "settings.captions";             // int 0/1
    static constexpr const char* kDifficulty = "settings.difficulty";         // string
    /// Followed by the action's name ("settings.keys.Use"): its two slots as
    /// ActionMap::SlotsText writes them ("E", "W Up").
    static constexpr std::string_view kKeysPrefix = "settings.keys.";

    static constexpr float kMinFieldOfView = 50.0f; ///< degrees, vertical
    static constexpr float kMaxFieldOfView = 100.0f;

    bool invertLook = false; ///< the mouse (and the pad's look stick) up looks down
    float masterVolume = 1.0f;
    float effectsVolume = 1.0f;
    float ambienceVolume = 1.0f;
    /// The view's vertical field of view; none keeps the scene camera's own.
    std::optional<float> fieldOfView;
    /// None keeps what the window was opened with (--fullscreen).
    std::optional<bool> fullscreen;
    bool vsync = true;
    /// The 3D view's part of the window a side; none: the renderer's own.
    std::optional<float> renderScale;
    /// The steps the settings panel goes through after its own choice.
    static constexpr float kRenderScales[] = {0.25f, 0.5f, 0.75f, 1.0f};
    /// Captions of the sound cues (the captions read the key); none leaves
    /// them to their own default: on with desktop controls, off on phones.
    std::optional<bool> captions;
    Difficulty difficulty = Difficulty::Normal;
    platform::ActionMap keys;

    /// The stored settings; defaults for what is missing or unreadable
    /// (numbers out of range are brought into it).
    static GameSettings Read(const platform::PreferenceStore& store);
    /// Writes every setting and flushes.
    void Write(platform::PreferenceStore& store) const;
    /// The store key of an action's bindings.
    static std::string KeysKey(platform::Action action);
};

} // namespace game
