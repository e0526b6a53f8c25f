// The window's sound output (OpenAL Soft, recorded by its wave writer): the
// library's clock drives the voices, the listener's pause holds them, and the
// master and group volumes reach what is heard.

#include "tests/support/WaveOutput.h"

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Camera.h"
#include "platform/scene/SceneObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace platform;
using testing_support::WaveOutput;

namespace {

struct OutputWorld {
    std::unique_ptr<Engine> engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    WaveOutput wave;
    AudioSource* source = nullptr;

    OutputWorld() {
        SceneObject& ear = engine->CreateObject("Ear");
        ear.SetTag("MainCamera");
        ear.AddComponent<Camera>();
        // A steady 0.4 s tone, one unit ahead.
        std::vector<float> tone(17640);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.06f);
        }
        AudioClip& clip = engine->Require<AudioLibrary>().Add(std::make_unique<AudioClip>("Tone", 44100, 1, tone));
        SceneObject& o = engine->CreateObject("Sound");
        o.transform().SetPosition({0, 0, 1});
        source = &o.AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->spatialBlend = 1.0f;
        source->clip = &clip;
    }

    /// Seconds of real time until the source stops playing.
    double PlayToTheEnd() {
        auto start = std::chrono::steady_clock::now();
        WaveOutput::RunUntil(*engine, [&] { return !source->isPlaying(); }, 3.0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void Wait(double seconds) {
        WaveOutput::RunUntil(*engine, [] { return false; }, seconds);
    }
};

} // namespace

TEST(OpenAlOutput, TheLibrarysClockDrivesTheVoicesAndThePauseHoldsThem) {
    OutputWorld w;
    w.wave.Open(*w.engine);
    // The output cannot play faster than real time, and reports where it is.
    auto start = std::chrono::steady_clock::now();
    w.source->Play();
    w.Wait(0.1);
    EXPECT_TRUE(w.source->isPlaying());
    EXPECT_GT(w.source->time(), 0.0f) << "the position comes from the output";
    EXPECT_LT(w.source->time(), 0.4f);
    w.PlayToTheEnd();
    EXPECT_FALSE(w.source->isPlaying());
    double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(played, 0.35) << "a 0.4 s tone";
    EXPECT_LT(played, 2.0);

    // Held by the listener's pause: still "playing", standing still.
    w.source->Play();
    w.Wait(0.1);
    w.engine->Require<AudioListener>().SetPaused(true);
    w.Wait(0.05);
    float heldAt = w.source->time();
    w.Wait(0.4);
    EXPECT_TRUE(w.source->isPlaying());
    EXPECT_NEAR(w.source->time(), heldAt, 0.02f);
    w.engine->Require<AudioListener>().SetPaused(false);
    double after = w.PlayToTheEnd();
    EXPECT_GT(after, (0.4 - heldAt) * 0.9) << "it went on from where it was held";
    EXPECT_FALSE(w.source->isPlaying());
    w.wave.Close(*w.engine);
}

TEST(OpenAlOutput, MasterAndGroupVolumesScaleWhatIsHeard) {
    OutputWorld w;
    auto heard = [&] {
        w.wave.Open(*w.engine);
        w.source->Play();
        w.PlayToTheEnd();
        auto [left, right] = WaveOutput::Peaks(w.wave.Close(*w.engine));
        return left + right;
    };
    float full = heard();
    EXPECT_GT(full, 0.1f);
    auto& listener = w.engine->Require<AudioListener>();
    listener.SetMasterVolume(0.5f);
    listener.SetVolume(VolumeGroup::Ambience, 0.5f);
    EXPECT_NEAR(heard() / full, 0.5f, 0.05f) << "an effect: the master volume only";
    w.source->group = VolumeGroup::Ambience;
    EXPECT_NEAR(heard() / full, 0.25f, 0.04f) << "ambience: the master and its group";
}

TEST(OpenAlOutput, ALoopGoesRoundUntilItIsToldToStopAndSetTimeMovesIt) {
    OutputWorld w;
    w.wave.Open(*w.engine);
    w.source->loop = true;
    w.source->Play();
    w.Wait(0.7); // past the 0.4 s tone's end
    EXPECT_TRUE(w.source->isPlaying()) << "a loop does not end";
    EXPECT_LT(w.source->time(), 0.4f);
    // A fifth of a second away from where it would be by itself.
    float target = std::fmod(w.source->time() + 0.2f, 0.4f);
    w.source->SetTime(target);
    w.engine->RunFrame(0.01f);
    EXPECT_NEAR(w.source->time(), target, 0.05f) << "the output took the new place";
    // Not looping any more: it plays out the pass it is in and ends.
    w.source->loop = false;
    double rest = w.PlayToTheEnd();
    EXPECT_FALSE(w.source->isPlaying());
    EXPECT_LT(rest, 1.0);
    w.wave.Close(*w.engine);
}

TEST(OpenAlOutput, HrtfForHeadphonesIsTurnedOnAndOffAndKeepsTheSides) {
    OutputWorld w;
    auto& listener = w.engine->Require<AudioListener>();
    listener.SetHrtf(Hrtf::On);
    w.wave.Open(*w.engine);
    EXPECT_TRUE(listener.hrtfActive()) << "the library's HRTF tables (libopenal-data) are installed";
    w.source->transform().SetPosition({-2, 0, 0});
    w.source->Play();
    w.PlayToTheEnd();
    auto [left, right] = WaveOutput::Peaks(w.wave.Close(*w.engine));
    EXPECT_GT(left, right * 1.5f) << "a sound on the left is still on the left";
    w.wave.Open(*w.engine);
    listener.SetHrtf(Hrtf::Off);
    EXPECT_FALSE(listener.hrtfActive()) << "turned off while open";
    w.wave.Close(*w.engine);
}
