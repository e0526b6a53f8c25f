// Audio sources through the engine: playing for exactly a clip's length,
// overlapping one-shots, play when activated, the enabled flag, the
// listener's master volume and pause, and clips set by name in scene files.

#include "tests/support/EngineFixture.h"

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundSet.h"
#include "platform/graphics/Camera.h"
#include "platform/scene/ContentLibrary.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace platform;
using testing_support::RunFrames;

namespace {

// These tests drive audio sources through a whole engine and check what plays, where it stands and
// what reaches the output. Clips of one constant level are added to the engine's audio library,
// sources on new scene objects play them, and running frames moves the mixer's voices on. Results
// are read from the source (isPlaying, time), from the mixer's voice count, or from samples
// recorded by the silent back end. Time is therefore counted in frames, with no waiting on a real
// clock. One test swaps in a back end of its own, and two others load sounds from content files.
class AudioSourceTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each one starts with its own engine
    // and no voices, sources or volume settings carry over.
    void SetUp() override {
        engine = testing_support::MakeEngine(testing_support::CoreFixtures());
        mixer = &engine->Require<Mixer>();
        library = &engine->Require<AudioLibrary>();
    }

    /// A mono clip of `seconds` holding one level throughout.
    AudioClip* Clip(const std::string& name, float seconds, float level = 0.5f, int rate = 44100) {
        // Rounds to the nearest sample, since a float product just under a whole number would
        // otherwise lose one: 2.5 s at 44100 gives 110250 samples. The constant level means a
        // recorded peak equals the level times the gains, whichever part of the clip is recorded.
        auto n = static_cast<std::size_t>(std::llround(seconds * rate));
        return &library->Add(std::make_unique<AudioClip>(name, rate, 1, std::vector<float>(n, level)));
    }

    // The object is switched on or off before the component is added. With active false, the
    // source gets its clip and playOnAwake while the object is off, so a later SetActive(true) is
    // what puts them to use.
    AudioSource& Source(AudioClip* clip, bool playOnAwake = false, bool active = true) {
        SceneObject& o = engine->CreateObject("Sound");
        o.SetActive(active);
        auto& s = o.AddComponent<AudioSource>();
        s.playOnAwake = playOnAwake;
        s.clip = clip;
        return s;
    }

    /// The loudest output sample of the next `frames` engine frames.
    float HeardPeak(int frames) {
        // Needs the mixer to have a silent back end, as the pointer is used directly. Clearing
        // first keeps earlier frames out of the peak. Measuring also moves the sources on: at 0.02
        // s a frame, HeardPeak(3) uses up 0.06 s of a clip.
        SilentAudioBackend* out = mixer->silentBackend();
        out->ClearRecording();
        out->SetRecording(true);
        RunFrames(*engine, frames);
        out->SetRecording(false);
        float peak = 0.0f;
        for (float v : out->recorded()) {
            peak = std::max(peak, std::abs(v));
        }
        return peak;
    }

    /// The loudest left and right samples of the next `frames` engine frames.
    std::pair<float, float> HeardPeaks(int frames) {
        // Records as HeardPeak does but keeps the channels apart, which the tests of direction
        // need; HeardPeak takes one peak over both.
        SilentAudioBackend* out = mixer->silentBackend();
        out->ClearRecording();
        out->SetRecording(true);
        RunFrames(*engine, frames);
        out->SetRecording(false);
        return out->ChannelPeaks();
    }

    std::unique_ptr<Engine> engine;
    // Both pointers refer to services the engine owns, so they are of use only while engine lives.
    Mixer* mixer = nullptr;
    AudioLibrary* library = nullptr;
};

} // namespace

