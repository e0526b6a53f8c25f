// The small sound behaviours through the engine: sound objects that switch
// themselves off after exactly their clip, random clips, impact sounds that
// need speed, the ambient source that follows the player, the stored sound
// setting and hints that hide themselves.

#include "tests/support/EngineFixture.h"

#include "ambience/HintOff.h"
#include "ambience/SoundBackground.h"
#include "ambience/SoundDrop.h"
#include "ambience/SoundEnder.h"
#include "ambience/SoundOff.h"
#include "ambience/SoundRandomiser.h"
#include "ambience/SoundSetting.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

using testing_support::kStep;

// Each World has an engine of its own, so clips playing, stored values and game time do not carry
// over from one case to the next.
struct World {
    std::unique_ptr<Engine> engine = testing_support::MakeEngine();
    Engine& e() { return *engine; }
    AudioClip* Clip(const char* name) { return &e().Require<AudioLibrary>().Get(name); }
    void Frames(int n) { testing_support::RunFrames(*engine, n, kStep); }
    double now() const { return engine->time().time; }
    /// A sound object: an audio source that plays its clip when switched on.
    SceneObject& SoundObject(const char* name, AudioClip* clip, bool active) {
        SceneObject& o = e().CreateObject(name);
        o.SetActive(false); // the clip is in place before the source first wakes
        o.AddComponent<AudioSource>().clip = clip;
        o.SetActive(active);
        return o;
    }
    /// Runs frames while `o` is active; the game time at which it went off.
    std::optional<double> OffAt(SceneObject& o, float limit) {
        // The object must be active when this is called: one that is already off would count as
        // having gone off in the first frame. The time returned is that of the frame in which the
        // change was seen, so it can be up to one step late.
        for (int i = 0; i < static_cast<int>(limit / kStep); ++i) {
            Frames(1);
            if (!o.activeSelf()) {
                return now();
            }
        }
        // Still active at the limit. Callers use this empty result both as a failure and, for a
        // sound without a clip, as the expected outcome.
        return std::nullopt;
    }
};

TEST(SoundEnder, SwitchesItsSoundOffAfterExactlyTheClipThatPlayed) {
    struct Case {
        const char* what;
        bool withClip;
        bool randomiser;
    };
    const Case cases[] = {
        {"plain clip", true, false}, {"random clip", true, true}, {"no clip", false, false}};
    for (const Case& c : cases) {
        World w;
        // Starts switched off, so that SoundOn is what wakes the source and starts its clip.
        SceneObject& sound = w.SoundObject("Sound", c.withClip ? w.Clip("Click") : nullptr, false);
        game::SoundRandomiser* randomiser = nullptr;
        if (c.randomiser) {
            // Leaves the start to the randomiser. If the source also played on waking, the check
            // for a single voice could not tell the two starts apart.
            sound.GetComponent<AudioSource>()->playOnAwake = false;
            randomiser = &sound.AddComponent<game::SoundRandomiser>();
            randomiser->_as = sound.GetComponent<AudioSource>();
            randomiser->audioArray = {w.Clip("Thunder1"), w.Clip("Thunder2"), w.Clip("Thunder3")};
        }
        auto& ender = w.e().CreateObject("Ender").AddComponent<game::SoundEnder>();
        ender.Sound = &sound;
        w.Frames(1);
        double start = w.now();
        ender.SoundOn();
        EXPECT_TRUE(sound.activeSelf()) << c.what;
        // Read after SoundOn, because the randomiser picks its clip when the object is switched
        // on. The expected length must be that of the clip chosen, not of the one set before.
        AudioClip* played = sound.GetComponent<AudioSource>()->clip;
        if (!c.withClip) {
            EXPECT_FALSE(w.OffAt(sound, 5.0f).has_value())
                << c.what << ": nothing ends a sound without a clip";
            continue;
        }
        if (c.randomiser) {
            const auto& list = randomiser->audioArray;
            EXPECT_NE(std::find(list.begin(), list.end(), played), list.end()) << c.what;
            EXPECT_EQ(w.e().Require<Mixer>().voiceCount(), 1) << c.what << ": one clip, not one per start";
        }
        std::optional<double> off = w.OffAt(sound, 30.0f);
        ASSERT_TRUE(off.has_value()) << c.what;
        // One step for the frame in which the end is noticed, plus a little for rounding.
        EXPECT_NEAR(*off - start, played->length(), kStep + 1e-4) << c.what;
    }
}

