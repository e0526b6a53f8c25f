// The storm through the engine: the countdown to a thunder, the flash
// sequence of the lightning lights with the shadow overlay, and thunders
// that never overlap.

#include "tests/support/EngineFixture.h"

#include "ambience/SoundRandomiser.h"
#include "ambience/Thunder.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/MeshRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;

namespace {

using testing_support::kStep;

// Builds a small storm scene in a fresh engine and steps it frame by frame, so the tests can read
// the thunder's state after each step. The constructor makes the sound, the lights and the overlay
// first, then wires them into the thunder and activates it. The engine owns the objects; the other
// members only point into it and are good for as long as it lives.
struct Storm {
    std::unique_ptr<Engine> engine;
    game::Thunder* thunder = nullptr;
    SceneObject* sound = nullptr;
    std::vector<SceneObject*> lights;
    MeshRenderer* shadow = nullptr;

    explicit Storm(std::uint32_t seed) : engine(testing_support::MakeEngine(UNHOOKED_CONTENT_DIR, seed)) {
        Engine& e = *engine;
        auto& clips = e.Require<AudioLibrary>();
        sound = &e.CreateObject("ThunderSound");
        // UntilThunder takes an active sound object as the sign of a thunder, so it has to start
        // inactive.
        sound->SetActive(false);
        auto& source = sound->AddComponent<AudioSource>();
        source.clip = &clips.Get("Thunder1");
        for (const char* name : {"Lightning1", "Lightning2"}) {
            SceneObject& l = e.CreateObject(name);
            l.SetActive(false);
            l.AddComponent<Light>().intensity = 0.0f;
            lights.push_back(&l);
        }
        // Left active, unlike the sound and the lights: the tests judge the overlay by its colour,
        // clear at rest and alpha 0.6 at a flash.
        SceneObject& overlay = e.CreateObject("ShadowFromLightning");
        shadow = &overlay.AddComponent<MeshRenderer>();
        SceneObject& storm = e.CreateObject("Thunder");
        storm.SetActive(false); // set up like a scene file: fields first, then its hooks
        auto& randomiser = storm.AddComponent<game::SoundRandomiser>();
        randomiser._as = &source;
        randomiser.audioArray = {&clips.Get("Thunder1"), &clips.Get("Thunder2"), &clips.Get("Thunder3")};
        thunder = &storm.AddComponent<game::Thunder>();
        thunder->ThunderSound = sound;
        thunder->Lightning = platform::RefsTo(lights);
        thunder->ShadowFromLightning = &overlay;
        storm.SetActive(true);
    }
    void Frames(int n) { testing_support::RunFrames(*engine, n, kStep); }
    double now() const { return engine->time().time; }
    float intensity(std::size_t i) const { return lights[i]->GetComponent<Light>()->intensity; }
    /// Runs until the thunder sound comes on; false if it does not within `limit` s.
    bool UntilThunder(float limit) {
        // Each pass runs a frame before it looks, so a caller gets at least one new frame even if
        // the sound is already on.
        for (int i = 0; i < static_cast<int>(limit / kStep); ++i) {
            Frames(1);
            if (sound->activeSelf()) {
                return true;
            }
        }
        return false;
    }
};

TEST(Thunder, TheFirstThunderComesWhenTheDrawnCountdownRunsOut) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Storm s(seed);
        s.Frames(1);
        float timer = s.thunder->Timer;
        EXPECT_GE(timer, 3.0f) << seed;
        EXPECT_LE(timer, 20.0f) << seed;
        EXPECT_EQ(s.shadow->color, Color(0, 0, 0, 0)) << seed << ": a clear overlay";
        // Taken after the same frame as the Timer reading, so both measure the countdown from one
        // moment.
        double start = s.now();
        // 25 s is beyond the longest draw of 20 s, so running out of time means the thunder did
        // not come.
        ASSERT_TRUE(s.UntilThunder(25.0f)) << seed;
        EXPECT_NEAR(s.now() - start, timer, kStep + 1e-3) << seed;
        EXPECT_TRUE(s.thunder->ThunderSounding);
        EXPECT_FALSE(s.thunder->timeGo());
        for (SceneObject* l : s.lights) {
            EXPECT_TRUE(l->activeSelf()) << seed;
        }
    }
}

