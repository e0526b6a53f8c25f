// The sound set file: bad recipes name the file and the place, and the
// game's own set declares every sound the game needs, in sound (not silent,
// not clipping) and at its declared length.

#include "tests/support/EngineFixture.h"

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/SampleCache.h"
#include "platform/audio/SoundSet.h"
#include "platform/audio/Synth.h"
#include "platform/scene/ContentLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

using namespace platform;

// Sound set files are checked here from parsing to finished samples. Recipes with mistakes must be
// refused with an error that names the file and the path to the setting. The game's own set is
// then built through the audio library and its clips are compared with the lengths in the JSON,
// tested for level and coarsely for pitch. One test follows the sample cache, which decides
// whether two engines share a built sound or each build it. Clips are built when they are first
// asked for, so several tests depend on which call comes first.
TEST(SoundSetTest, BadRecipesNameTheFileAndThePlace) {
    struct Case {
        const char* json;
        const char* place;
    };
    // Each place is a piece of text the error must contain, with list positions counted from 0:
    // layers[1].filters[1] is the second filter of the second layer, and the valid entries before
    // it must pass. In the sample-count case, A is fine (0.5 s at 22050 is 11025 samples), so the
    // error has to name B.
    const Case cases[] = {
        {R"({"sound": {}})", "top level"},
        {R"({"sounds": {"A": {"layers": [{"source": "noise"}]}}})", "sounds.A: missing \"length\""},
        {R"({"sounds": {"A": {"length": 0.00001, "layers": [{"source": "noise"}]}}})", "sounds.A.length"},
        {R"({"sounds": {"A": {"length": 0.5, "rate": 22050, "layers": [{"source": "noise"}]}, "B": {"length": 0.10001, "layers": [{"source": "noise"}]}}})",
         "sounds.B.length: must be a whole number of samples"},
        {R"({"sounds": {"A": {"length": 1, "layers": []}}})", "sounds.A.layers"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "nois"}]}}})", "sounds.A.layers[0].source"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "noise", "colour": 3}]}}})",
         "sounds.A.layers[0].colour"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "noise"}, {"source": "noise", "filters": [{"type": "lowpass", "cutoff": 900}, {"type": "lowpas", "cutoff": 900}]}]}}})",
         "sounds.A.layers[1].filters[1].type"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "tone", "freq": [[0, 100], [0.5]]}]}}})",
         "sounds.A.layers[0].freq[1]"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "tone", "freq": [[0.5, 100], [0.1, 200]]}]}}})",
         "sounds.A.layers[0].freq[1]: times must be"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "modes"}]}}})", "sounds.A.layers[0].modes"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "modes", "modes": [[1000, 1, 0]]}]}}})",
         "sounds.A.layers[0].modes[0]"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "noise", "envelope": {"atack": 0.1}}]}}})",
         "sounds.A.layers[0].envelope.atack: unknown setting"},
        {R"({"sounds": {"A": {"length": 1, "peak": 1.5, "layers": [{"source": "noise"}]}}})",
         "sounds.A.peak"},
        {R"({"sounds": {"A": {"length": 1, "layers": [{"source": "noise", "repeat": {"count": 0}}]}}})",
         "sounds.A.layers[0].repeat.count"},
    };
    for (const Case& c : cases) {
        try {
            // The file name is passed in only for the messages. Each case must be well-formed
            // JSON, since a parse error would be thrown as another type and escape the catch
            // below.
            ReadSoundSet(nlohmann::json::parse(c.json), "sounds.json");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ContentError& e) {
            std::string what = e.what();
            // rfind with start 0 can match only at the beginning, so this checks that the message
            // starts with the file name.
            EXPECT_EQ(what.rfind("sounds.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.place), std::string::npos) << what;
        }
    }
}

TEST(SoundSetTest, ABrokenSoundSetIsAContentErrorWhenAClipIsFirstAskedFor) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "audio");
    std::ofstream(dir.path() / "audio" / "sounds.json") << "{\"sounds\": {\"A\": {\"length\": 1,}}}";
    // Stands outside the try on purpose of the check: making a library over a malformed file must
    // not throw, as the file's error is due at the first Find.
    AudioLibrary library(SoundSetPath(dir.path()));
    try {
        library.Find("A");
        ADD_FAILURE() << "a malformed file was accepted";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("sounds.json:1:"), std::string::npos) << e.what();
    }
}

