/*
 * Translates between the preference store and a GameSettings value, and holds the table that ties
 * each difficulty to its stored name, screen label and enemy scale. Read starts from the defaults
 * and replaces only what the store holds in usable form, so one bad entry does not spoil the
 * others. Write is its counterpart, and an optional left unset is not given a value there.
 */
#include "flow/GameSettings.h"

#include "platform/math/Math.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/system/Log.h"

#include <array>
#include <cmath>

namespace game {

using platform::PreferenceStore;

namespace {

struct DifficultyRow {
    Difficulty difficulty;
    // This is the text kept in the store: change it and a saved choice no longer matches, which
    // leaves Read at Normal. The label can change freely.
    std::string_view name;
    std::string_view label;
    DifficultyScale scale;
};
// Normal is the scene's enemy exactly.
constexpr std::array<DifficultyRow, 4> kDifficulties = {{
    {Difficulty::Easy, "easy", "Easy", {0.8f, 0.7f, false}},
    {Difficulty::Normal, "normal", "Normal", {1.0f, 1.0f, false}},
    {Difficulty::Hard, "hard", "Hard", {1.25f, 1.3f, false}},
    {Difficulty::Practice, "practice", "Practice", {1.0f, 1.0f, true}},
}};

const DifficultyRow& Row(Difficulty d) {
    for (const DifficultyRow& r : kDifficulties) {
        if (r.difficulty == d) {
            return r;
        }
    }
    // A value outside the table is treated as Normal, so Normal must stay second in kDifficulties.
    return kDifficulties[1];
}

bool ReadFlag(const PreferenceStore& store, const char* key, bool fallback) {
    return store.HasKey(key) ? store.GetInt(key, fallback ? 1 : 0) != 0 : fallback;
}

float ReadUnit(const PreferenceStore& store, const char* key) {
    float v = store.GetFloat(key, 1.0f);
    // Clamping cannot be relied on to mend a NaN, so non-finite values become full volume first. A
    // stored 1.7 gives 1, and -0.2 gives 0.
    return std::isfinite(v) ? platform::Clamp(v, 0.0f, 1.0f) : 1.0f;
}

} // namespace

std::string_view DifficultyName(Difficulty d) {
    return Row(d).name;
}

std::string_view DifficultyLabel(Difficulty d) {
    return Row(d).label;
}

std::optional<Difficulty> DifficultyFromName(std::string_view name) {
    for (const DifficultyRow& r : kDifficulties) {
        if (r.name == name) {
            return r.difficulty;
        }
    }
    return std::nullopt;
}

DifficultyScale ScaleOf(Difficulty d) {
    return Row(d).scale;
}

// The action's name is part of the key, so renaming an action leaves its saved binding behind
// under the old name.
std::string GameSettings::KeysKey(platform::Action action) {
    return std::string(kKeysPrefix) + std::string(platform::ActionName(action));
}

GameSettings GameSettings::Read(const PreferenceStore& store) {
    GameSettings s;
    s.invertLook = ReadFlag(store, kInvertLook, false);
    s.masterVolume = ReadUnit(store, kMasterVolume);
    s.effectsVolume = ReadUnit(store, kEffectsVolume);
    s.ambienceVolume = ReadUnit(store, kAmbienceVolume);
    if (store.HasKey(kFieldOfView)) {
        float fov = store.GetFloat(kFieldOfView, 0.0f);
        if (std::isfinite(fov)) {
            s.fieldOfView = platform::Clamp(fov, kMinFieldOfView, kMaxFieldOfView);
        }
    }
    if (store.HasKey(kFullscreen)) {
        s.fullscreen = store.GetInt(kFullscreen, 0) != 0;
    }
    s.vsync = ReadFlag(store, kVsync, true);
    if (store.HasKey(kRenderScale)) {
        float scale = store.GetFloat(kRenderScale, 0.0f);
        if (std::isfinite(scale)) {
            // The first step doubles as the lower limit, so kRenderScales must begin with its
            // smallest value: a stored 0.1 becomes 0.25.
            s.renderScale = platform::Clamp(scale, kRenderScales[0], 1.0f);
        }
    }
    if (store.HasKey(kCaptions)) {
        s.captions = store.GetInt(kCaptions, 0) == 1;
    }
    if (std::optional<Difficulty> d = DifficultyFromName(store.GetString(kDifficulty, "normal"))) {
        s.difficulty = *d;
    }
    for (int i = 0; i < platform::ActionMap::kActions; ++i) {
        // The cast relies on the actions being numbered from 0 without gaps, here and in Write.
        auto action = static_cast<platform::Action>(i);
        std::string key = KeysKey(action);
        if (!store.HasKey(key)) {
            continue;
        }
        std::string text = store.GetString(key, "");
        if (auto slots = platform::ActionMap::SlotsFromText(text)) {
            s.keys.SetSlots(action, *slots);
        } else {
            platform::Log::Warning("settings: \"" + key + "\" names no key (\"" + text +
                                   "\"); the default keys stay");
        }
    }
    return s;
}

void GameSettings::Write(PreferenceStore& store) const {
    store.SetInt(kInvertLook, invertLook ? 1 : 0);
    store.SetFloat(kMasterVolume, masterVolume);
    store.SetFloat(kEffectsVolume, effectsVolume);
    store.SetFloat(kAmbienceVolume, ambienceVolume);
    if (fieldOfView) {
        store.SetFloat(kFieldOfView, *fieldOfView);
    } else {
        // Removing the key is what lets the next Read give none again; an old number left behind
        // would come back as the player's choice.
        store.DeleteKey(kFieldOfView);
    }
    if (fullscreen) {
        store.SetInt(kFullscreen, *fullscreen ? 1 : 0);
    }
    store.SetInt(kVsync, vsync ? 1 : 0);
    if (renderScale) {
        store.SetFloat(kRenderScale, *renderScale);
    } else {
        store.DeleteKey(kRenderScale);
    }
    if (captions) {
        store.SetInt(kCaptions, *captions ? 1 : 0);
    }
    store.SetString(kDifficulty, std::string(DifficultyName(difficulty)));
    for (int i = 0; i < platform::ActionMap::kActions; ++i) {
        auto action = static_cast<platform::Action>(i);
        // Default bindings are written too, so after one Write the stored keys take precedence
        // over any later change to the defaults.
        store.SetString(KeysKey(action), keys.SlotsText(action));
    }
    store.Flush();
}

} // namespace game