TEST(SoundEnder, ASelfSoundEndsItselfAndTheSecondSlotHasItsOwnEnd) {
    World w;
    SceneObject& self = w.SoundObject("Self", w.Clip("Pickup"), false);
    // The ender sits on the very object it switches off, so its countdown has to begin afresh each
    // time the object is enabled.
    self.AddComponent<game::SoundEnder>().SelfSound = true;
    w.Frames(1);
    for (int showing = 0; showing < 2; ++showing) { // each enabling gets its own full clip
        double start = w.now();
        self.SetActive(true);
        std::optional<double> off = w.OffAt(self, 10.0f);
        ASSERT_TRUE(off.has_value());
        EXPECT_NEAR(*off - start, w.Clip("Pickup")->length(), kStep + 1e-4);
    }

    SceneObject& first = w.SoundObject("First", w.Clip("Thunder1"), false);
    SceneObject& second = w.SoundObject("Second", w.Clip("Click"), false);
    auto& ender = w.e().CreateObject("Ender").AddComponent<game::SoundEnder>();
    ender.Sound = &first;
    ender.Sound1 = &second;
    // Both sounds start with no frame between them, so one start time serves for both. A countdown
    // shared by the two slots would end the second sound with the wrong clip's length.
    ender.SoundOn();
    ender.Sound1On();
    double start = w.now();
    std::optional<double> secondOff = w.OffAt(second, 10.0f);
    ASSERT_TRUE(secondOff.has_value());
    EXPECT_NEAR(*secondOff - start, w.Clip("Click")->length(), kStep + 1e-4);
    // Shows that the end of the second slot left the first one alone. This relies on Thunder1
    // being longer than Click.
    EXPECT_TRUE(first.activeSelf()) << "the longer clip still sounds";
}

TEST(SoundRandomiser, EveryClipOfTheListComesUpAndOnlyAnEnabledRandomiserPlays) {
    for (bool enabled : {true, false}) {
        World w;
        SceneObject& o = w.SoundObject("Tool", nullptr, false);
        auto* source = o.GetComponent<AudioSource>();
        auto& r = o.AddComponent<game::SoundRandomiser>();
        // Set while the object is still off, so that a disabled randomiser has no chance to play
        // when the object wakes.
        r.SetEnabled(enabled);
        r._as = source;
        r.audioArray = {w.Clip("Spoon1"), w.Clip("Spoon2"), w.Clip("Dig")};
        o.SetActive(true);
        std::vector<int> seen(r.audioArray.size(), 0);
        auto& mixer = w.e().Require<Mixer>();
        // With even odds among three clips, the chance that a given one is missing after 60 draws
        // is (2/3)^60, less than one in ten billion.
        for (int i = 0; i < 60; ++i) {
            w.Frames(1);
            // Frees the source before the voices are counted, so that the voice added by Play is a
            // new one and not the last round's still sounding.
            source->Stop();
            int before = mixer.voiceCount();
            r.Play();
            // A disabled randomiser still sets a clip on the source, as the lookup below requires,
            // but adds no voice.
            EXPECT_EQ(mixer.voiceCount(), before + (enabled ? 1 : 0)) << "enabled " << enabled;
            auto it = std::find(r.audioArray.begin(), r.audioArray.end(), source->clip);
            // Stops the test before the index below is computed; for a clip outside the list it
            // would lie past the end of seen.
            ASSERT_NE(it, r.audioArray.end());
            ++seen[static_cast<std::size_t>(it - r.audioArray.begin())];
            r.Play(); // a second start in the same frame adds nothing
            EXPECT_EQ(mixer.voiceCount(), before + (enabled ? 1 : 0));
        }
        for (std::size_t k = 0; k < seen.size(); ++k) {
            EXPECT_GT(seen[k], 0) << "clip " << k << " never chosen";
        }
    }
}

TEST(SoundOff, SwitchesItsObjectOffWhenItsSourceStops) {
    World w;
    SceneObject& o = w.SoundObject("Sound", w.Clip("Click"), true);
    o.AddComponent<game::SoundOff>();
    double start = w.now();
    std::optional<double> off = w.OffAt(o, 5.0f);
    ASSERT_TRUE(off.has_value());
    // One step more than for SoundEnder: the source has to stop first and the object is switched
    // off when that is noticed, which can fall in the next frame.
    EXPECT_NEAR(*off - start, w.Clip("Click")->length(), 2 * kStep + 1e-4);
}

