// The player's settings in the preference store: what a missing, a good and a
// broken value give, and that a written set reads back as it was.

#include "flow/GameSettings.h"

#include "platform/prefs/PreferenceStore.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using game::Difficulty;
using game::GameSettings;
using platform::Action;
using platform::MemoryPreferenceStore;

namespace {

// With nothing stored, each value here is what Read falls back to. The settings that have no fixed
// default come back empty, so the code that applies them can tell "never chosen" from a chosen
// value.
TEST(GameSettings, AnEmptyStoreGivesTheDefaultsAndTheControlsTable) {
    MemoryPreferenceStore store;
    GameSettings s = GameSettings::Read(store);
    EXPECT_FALSE(s.invertLook);
    EXPECT_FLOAT_EQ(s.masterVolume, 1.0f);
    EXPECT_FALSE(s.fieldOfView) << "the cameras keep the scene's";
    // On an optional this asks whether a value is held at all, so a held false would fail here
    // just like a held true.
    EXPECT_FALSE(s.fullscreen) << "the window keeps what it was opened with";
    EXPECT_TRUE(s.vsync);
    EXPECT_FALSE(s.renderScale) << "the renderer keeps its own for the GPU";
    EXPECT_FALSE(s.captions) << "the captions keep their own default";
    EXPECT_EQ(s.difficulty, Difficulty::Normal);
    EXPECT_EQ(s.keys.SlotsText(Action::Use), "E");
}

// Each case fills its own store, reads the settings once and checks the result, so a row needs
// only the keys it is about.
TEST(GameSettings, StoredValuesAreReadAndBrokenOnesGiveTheDefaultOrTheNearestInRange) {
    struct Case {
        const char* name;
        std::function<void(MemoryPreferenceStore&)> store;
        std::function<void(const GameSettings&)> check;
        // Text that must turn up in the log during the read. Null means the case makes no claim
        // about the log, not that the log must stay empty.
        const char* logged = nullptr;
    };
    const Case cases[] = {
        {"good values", [](auto& p) {
             p.SetInt("settings.invertLook", 1);
             p.SetFloat("settings.effectsVolume", 0.4f);
             p.SetFloat("settings.fieldOfView", 75.0f);
             // A stored 0 has to arrive as a chosen "windowed" and not as a missing value.
             p.SetInt("settings.fullscreen", 0);
             p.SetFloat("settings.renderScale", 0.75f);
             p.SetString("settings.difficulty", "practice");
             p.SetString("settings.keys.Use", "F MouseRight");
         },
         [](const GameSettings& s) {
             EXPECT_TRUE(s.invertLook);
             EXPECT_FLOAT_EQ(s.effectsVolume, 0.4f);
             EXPECT_EQ(s.fieldOfView, 75.0f);
             // An empty optional never equals false, so this passes only if the stored 0 was read
             // as a choice.
             EXPECT_EQ(s.fullscreen, false);
             EXPECT_EQ(s.renderScale, 0.75f);
             EXPECT_EQ(s.difficulty, Difficulty::Practice);
             EXPECT_EQ(s.keys.SlotsText(Action::Use), "F MouseRight");
         }},
        {"out of range", [](auto& p) {
             p.SetFloat("settings.masterVolume", 3.0f);
             p.SetFloat("settings.ambienceVolume", -1.0f);
             // A finite number out of range is pulled to the nearest limit: 500 gives
             // kMaxFieldOfView, and a render scale of 0.01 gives 0.25. It is not dropped as a
             // broken one would be.
             p.SetFloat("settings.fieldOfView", 500.0f);
             p.SetFloat("settings.renderScale", 0.01f);
         },
         [](const GameSettings& s) {
             EXPECT_FLOAT_EQ(s.masterVolume, 1.0f);
             EXPECT_FLOAT_EQ(s.ambienceVolume, 0.0f);
             EXPECT_EQ(s.fieldOfView, GameSettings::kMaxFieldOfView);
             EXPECT_EQ(s.renderScale, 0.25f) << "a quarter of the window a side at the least";
         }},
        {"not numbers", [](auto& p) {
             p.SetFloat("settings.effectsVolume", std::nanf(""));
             // Infinity counts as broken, not as very large: where 500 gives the maximum, this
             // leaves the field of view unset. NaN has no nearest limit, since comparisons with it
             // are false, so it also gives the default.
             p.SetFloat("settings.fieldOfView", INFINITY);
             p.SetFloat("settings.renderScale", std::nanf(""));
             p.SetString("settings.masterVolume", "loud");
         },
         [](const GameSettings& s) {
             EXPECT_FLOAT_EQ(s.effectsVolume, 1.0f);
             EXPECT_FALSE(s.fieldOfView);
             EXPECT_FALSE(s.renderScale);
             EXPECT_FLOAT_EQ(s.masterVolume, 1.0f) << "a value of another type is a missing one";
         }},
        {"an unknown difficulty", [](auto& p) { p.SetString("settings.difficulty", "insane"); },
         [](const GameSettings& s) { EXPECT_EQ(s.difficulty, Difficulty::Normal); }},
        {"a key the game does not know", [](auto& p) { p.SetString("settings.keys.Jump", "Banana"); },
         [](const GameSettings& s) { EXPECT_EQ(s.keys.SlotsText(Action::Jump), "Space"); },
         "\"settings.keys.Jump\" names no key (\"Banana\")"},
        {"two actions on one key: the later row wins it", [](auto& p) {
             // Both actions are stored on G, but after the read G leads to Put alone.
             p.SetString("settings.keys.Use", "G");
             p.SetString("settings.keys.Put", "G");
         },
         [](const GameSettings& s) {
             EXPECT_EQ(s.keys.ActionOf(platform::InputBinding::Of(platform::Key::G)), Action::Put);
             // The losing action's first slot stays empty; it does not go back to its default key.
             EXPECT_TRUE(s.keys.binding(Action::Use, 0).empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferenceStore store;
        c.store(store);
        // The capture has to exist before Read runs, or the message about a bad key would be
        // missed.
        platform::LogCapture log;
        c.check(GameSettings::Read(store));
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

TEST(GameSettings, AWrittenSetReadsBackAndOnlyChosenOptionalsAreStored) {
    MemoryPreferenceStore store;
    GameSettings s;
    s.invertLook = true;
    s.ambienceVolume = 0.25f;
    s.vsync = false;
    s.difficulty = Difficulty::Hard;
    // Only slot 0 is rebound. The other slot keeps its default, and the row is stored whole in
    // slot order, which gives "I Up".
    s.keys.Bind(Action::Forward, 0, platform::InputBinding::Of(platform::Key::I));
    s.Write(store);
    // The whole set is written with a single flush; flushing after each key would fail here.
    EXPECT_EQ(store.flushes(), 1);
    // Unset optionals must leave no key behind. Otherwise the next read would take a value nobody
    // chose for the player's choice.
    EXPECT_FALSE(store.HasKey("settings.fieldOfView"));
    EXPECT_FALSE(store.HasKey("settings.fullscreen"));
    EXPECT_FALSE(store.HasKey("settings.captions"));
    EXPECT_FALSE(store.HasKey("settings.renderScale"));
    EXPECT_EQ(store.GetString("settings.keys.Forward"), "I Up");

    GameSettings back = GameSettings::Read(store);
    EXPECT_TRUE(back.invertLook);
    EXPECT_FLOAT_EQ(back.ambienceVolume, 0.25f);
    EXPECT_FALSE(back.vsync);
    EXPECT_EQ(back.difficulty, Difficulty::Hard);
    EXPECT_EQ(back.keys.SlotsText(Action::Forward), "I Up");
    // An action that was never rebound must also survive the round trip with its default key.
    EXPECT_EQ(back.keys.SlotsText(Action::Use), "E");
    for (const auto& [key, value] : store.values()) {
        // Searching backwards from position 0 can match only at the very start, so a key with the
        // prefix further in does not pass.
        bool ours = key.rfind("settings.", 0) == 0;
        EXPECT_TRUE(ours) << key << ": every key of the settings starts with \"settings.\"";
    }
}

} // namespace