TEST_F(AudioSourceTest, AClipOfTwoAndAHalfSecondsPlaysForTwoAndAHalfSecondsOfFrames) {
    // The three steps need 125, 25 and 150 frames. They cover a step that adds up to slightly less
    // than 2.5 and steps that add up to slightly more.
    for (float dt : {0.02f, 0.1f, 1.0f / 60.0f}) {
        AudioSource& s = Source(Clip("Long", 2.5f));
        s.Play();
        EXPECT_TRUE(s.isPlaying());
        double elapsed = 0.0;
        int frames = 0;
        // The slack absorbs rounding in the float step. 125 steps of 0.02f add up to about
        // 2.49999994, and without the slack the loop would expect the clip to be playing for a
        // 126th frame.
        while (elapsed < 2.5 - 1e-6) {
            ASSERT_TRUE(s.isPlaying()) << "dt " << dt << ", after " << elapsed << " s";
            EXPECT_NEAR(s.time(), elapsed, 1e-4);
            engine->RunFrame(dt);
            elapsed += dt;
            ++frames;
        }
        EXPECT_FALSE(s.isPlaying()) << "dt " << dt << ", after " << elapsed << " s";
        EXPECT_EQ(frames, static_cast<int>(std::lround(2.5 / dt)));
        // A clip that has run out reports position 0, not its length.
        EXPECT_EQ(s.time(), 0.0f);
        // The object is removed and a frame run before the next step size is tried, so each pass
        // measures a source of its own.
        engine->Destroy(s.object());
        engine->RunFrame(dt);
    }
}

