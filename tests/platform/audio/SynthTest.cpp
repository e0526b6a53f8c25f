// The synthesiser's building blocks: lengths, levels, filters, envelopes,
// loops and the sameness of a recipe's samples.

#include "platform/audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform::synth;

namespace {

// Checks the synthesiser by measuring its samples rather than comparing them with stored sound.
// Tests build a Recipe, Filter, Envelope or Curve, run it, and judge the result by peak, RMS
// level, strength at one frequency or the step between neighbouring samples. Sine supplies test
// tones of known level, and NoiseRecipe a layered sound in which only the seed varies. Sample
// offsets assume 44100 samples a second, so 4410 samples are a tenth of a second.
std::vector<float> Sine(float freq, int rate, float seconds) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = std::sin(2.0f * std::numbers::pi_v<float> * freq * static_cast<float>(i) /
                        static_cast<float>(rate));
    }
    return s;
}

// Takes the largest magnitude, so a negative swing counts as much as a positive one; an empty
// buffer gives 0.
float Peak(const std::vector<float>& s) {
    float p = 0.0f;
    for (float v : s) {
        p = std::max(p, std::abs(v));
    }
    return p;
}

Recipe NoiseRecipe(std::uint64_t seed) {
    Recipe r;
    r.length = 0.5f;
    r.seed = seed;
    r.peak = 0.7f;
    Layer l;
    l.source = Source::Noise;
    l.colour = NoiseColour::Pink;
    l.filters.push_back(Filter{FilterType::Bandpass, Curve::Constant(1200.0f), 2.0f});
    // A 0.01 s attack, then an exponential decay towards silence with a time constant of 0.1 s. By
    // sample 18000, about 0.41 s in, some four time constants have passed and about 2% of the
    // level is left.
    l.envelope = Envelope{0.01f, 0.1f, 0.0f, 0.05f, true};
    r.layers.push_back(l);
    return r;
}

} // namespace

TEST(SynthTest, RendersTheExactLengthAtThePeakAndTheSameSamplesForTheSameSeed) {
    Recipe r = NoiseRecipe(5);
    std::vector<float> a = Render(r);
    // Half a second at 44100 samples a second.
    EXPECT_EQ(a.size(), 22050u);
    EXPECT_NEAR(Peak(a), 0.7f, 1e-6f);
    EXPECT_EQ(Render(r), a);
    Recipe other = NoiseRecipe(6);
    EXPECT_NE(Render(other), a);
    // The envelope's decay: the end is far quieter than the start.
    EXPECT_LT(Rms(a.data() + 18000, 2000), 0.05f * Rms(a.data() + 500, 2000));
}

TEST(SynthTest, FiltersPassAndStopTheRightFrequencies) {
    struct Case {
        FilterType type;
        float cutoff;
        float freq;
        bool passes;
    };
    const Case cases[] = {
        {FilterType::Lowpass, 500.0f, 100.0f, true},    {FilterType::Lowpass, 500.0f, 5000.0f, false},
        {FilterType::Highpass, 2000.0f, 100.0f, false}, {FilterType::Highpass, 2000.0f, 8000.0f, true},
        {FilterType::Bandpass, 1000.0f, 1000.0f, true}, {FilterType::Bandpass, 1000.0f, 8000.0f, false},
        {FilterType::Bandpass, 1000.0f, 60.0f, false},
    };
    for (const Case& c : cases) {
        std::vector<float> s = Sine(c.freq, 44100, 0.5f);
        ApplyFilter(s, Filter{c.type, Curve::Constant(c.cutoff), 2.0f}, 44100);
        // Skips the first 0.1 s, where the filter is still settling. A full-scale sine has an RMS
        // of sqrt(0.5), so dividing by that makes an untouched tone come out as a gain of 1.
        float gain = Rms(s.data() + 4410, s.size() - 4410) / std::sqrt(0.5f);
        if (c.passes) {
            EXPECT_GT(gain, 0.7f) << c.cutoff << " Hz filter, " << c.freq << " Hz tone";
        } else {
            EXPECT_LT(gain, 0.1f) << c.cutoff << " Hz filter, " << c.freq << " Hz tone";
        }
    }
}

TEST(SynthTest, NoiseColoursLeanTowardsTheLowEndAsTheyShouldBe) {
    // White noise is flat; pink falls 3 dB and brown 6 dB per octave.
    auto ratio = [](NoiseColour c) {
        std::vector<float> s(44100);
        Rng rng(3);
        FillNoise(s, c, rng);
        // Both bands are cut from copies of the same noise, so chance differences between two runs
        // don't enter the ratio.
        std::vector<float> low = s, high = s;
        ApplyFilter(low, Filter{FilterType::Bandpass, Curve::Constant(200.0f), 4.0f}, 44100);
        ApplyFilter(high, Filter{FilterType::Bandpass, Curve::Constant(6400.0f), 4.0f}, 44100);
        // A bandpass of fixed Q is 32 times wider at 6400 Hz than at 200 Hz.
        return (Rms(low.data(), low.size()) / Rms(high.data(), high.size())) * std::sqrt(32.0f);
    };
    float white = ratio(NoiseColour::White);
    float pink = ratio(NoiseColour::Pink);
    float brown = ratio(NoiseColour::Brown);
    EXPECT_NEAR(white, 1.0f, 0.35f);
    // From 200 to 6400 Hz is five octaves. Pink noise falls 15 dB over them, an amplitude ratio of
    // about 5.66, which is sqrt(32). Brown falls 30 dB, about 32 times, so its bound of 15 is a
    // loose one.
    EXPECT_NEAR(pink, std::sqrt(32.0f), 2.5f);
    EXPECT_GT(brown, 15.0f);
}