TEST(SoundSetTest, TheGameDeclaresEverySoundItNeedsAndEachSounds) {
    AudioLibrary library(SoundSetPath(UNHOOKED_CONTENT_DIR), testing_support::SharedSamples());
    const nlohmann::json declared = ReadJsonFile(SoundSetPath(UNHOOKED_CONTENT_DIR))["sounds"];
    std::vector<std::string> names = library.Names();
    EXPECT_EQ(names.size(), declared.size());
    std::set<std::string> have(names.begin(), names.end());
    const char* needed[] = {"Footstep1",   "Footstep2",   "Footstep3",   "Footstep4",   "Jump",
                            "Land",        "Chain",       "Thunder1",    "Thunder2",    "Thunder3",
                            "Dig",         "Saw",         "Screw",       "Key1",        "PickAxe1",
                            "Shovel1",     "Spoon1",      "MugBreak",    "Click",       "Bolts",
                            "EnemyVoice0", "EnemyVoice1", "EnemyVoice2", "EnemyVoice3", "EnemyVoice4",
                            "EnemyVoice5", "EnemyStep1",  "AlarmCry",    "Scream",      "Suspense",
                            "HallAmbience"};
    // The count above would still agree if a sound were renamed in the content; looking for each
    // name catches that.
    for (const char* n : needed) {
        EXPECT_TRUE(have.count(n)) << "no sound " << n;
    }
    for (const std::string& n : names) {
        AudioClip& clip = library.Get(n);
        EXPECT_NEAR(clip.lengthExact(), declared[n]["length"].get<double>(), 1e-9) << n;
        float peak = 0.0f;
        bool finite = true;
        // NaN needs its own check: std::max keeps the old peak when compared with NaN, so the peak
        // test alone would let it through.
        for (float s : clip.samples()) {
            finite = finite && std::isfinite(s);
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_TRUE(finite) << n;
        EXPECT_LT(peak, 0.99f) << n << " would clip";
        // A single loud sample could satisfy a peak test, so the average level is used to tell
        // that a sound is really there.
        EXPECT_GT(synth::Rms(clip.samples().data(), clip.samples().size()), 0.01f)
            << n << " is nearly silent";
    }
    // The hall sound starts anywhere in its first 30 s, so it must be longer.
    EXPECT_GT(library.Get("HallAmbience").length(), 30.0f);
    // Footstep variations really differ.
    EXPECT_NE(library.Get("Footstep1").samples(), library.Get("Footstep2").samples());
}

TEST(SoundSetTest, EnginesGivenOneSampleCacheShareTheirSoundsOthersBuildTheirOwn) {
    auto shared = std::make_shared<SampleCache>();
    // Passing null gives the engine no shared cache; the last checks show that it then has one of
    // its own.
    auto engineOn = [](std::shared_ptr<SampleCache> samples) {
        EngineOptions o;
        o.samples = std::move(samples);
        return std::make_unique<Engine>(std::move(o));
    };
    auto first = engineOn(shared);
    auto second = engineOn(shared);
    auto alone = engineOn(nullptr);
    // A reference into the cached samples, not a copy, so the address can be compared later.
    const std::vector<float>& heard = first->Require<AudioLibrary>().Get("Click").samples();
    EXPECT_EQ(shared->size(), 1u);
    // Comparing addresses proves that both engines use the same buffer; comparing contents would
    // also pass for a sound built twice.
    EXPECT_EQ(second->Require<AudioLibrary>().Get("Click").samples().data(), heard.data())
        << "the second engine built the sound again";
    EXPECT_EQ(shared->size(), 1u);
    const std::vector<float>& own = alone->Require<AudioLibrary>().Get("Click").samples();
    EXPECT_NE(own.data(), heard.data()) << "an engine without a cache of the tests' used theirs";
    // Different buffers with equal contents: building the same recipe again gives exactly the same
    // samples.
    EXPECT_EQ(own, heard);
    EXPECT_EQ(alone->sampleCache()->size(), 1u);
    EXPECT_EQ(shared->size(), 1u);
}

TEST(SoundSetTest, ThePlayersStepsAreLowAndShortAndTheClicksHighAndShorter) {
    // A coarse check that sounds are what their names say.
    AudioLibrary library(SoundSetPath(UNHOOKED_CONTENT_DIR), testing_support::SharedSamples());
    // Gives the share of a sound's energy at or above split, from 0 to 1, so 0.5 means as much
    // above as below.
    auto energyAbove = [&](const char* name, float split) {
        const AudioClip& c = library.Get(name);
        const auto& s = c.samples();
        // Looks at no more than the first 4410 samples, 0.1 s at 44100 a second, and at fewer if
        // the clip is shorter.
        std::size_t n = std::min<std::size_t>(s.size(), 4410);
        float low = 0.0f, high = 0.0f;
        // Steps of 1.26 are about a third of an octave, since 1.26 cubed is about 2. The bands
        // grow wider in proportion to f, which is why each squared magnitude is multiplied by f
        // before it is added.
        for (float f = 40.0f; f < 16000.0f; f *= 1.26f) {
            float m = synth::MagnitudeAt(s.data(), n, f, c.sampleRate());
            (f < split ? low : high) += m * m * f;
        }
        return high / (low + high);
    };
    EXPECT_LT(energyAbove("Footstep1", 1000.0f), 0.5f);
    EXPECT_LT(energyAbove("EnemyStep1", 1000.0f), 0.5f);
    EXPECT_GT(energyAbove("Click", 1000.0f), 0.5f);
    EXPECT_GT(energyAbove("MugBreak", 1000.0f), 0.5f);
    EXPECT_LT(library.Get("Click").length(), library.Get("Footstep1").length());
    EXPECT_GT(library.Get("Thunder1").length(), 4.0f);
}