TEST_F(AudioSourceTest, ASoundStartedInAFrameCountsFromThatFrame) {
    // Two frames of 0.5 s: a 1 s clip started after the first is still
    // playing after the second and ends with the third.
    AudioSource& s = Source(Clip("One", 1.0f));
    engine->RunFrame(0.5f);
    s.Play();
    engine->RunFrame(0.5f);
    EXPECT_TRUE(s.isPlaying());
    // The position is 0.5 and not 1.0, because the frame run before Play adds nothing.
    EXPECT_FLOAT_EQ(s.time(), 0.5f);
    engine->RunFrame(0.5f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapWhilePlayStartsOver) {
    AudioSource& s = Source(Clip("Step", 1.0f));
    AudioClip* other = Clip("Other", 1.0f);
    s.PlayOneShot(s.clip);
    RunFrames(*engine, 25); // 0.5 s
    s.PlayOneShot(other);
    // One-shots get a voice each, so a second one adds to the count where a second Play would not.
    EXPECT_EQ(mixer->voiceCount(), 2);
    RunFrames(*engine, 25); // the first one-shot is over
    EXPECT_EQ(mixer->voiceCount(), 1);
    // Play has not been called on this source yet: a one-shot alone is enough to make isPlaying
    // true.
    EXPECT_TRUE(s.isPlaying());
    RunFrames(*engine, 25);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(mixer->voiceCount(), 0);

    // Play twice: the second restarts the one main voice.
    s.Play();
    RunFrames(*engine, 25);
    // The main voice stands at 0.5 s here, so the position of 0 checked below can only come from
    // starting over.
    s.Play();
    EXPECT_EQ(mixer->voiceCount(), 1);
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    // A one-shot over a playing clip does not cut it off.
    s.PlayOneShot(other);
    EXPECT_EQ(mixer->voiceCount(), 2);
    RunFrames(*engine, 10);
    EXPECT_NEAR(s.time(), 0.2f, 1e-5f);
}

TEST_F(AudioSourceTest, OneShotsAreHeardTogether) {
    AudioSource& s = Source(Clip("Quiet", 1.0f, 0.2f));
    s.PlayOneShot(s.clip);
    s.PlayOneShot(s.clip, 0.5f);
    // The voices add up: 0.2 at full volume plus 0.2 times the one-shot's own 0.5 gives 0.3.
    EXPECT_NEAR(HeardPeak(5), 0.3f, 1e-5f);
}

TEST_F(AudioSourceTest, PlayWhenActivatedStartsEachTimeTheObjectIsSwitchedOn) {
    AudioSource& s = Source(Clip("Slot", 2.0f), /*playOnAwake=*/true, /*active=*/false);
    RunFrames(*engine, 5);
    EXPECT_FALSE(s.isPlaying());
    s.object().SetActive(true);
    // Checked before any frame is run: the activation itself starts the clip.
    EXPECT_TRUE(s.isPlaying());
    RunFrames(*engine, 50);
    // 50 frames of 0.02 s are 1.0 s, half of the clip, so the source is still sounding when it is
    // switched off.
    EXPECT_NEAR(s.time(), 1.0f, 1e-5f);
    // Switched off: silent. Switched on again: from the start.
    s.object().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(mixer->voiceCount(), 0);
    s.object().SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    // Switching on an object that is on already does not restart it.
    RunFrames(*engine, 10);
    s.object().SetActive(true);
    // Ten frames are 0.2 s; a restart would have put the position back to 0.
    EXPECT_NEAR(s.time(), 0.2f, 1e-5f);

    // Without play-when-activated nothing starts.
    AudioSource& quiet = Source(s.clip, /*playOnAwake=*/false, /*active=*/false);
    quiet.object().SetActive(true);
    EXPECT_FALSE(quiet.isPlaying());
}

TEST_F(AudioSourceTest, ADisabledSourceFallsSilentAndDoesNotPlay) {
    AudioSource& s = Source(Clip("Hum", 3.0f));
    s.Play();
    // Gives the source both a main voice and a one-shot, so that disabling it has to end the two
    // kinds.
    s.PlayOneShot(s.clip);
    s.SetEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(mixer->voiceCount(), 0);
    // Neither call starts a voice while the source is disabled.
    s.Play();
    s.PlayOneShot(s.clip);
    EXPECT_FALSE(s.isPlaying());
    // Enabling it again plays it when it plays on activation.
    s.playOnAwake = true;
    s.SetEnabled(true);
    EXPECT_TRUE(s.isPlaying());
    // Destroying the object ends its voices.
    engine->Destroy(s.object());
    engine->RunFrame(0.02f);
    EXPECT_EQ(mixer->voiceCount(), 0);
}

TEST_F(AudioSourceTest, MasterVolumeScalesEverythingHeard) {
    AudioSource& s = Source(Clip("Level", 10.0f, 0.8f));
    s.volume = 0.5f;
    s.Play();
    AudioListener& listener = engine->Require<AudioListener>();
    struct Case {
        float master;
        float heard;
    };
    // Heard is 0.8 (clip) times 0.5 (source) times the master. The last two cases lie outside 0 to
    // 1 and act as the nearest end: 3 sounds like 1 and gives 0.4, -1 sounds like 0.
    for (Case c :
         {Case{1.0f, 0.4f}, Case{0.5f, 0.2f}, Case{0.0f, 0.0f}, Case{3.0f, 0.4f}, Case{-1.0f, 0.0f}}) {
        listener.SetMasterVolume(c.master);
        EXPECT_NEAR(HeardPeak(3), c.heard, 1e-5f) << "master volume " << c.master;
    }
    // Master volume 0 mutes but does not stop: the source plays on.
    EXPECT_TRUE(s.isPlaying());
    // A source's volume changed while it plays is heard from the next frame.
    listener.SetMasterVolume(1.0f);
    s.volume = 0.25f;
    // 0.8 times 0.25 at full master gives 0.2. A single frame still at the old volume would show
    // up as 0.4.
    EXPECT_NEAR(HeardPeak(3), 0.2f, 1e-5f);
}

TEST_F(AudioSourceTest, EachSourceIsHeardThroughItsVolumeGroupAndTheMaster) {
    AudioSource& s = Source(Clip("Level", 10.0f, 0.8f));
    s.Play();
    AudioListener& listener = engine->Require<AudioListener>();
    listener.SetMasterVolume(0.5f);
    listener.SetVolume(VolumeGroup::Effects, 0.5f);
    listener.SetVolume(VolumeGroup::Ambience, 0.25f);
    struct Case {
        VolumeGroup group;
        float heard;
    };
    // With the master at 0.5, Effects gives 0.8 * 0.5 * 0.5 = 0.2 and Ambience 0.8 * 0.5 * 0.25 =
    // 0.1. A source in the Master group is scaled by the master once, giving 0.4; applying it
    // twice would give 0.2.
    for (Case c : {Case{VolumeGroup::Effects, 0.2f}, Case{VolumeGroup::Ambience, 0.1f},
                   Case{VolumeGroup::Master, 0.4f}}) {
        s.group = c.group;
        // Runs one frame and drops its peak, so the group change has been through a frame before
        // the three measured ones begin.
        HeardPeak(1);
        EXPECT_NEAR(HeardPeak(3), c.heard, 1e-5f) << "group " << static_cast<int>(c.group);
    }
    EXPECT_FLOAT_EQ(listener.volume(VolumeGroup::Ambience), 0.25f);
    listener.SetVolume(VolumeGroup::Effects, 2.0f);
    EXPECT_FLOAT_EQ(listener.volume(VolumeGroup::Effects), 1.0f) << "clamped";
}

TEST_F(AudioSourceTest, TheListenersPauseHoldsEverySoundButTheTimeScaleDoesNot) {
    AudioSource& s = Source(Clip("Long", 1.0f));
    AudioListener& listener = engine->Require<AudioListener>();
    s.Play();
    RunFrames(*engine, 10);
    listener.SetPaused(true);
    // 100 frames are 2 s, twice the clip's length, so a voice that was only muted would have ended
    // by now.
    EXPECT_EQ(HeardPeak(100), 0.0f);
    EXPECT_TRUE(s.isPlaying()); // held, not stopped
    EXPECT_NEAR(s.time(), 0.2f, 1e-5f);
    // A sound started while paused waits too.
    AudioSource& later = Source(s.clip);
    later.Play();
    RunFrames(*engine, 10);
    EXPECT_FLOAT_EQ(later.time(), 0.0f);
    listener.SetPaused(false);
    // This frame counts too: it is the 0.02 in the sum below.
    EXPECT_GT(HeardPeak(1), 0.0f);
    RunFrames(*engine, 38); // 0.2 + 0.02 + 0.76 = 0.98 s into the clip
    EXPECT_TRUE(s.isPlaying());
    // The last 0.02 s brings the clip to exactly 1.0 s, where it ends.
    engine->RunFrame(0.02f);
    EXPECT_FALSE(s.isPlaying());

    // Game time stopped (the game manager's pause): sound runs on.
    s.Play();
    engine->time().timeScale = 0.0f;
    // 25 frames still move the clip by 0.5 s, so voices advance by the unscaled frame time.
    RunFrames(*engine, 25);
    EXPECT_NEAR(s.time(), 0.5f, 1e-5f);
    engine->time().timeScale = 1.0f;
}

TEST_F(AudioSourceTest, PauseHoldsOneSourceAndUnPauseGoesOn) {
    AudioSource& s = Source(Clip("Long", 1.0f));
    s.Play();
    RunFrames(*engine, 10);
    s.Pause();
    // Unlike the listener's pause, which leaves isPlaying true, a source's own Pause makes it
    // false while the position is kept.
    EXPECT_FALSE(s.isPlaying());
    RunFrames(*engine, 100);
    EXPECT_NEAR(s.time(), 0.2f, 1e-5f);
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    RunFrames(*engine, 10);
    EXPECT_NEAR(s.time(), 0.4f, 1e-5f);
}

TEST_F(AudioSourceTest, LoopingSourcesWrapAndTimeSetsWherePlayStarts) {
    AudioSource& s = Source(Clip("Loop", 1.0f));
    s.loop = true;
    s.Play();
    // The position wraps instead of stopping at the end: 1.2 s into a 1 s loop reads 0.2.
    RunFrames(*engine, 60); // 1.2 s
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.2f, 1e-4f);
    s.SetTime(0.9f);
    EXPECT_NEAR(s.time(), 0.9f, 1e-6f);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());

    // Setting the position before Play starts the clip there (the hall sound
    // starts at a random point).
    s.loop = false;
    s.SetTime(0.75f);
    s.Play();
    EXPECT_NEAR(s.time(), 0.75f, 1e-6f);
    // 0.75 + 12 * 0.02 = 0.99 s, just short of the end; the thirteenth frame goes past it.
    RunFrames(*engine, 12);
    EXPECT_TRUE(s.isPlaying());
    engine->RunFrame(0.02f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, PitchPlaysFasterAndHigher) {
    AudioSource& s = Source(Clip("Fast", 1.0f));
    s.pitch = 2.0f;
    s.Play();
    // time() counts seconds of the clip, not of the frames: 24 * 0.02 * 2 = 0.96. One more frame
    // adds 0.04 and reaches the end after half a second of playing.
    RunFrames(*engine, 24);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.96f, 1e-4f);
    engine->RunFrame(0.02f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, ARealTimeBackEndIsHandedTheVoicesAndDrivesThemByItsOwnClock) {
    // A stand-in for a sound output: it keeps what it was handed and moves
    // the voices on when told to, as OpenAL's own clock would.
    class Output : public AudioBackend {
    public:
        bool Open() override { return true; }
        void Close() override {}
        bool realtime() const override { return true; }
        std::string name() const override { return "test output"; }
        // The voices come by reference, so clearing seeked and moving them here acts on the
        // mixer's own voices; this is how the output reports its progress.
        void Play(const Ear& e, float m, bool p, std::vector<Voice>& voices) override {
            ear = e;
            master = m;
            paused = p;
            // Copied before the loop below changes anything, so a test still sees the seeked flag
            // and the position as they were handed over.
            handed = voices;
            for (Voice& v : voices) {
                v.seeked = false;
                if (run > 0.0) {
                    v.Move(run);
                }
            }
            // Each amount of run is used up by one call, so later frames stand still until a test
            // sets it again.
            run = 0.0;
        }
        Ear ear;
        float master = 0.0f;
        bool paused = false;
        double run = 0.0;
        std::vector<Voice> handed;
    };
    auto output = std::make_unique<Output>();
    // The mixer takes ownership in the next line; this pointer is for looking into the output and
    // must not be used once another back end has replaced it.
    Output* o = output.get();
    ASSERT_TRUE(mixer->SetBackend(std::move(output)));
    SceneObject& head = engine->CreateObject("Head");
    head.SetTag("MainCamera");
    head.AddComponent<Camera>();
    head.transform().SetPosition({1, 2, 3});

    AudioSource& s = Source(Clip("Long", 1.0f));
    s.spatialBlend = 1.0f;
    s.group = VolumeGroup::Ambience;
    s.volume = 0.5f;
    s.transform().SetPosition({4, 0, 0});
    mixer->SetVolume(VolumeGroup::Ambience, 0.5f);
    mixer->SetMasterVolume(0.8f);
    s.Play();
    RunFrames(*engine, 50); // frames do not move a real-time output's voices
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    ASSERT_EQ(o->handed.size(), 1u);
    // Refers into handed, which the next frame overwrites, so the checks on v all come before
    // another frame is run.
    const Voice& v = o->handed[0];
    EXPECT_TRUE(o->ear.placed);
    EXPECT_EQ(o->ear.position, Vec3(1, 2, 3));
    EXPECT_EQ(v.settings.position, Vec3(4, 0, 0));
    EXPECT_EQ(v.settings.group, VolumeGroup::Ambience);
    // 0.5 * 0.5 = 0.25. The master's 0.8 is not part of the gain: the output receives it
    // separately and has to apply it itself.
    EXPECT_FLOAT_EQ(v.gain, 0.25f) << "its volume times its group's";
    EXPECT_FLOAT_EQ(o->master, 0.8f);

    // Half a second against a frame of 0.02 s, so the two clocks cannot be mistaken for each
    // other.
    o->run = 0.5;
    engine->RunFrame(0.02f);
    EXPECT_NEAR(s.time(), 0.5f, 1e-6f) << "the output's clock, not the frame's";
    s.SetTime(0.25f);
    engine->RunFrame(0.02f);
    EXPECT_TRUE(o->handed[0].seeked) << "a seek reaches the output";
    EXPECT_NEAR(o->handed[0].position, 0.25, 1e-6);
    s.Pause();
    engine->RunFrame(0.02f);
    // A source's own pause arrives as a flag on its voice, while the listener's pause, checked
    // next, arrives once for the whole output.
    EXPECT_TRUE(o->handed[0].held);
    s.UnPause();
    engine->Require<AudioListener>().SetPaused(true);
    engine->RunFrame(0.02f);
    EXPECT_TRUE(o->paused);
    EXPECT_TRUE(s.isPlaying()) << "the listener's pause still counts as playing";
    engine->Require<AudioListener>().SetPaused(false);
    // From 0.25 s, one more second passes the end of the 1 s clip, and the voice is gone from the
    // mixer after that frame.
    o->run = 1.0;
    engine->RunFrame(0.02f);
    EXPECT_FALSE(s.isPlaying()) << "the output ended it";
    EXPECT_EQ(mixer->voiceCount(), 0);

    // An output that cannot open leaves the silent one in its place.
    class Broken : public Output {
        bool Open() override { return false; }
    };
    EXPECT_FALSE(mixer->SetBackend(std::make_unique<Broken>()));
    EXPECT_NE(mixer->silentBackend(), nullptr);
}