TEST(SoundDrop, SoundsOnlyWhenItHitsAnImpactSurfaceAtSpeed) {
    struct Case {
        float speed;
        bool sounds;
    };
    for (Case c : {Case{0.3f, false}, Case{0.6f, true}, Case{3.0f, true}}) {
        World w;
        SceneObject& surface = w.e().CreateObject("Floor");
        surface.SetTag("ImpactSurface");
        // Two units ahead along z, in the direction in which the thing is sent off below.
        surface.transform().SetPosition(Vec3(0, 0, 2));
        surface.AddComponent<BoxCollider>().SetTrigger(true);

        SceneObject& sound = w.SoundObject("Impact", w.Clip("Impact"), false);
        SceneObject& thing = w.e().CreateObject("Mug");
        thing.SetTag("Throwing");
        thing.AddComponent<SphereCollider>().SetRadius(0.1f);
        auto& body = thing.AddComponent<Rigidbody>();
        // Without gravity and drag the speed stays as set. Even the slow case covers the 2 units
        // in under 2 / 0.3 = 6.7 s, well within the 10 s below, so its silence is not due to never
        // reaching the floor.
        body.SetUseGravity(false);
        body.SetDrag(0.0f);
        auto& drop = thing.AddComponent<game::SoundDrop>();
        drop.Sound = &sound;
        // The drop takes note of its object's own tag in this frame, before the speed can change
        // it; that is the tag it puts back later.
        w.Frames(1);
        EXPECT_EQ(drop.Tag, "Throwing");
        body.SetVelocity(Vec3(0, 0, c.speed));
        w.Frames(2);
        // The tag follows the speed: from 0.5 on the thing counts as an impact sound, so 0.6 and
        // 3.0 change it and 0.3 does not.
        EXPECT_EQ(thing.tag(), c.speed >= 0.5f ? "ImpactSound" : "Throwing") << c.speed;
        bool sounded = false;
        for (int i = 0; i < 500 && !sounded; ++i) { // 10 s: time to reach the floor
            w.Frames(1);
            sounded = sound.activeSelf();
        }
        EXPECT_EQ(sounded, c.sounds) << c.speed;
        // Stopping the body by hand brings the speed below the threshold, since nothing else here
        // would slow it down.
        body.SetVelocity(Vec3(0.0f));
        w.Frames(2);
        EXPECT_EQ(thing.tag(), "Throwing") << "its own tag back once it rests";
        if (sounded) {
            EXPECT_TRUE(w.OffAt(sound, 5.0f).has_value());
        }
    }
}

TEST(SoundBackground, FollowsThePlayersZWithinItsRangeAndKeepsItsXAndY) {
    World w;
    SceneObject& player = w.e().CreateObject("FPSController");
    SceneObject& src = w.e().CreateObject("Corridor");
    src.transform().SetPosition(Vec3(4, 2, 7));
    auto& bg = src.AddComponent<game::SoundBackground>();
    bg.minZ = -3;
    bg.maxZ = 10;
    bg.Player = &player;
    // Below the range, on both of its ends, inside it and above it: -20 is held at -3 and 42 at
    // 10, while 0.5 passes unchanged.
    const std::pair<float, float> cases[] = {{-20, -3}, {-3, -3}, {0.5f, 0.5f}, {10, 10}, {42, 10}};
    for (auto [playerZ, expected] : cases) {
        // The player's x and y differ from the source's 4 and 2, so copying the whole position
        // instead of z alone would show.
        player.transform().SetPosition(Vec3(-8, 1, playerZ));
        w.Frames(1);
        Vec3 p = src.transform().position();
        EXPECT_FLOAT_EQ(p.z, expected) << playerZ;
        EXPECT_FLOAT_EQ(p.x, 4);
        EXPECT_FLOAT_EQ(p.y, 2);
    }
}

TEST(SoundBackground, AHallSoundStaysAndStartsAtARandomPoint) {
    World w;
    SceneObject& player = w.e().CreateObject("FPSController");
    SceneObject& hall = w.SoundObject("Hall", w.Clip("HallAmbience"), true);
    hall.transform().SetPosition(Vec3(1, 2, 3));
    auto* source = hall.GetComponent<AudioSource>();
    source->loop = true;
    auto& bg = hall.AddComponent<game::SoundBackground>();
    bg.HallSnd = true;
    bg.Player = &player;
    bg.minZ = 0;
    bg.maxZ = 100;
    // A source that followed would move to z = 50, which lies inside the range from 0 to 100.
    // Staying at 3 is therefore due to HallSnd and not to the limits.
    player.transform().SetPosition(Vec3(0, 0, 50));
    w.Frames(1);
    float length = w.Clip("HallAmbience")->length();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GE(source->time(), 0.0f);
    // The start is drawn from the first 30 s, or from the whole clip if that is shorter. One step
    // is added because the source has already played for the frame just run.
    EXPECT_LE(source->time(), std::min(30.0f, length) + kStep);
    w.Frames(10);
    EXPECT_FLOAT_EQ(hall.transform().position().z, 3) << "a hall sound does not follow";
}