TEST(Thunder, EachSequenceReflashesOnceLessThanItsFlashCountAndThenGoesDark) {
    std::vector<int> flashCounts;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        Storm s(seed);
        ASSERT_TRUE(s.UntilThunder(25.0f));
        // The sequence re-flashes on its first frame: the fade interval starts at 0.
        int flashes = s.thunder->lightningCount() + 1;
        ASSERT_GE(flashes, 2);
        ASSERT_LE(flashes, 4);
        flashCounts.push_back(flashes);
        // Starts at 1 for the flash already made on the sequence's first frame. With 3 flashes the
        // count reads 2 here; the next flash brings it to 1 and reflashes to 2, and the last
        // brings it to 0, which ends the loop uncounted: 2 = 3 - 1.
        int reflashes = 1;
        EXPECT_FLOAT_EQ(s.thunder->alpha(), 0.6f);
        EXPECT_FLOAT_EQ(s.intensity(0), s.thunder->MaxLight);
        while (s.thunder->lightningCount() >= 1) {
            float lightBefore = s.intensity(1);
            float alphaBefore = s.thunder->alpha();
            s.Frames(1);
            // An alpha of exactly 0.6 marks a flash in this very frame, since any fading frame
            // would have taken 1.5 * kStep off it.
            if (s.thunder->lightningCount() >= 1 && s.thunder->alpha() == 0.6f) {
                ++reflashes;
                EXPECT_FLOAT_EQ(s.intensity(1), s.thunder->MaxLight);
                EXPECT_EQ(s.shadow->color, Color(0, 0, 0, 0.6f));
            } else if (s.thunder->lightningCount() >= 1) {
                // Between flashes: the lights dim by 3 and the overlay fades by 1.5 per second.
                EXPECT_NEAR(lightBefore - s.intensity(1), 3.0f * kStep, 1e-4f);
                // From 0.6 the overlay is clear after 0.6 / 1.5 = 0.4 s, so the fade is checked
                // only while some of it was left before the frame.
                if (alphaBefore > 0.0f) {
                    EXPECT_NEAR(alphaBefore - s.thunder->alpha(), 1.5f * kStep, 1e-4f);
                }
            }
        }
        EXPECT_EQ(reflashes, flashes - 1) << seed;
        for (SceneObject* l : s.lights) {
            EXPECT_FALSE(l->activeSelf()) << seed << ": dark after the last flash";
        }
    }
    // Over a dozen storms, both ends of 2..4 turn up.
    EXPECT_NE(std::find(flashCounts.begin(), flashCounts.end(), 2), flashCounts.end());
    EXPECT_NE(std::find(flashCounts.begin(), flashCounts.end(), 4), flashCounts.end());
}

TEST(Thunder, NoThunderStartsWhileTheLastOneStillSounds) {
    Storm s(3);
    s.thunder->minTime = 0.1f;
    s.thunder->maxTime = 0.1f;
    s.Frames(1);
    // Overwrites whatever was drawn at the start; later countdowns come from the range narrowed to
    // 0.1 above.
    s.thunder->Timer = 0.1f;
    for (int thunders = 0; thunders < 3; ++thunders) {
        ASSERT_TRUE(s.UntilThunder(25.0f));
        double on = s.now();
        // Read anew for each thunder, because the source may hold a different clip of the three
        // each time.
        float length = s.sound->GetComponent<AudioSource>()->clip->length();
        while (s.sound->activeSelf()) {
            EXPECT_FALSE(s.thunder->timeGo());
            s.Frames(1);
        }
        EXPECT_NEAR(s.now() - on, length, kStep + 1e-4) << "the sound is on for exactly its clip";
        EXPECT_FALSE(s.thunder->ThunderSounding);
        EXPECT_TRUE(s.thunder->timeGo());
        // The full 0.1 on the frame the sound goes off shows that the next countdown starts only
        // now, and did not run during the clip.
        EXPECT_FLOAT_EQ(s.thunder->Timer, 0.1f);
    }
}

} // namespace