TEST_F(AudioSourceTest, SceneFilesSetClipsBySoundName) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "audio");
    std::ofstream(dir.path() / "audio" / "sounds.json")
        << R"({"sounds": {"Beep": {"length": 0.25, "layers": [{"source": "tone", "freq": 880}]}}})";
    for (const char* f : {"project.json"}) {
        std::filesystem::copy_file(testing_support::CoreFixtures() / f, dir.path() / f);
    }
    // The fixture's engine was made from the core fixtures, so this test makes its own over the
    // temporary folder that holds the sound file.
    auto e = testing_support::MakeEngine(dir.path());
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before the scene is loaded.
    std::ofstream(dir.path() / "good.json") << R"({"name": "Good", "objects": [
        {"name": "Beeper", "components": [{"type": "AudioSource", "clip": "Beep", "volume": 0.5, "loop": true}]}]})";
    e->LoadSceneNow((dir.path() / "good.json").string());
    auto* s = e->FindComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->clip, nullptr);
    EXPECT_EQ(s->clip->name(), "Beep");
    EXPECT_FLOAT_EQ(s->clip->length(), 0.25f);
    EXPECT_TRUE(s->isPlaying()); // play when activated is on by default
    EXPECT_FLOAT_EQ(s->volume, 0.5f);

    std::ofstream(dir.path() / "bad.json") << R"({"name": "Bad", "objects": [
        {"name": "Beeper", "components": [{"type": "AudioSource", "clip": "Boop"}]}]})";
    try {
        e->LoadSceneNow((dir.path() / "bad.json").string());
        ADD_FAILURE() << "an unknown sound was accepted";
    } catch (const ContentError& err) {
        // The message has to lead an author to the mistake: the scene file, the setting and the
        // unknown name.
        std::string what = err.what();
        EXPECT_NE(what.find("bad.json"), std::string::npos) << what;
        EXPECT_NE(what.find("clip"), std::string::npos) << what;
        EXPECT_NE(what.find("no sound named \"Boop\""), std::string::npos) << what;
    }
}