TEST(SoundBackground, HallSoundsThatPlayOnAwakeEachKeepTheirOwnRandomStart) {
    // The hall's sources already sound when the random start is drawn; the
    // start must move them, not be lost to a restart from 0.
    World w;
    std::vector<AudioSource*> sources;
    for (const char* name : {"HallA", "HallB", "HallC"}) {
        SceneObject& hall = w.SoundObject(name, w.Clip("HallAmbience"), true);
        auto* source = hall.GetComponent<AudioSource>();
        source->loop = true;
        // Makes sure the case is the intended one: the source is already sounding before the
        // behaviour is added.
        ASSERT_TRUE(source->isPlaying()) << name << " plays on awake";
        hall.AddComponent<game::SoundBackground>().HallSnd = true;
        sources.push_back(source);
    }
    w.Frames(1);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_TRUE(sources[i]->isPlaying());
        // A source restarted from 0 would be only about one step, 0.02 s, into its clip after this
        // frame, so two steps tell it from a random start.
        EXPECT_GT(sources[i]->time(), 2 * kStep) << "hall sound " << i << " started from the beginning";
        for (std::size_t j = 0; j < i; ++j) {
            // Compares each pair once. Sources that shared one random start would have a
            // difference of about 0.
            EXPECT_GT(std::abs(sources[i]->time() - sources[j]->time()), 0.01f) << i << " and " << j << " in step";
        }
    }
}

TEST(SoundSetting, StoredValueDecidesAtStartAndTheButtonStoresTheSwitch) {
    struct Case {
        std::optional<int> stored;
        bool onAtStart;
    };
    // No stored value counts as on, and of the stored ones only 1 does; 7 and -1 are treated like
    // 0.
    const Case cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {7, false}, {-1, false}};
    for (const Case& c : cases) {
        World w;
        if (c.stored) {
            // Stored before the first frame, in which the setting reads it.
            w.e().prefs().SetInt("Sound", *c.stored);
        }
        SceneObject& on = w.e().CreateObject("SoundOnIcon");
        SceneObject& off = w.e().CreateObject("SoundOffIcon");
        auto& setting = w.e().CreateObject("Settings").AddComponent<game::SoundSetting>();
        setting.picSoundOn = &on;
        setting.picSoundOff = &off;
        w.Frames(1);
        auto& mixer = w.e().Require<Mixer>();
        std::string what = c.stored ? std::to_string(*c.stored) : "none";
        bool expected = c.onAtStart;
        // Each round checks the state and then presses. For a stored 7 the sound is off, the first
        // press stores 1, the second round finds it on and stores 0, and the third finds it off
        // again.
        for (int press = 0; press < 3; ++press) {
            EXPECT_EQ(on.activeSelf(), expected) << what << " press " << press;
            EXPECT_EQ(off.activeSelf(), !expected) << what << " press " << press;
            EXPECT_FLOAT_EQ(mixer.masterVolume(), expected ? 1.0f : 0.0f) << what << " press " << press;
            setting.SoundOnOff();
            expected = !expected;
            // The default of -5 is neither of the two values, so a press that stored nothing under
            // a missing key would fail here.
            EXPECT_EQ(w.e().prefs().GetInt("Sound", -5), expected ? 1 : 0) << what << " press " << press;
        }
    }
}

TEST(HintOff, EachShowingLastsAFullTimeToOff) {
    World w;
    SceneObject& hint = w.e().CreateObject("HintE");
    hint.SetActive(false);
    hint.AddComponent<game::HintOff>(); // 4 s
    w.Frames(1);
    hint.SetActive(true);
    // Uses up half of the 4 s. If that countdown ran on while the hint was hidden, the second
    // showing would end after about 1.9 s instead of 4 s.
    w.Frames(100); // 2 s, then something else hides it
    ASSERT_TRUE(hint.activeSelf());
    hint.SetActive(false);
    w.Frames(5);
    double shown = w.now();
    // The second showing must last the full time counted from here, whatever was left of the
    // first.
    hint.SetActive(true);
    std::optional<double> off = w.OffAt(hint, 10.0f);
    ASSERT_TRUE(off.has_value());
    EXPECT_NEAR(*off - shown, 4.0, kStep + 1e-4);
}

} // namespace