TEST(SynthTest, EnvelopeAttacksDecaysAndReleases) {
    Envelope e{0.1f, 0.2f, 0.25f, 0.1f, false};
    struct Case {
        float t;
        float level;
    };
    // The sound is 1 s long. At 0.2 s the decay from 1 to 0.25 is half done: 1 - 0.75 / 2 = 0.625.
    // The release fills the last 0.1 s, so at 0.95 s half of the sustain level is left, 0.125.
    const Case cases[] = {{0.0f, 0.0f},  {0.05f, 0.5f}, {0.1f, 1.0f},    {0.2f, 0.625f},
                          {0.3f, 0.25f}, {0.8f, 0.25f}, {0.95f, 0.125f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(e.At(c.t, 1.0f), c.level, 1e-4f) << "t = " << c.t;
    }
    Envelope ex{0.0f, 0.1f, 0.0f, 0.0f, true};
    // In exponential mode the decay time is a time constant: after 0.1 s the level is 1/e, about
    // 0.37, and not yet the sustain level of 0.
    EXPECT_NEAR(ex.At(0.1f, 10.0f), std::exp(-1.0f), 1e-4f);
}

TEST(SynthTest, CurvesSweepGeometricallyBetweenBreakpoints) {
    Curve c{{{0.0f, 100.0f}, {1.0f, 400.0f}, {2.0f, 400.0f}}};
    EXPECT_FLOAT_EQ(c.At(-1.0f), 100.0f);
    // 100 * (400 / 100)^0.5 = 200, where a straight line would give 250.
    EXPECT_NEAR(c.At(0.5f), 200.0f, 1e-3f); // an octave up half-way: heard as an even sweep
    EXPECT_FLOAT_EQ(c.At(1.5f), 400.0f);
    EXPECT_FLOAT_EQ(c.At(9.0f), 400.0f);
}

TEST(SynthTest, ChirpsAndStruckModesSoundAtTheirFrequencies) {
    Recipe r;
    r.length = 1.0f;
    Layer tone;
    tone.source = Source::Tone;
    tone.freq = Curve{{{0.0f, 300.0f}, {1.0f, 1200.0f}}};
    r.layers.push_back(tone);
    std::vector<float> s = Render(r);
    // Early it is near 300 Hz, late near 1200 Hz.
    EXPECT_GT(MagnitudeAt(s.data(), 4410, 310.0f, 44100), 4.0f * MagnitudeAt(s.data(), 4410, 1150.0f, 44100));
    // The last tenth of a second. The geometric sweep runs from about 1045 to 1200 Hz here, so
    // 1150 Hz lies inside it.
    EXPECT_GT(MagnitudeAt(s.data() + 39690, 4410, 1150.0f, 44100),
              4.0f * MagnitudeAt(s.data() + 39690, 4410, 310.0f, 44100));

    Recipe bell;
    bell.length = 0.5f;
    Layer modes;
    modes.source = Source::Modes;
    modes.modes = {{2000.0f, 1.0f, 0.05f}};
    bell.layers.push_back(modes);
    std::vector<float> b = Render(bell);
    EXPECT_GT(MagnitudeAt(b.data(), 2205, 2000.0f, 44100), 0.1f);
    // Sample 17640 is 0.4 s in, eight times the 0.05 s given to the mode.
    EXPECT_LT(Rms(b.data() + 17640, 2205), 0.01f * Rms(b.data() + 200, 2205)); // it rings out
}

TEST(SynthTest, ALoopingSoundRunsOnAcrossItsEndWithoutAJump) {
    Recipe r;
    r.length = 1.0f;
    r.loopCrossfade = 0.2f;
    Layer l;
    l.source = Source::Tone;
    l.freq = Curve::Constant(113.3f); // not a whole number of cycles in the loop
    // Full level throughout, with no attack or release, so that no fade to silence can hide a jump
    // at the join.
    l.envelope = Envelope{0.0f, 0.0f, 1.0f, 0.0f, true};
    Layer n;
    n.source = Source::Noise;
    n.colour = NoiseColour::Brown;
    // The lowpass keeps neighbouring noise samples close together, which makes a jump at the join
    // stand out.
    n.filters.push_back(Filter{FilterType::Lowpass, Curve::Constant(200.0f), 0.7f});
    n.envelope = l.envelope;
    r.layers = {l, n};
    std::vector<float> s = Render(r);
    // The crossfade must not change the length: the loop is still exactly 1 s.
    ASSERT_EQ(s.size(), 44100u);
    // The step from the last sample to the first is like any other step.
    float largestStep = 0.0f;
    for (std::size_t i = 1; i < s.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    }
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep * 1.01f);
}