TEST_F(AudioSourceTest, TheWholeSoundSetPlaysInTheHeadlessMixerForTheLengthsTheContentDeclares) {
    auto& game = engine->AddService(
        std::make_unique<AudioLibrary>(SoundSetPath(UNHOOKED_CONTENT_DIR), testing_support::SharedSamples()));
    // The expected lengths are read straight from the JSON and not from the clips, so a clip built
    // at the wrong length cannot agree with itself.
    const nlohmann::json declared = ReadJsonFile(SoundSetPath(UNHOOKED_CONTENT_DIR))["sounds"];
    struct Playing {
        AudioSource* source;
        double length;
        std::string name;
    };
    std::vector<Playing> all;
    for (auto it = declared.begin(); it != declared.end(); ++it) {
        AudioSource& s = Source(&game.Get(it.key()));
        s.Play();
        all.push_back({&s, it.value()["length"].get<double>(), it.key()});
    }
    ASSERT_GE(all.size(), 30u);
    double elapsed = 0.0;
    const float dt = 0.1f;
    // Checks every sound before each frame, including those already over, until the longest has
    // ended. A 0.25 s sound must be playing at 0, 0.1 and 0.2 s and be over at 0.3 s.
    for (bool any = true; any; elapsed += dt) {
        any = false;
        for (const Playing& p : all) {
            bool shouldPlay = elapsed < p.length - 1e-6;
            EXPECT_EQ(p.source->isPlaying(), shouldPlay) << p.name << " after " << elapsed << " s";
            any = any || shouldPlay;
        }
        engine->RunFrame(dt);
    }
    EXPECT_EQ(mixer->voiceCount(), 0);
}

TEST_F(AudioSourceTest, ASoundInTheWorldIsHeardFromItsSideAndFainterFartherAway) {
    // The ear is the main camera at the origin, looking along +z (left is -x).
    SceneObject& ear = engine->CreateObject("Ear");
    ear.SetTag("MainCamera");
    ear.AddComponent<Camera>();
    AudioSource& s = Source(Clip("Steps", 30.0f, 0.8f));
    s.spatialBlend = 1.0f;
    s.minDistance = 1.0f;
    s.maxDistance = 40.0f;
    s.loop = true;
    s.Play();
    struct Case {
        const char* where;
        Vec3 position;
        float left;
        float right;
    };
    // Loudness falls as minDistance over distance: 0.8 / 3 at 3 units, 0.8 / 4 = 0.2 at 4.
    // Straight to one side, the other channel gets nothing; ahead and behind, both channels get
    // the full value. Past maxDistance, here 40, nothing is heard.
    const Case cases[] = {
        {"3 units to the left", {-3, 0, 0}, 0.8f / 3.0f, 0.0f},
        {"6 units to the left", {-6, 0, 0}, 0.8f / 6.0f, 0.0f},
        {"3 units to the right", {3, 0, 0}, 0.0f, 0.8f / 3.0f},
        {"ahead, within the full-volume distance", {0, 0, 0.5f}, 0.8f, 0.8f},
        {"4 units behind", {0, 0, -4}, 0.2f, 0.2f},
        {"beyond the farthest distance", {0, 0, 45}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        s.transform().SetPosition(c.position);
        HeardPeaks(1); // the new place reaches the voice with the frame
        auto [left, right] = HeardPeaks(3);
        EXPECT_NEAR(left, c.left, 2e-3f) << c.where;
        EXPECT_NEAR(right, c.right, 2e-3f) << c.where;
    }
    // Turning the ear round puts the sound on the other side.
    s.transform().SetPosition({-3, 0, 0});
    // Half a turn about the y axis makes the ear look along -z with its left towards +x, so a
    // sound at -x is now on its right.
    ear.transform().SetRotation(glm::angleAxis(kPi, Vec3(0, 1, 0)));
    HeardPeaks(1);
    auto [left, right] = HeardPeaks(3);
    EXPECT_NEAR(left, 0.0f, 2e-3f);
    EXPECT_NEAR(right, 0.8f / 3.0f, 2e-3f);
    // A sound with no place is heard the same wherever its object is.
    s.spatialBlend = 0.0f;
    // The object is still 3 units away, yet both channels give the clip's full 0.8, so neither
    // distance nor direction counts now.
    HeardPeaks(1);
    auto [flatLeft, flatRight] = HeardPeaks(3);
    EXPECT_NEAR(flatLeft, 0.8f, 1e-4f);
    EXPECT_NEAR(flatRight, 0.8f, 1e-4f);
}
