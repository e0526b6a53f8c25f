#pragma once
// The sound synthesiser. Every sound of the game is built here from a recipe
// of layers (content/audio/sounds.json, docs/sounds.md): noise, tones,
// struck resonances (modes) and crackle, each shaped by an envelope, filters,
// amplitude modulation and saturation, placed in time and mixed. It is plain
// arithmetic on float buffers with its own seeded generator, so a recipe
// always gives the same samples and building the sounds draws nothing from
// the game's random numbers.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::synth {

/// A small seeded generator (splitmix64): the same seed gives the same
/// stream on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    /// Uniform in [0, 1).
    float Unit();
    /// Uniform in [-1, 1).
    float Bipolar() { return Unit() * 2.0f - 1.0f; }

private:
    std::uint64_t state_;
};

/// A value over time given by breakpoints (seconds from the layer's start,
/// value); values between breakpoints are interpolated geometrically, as
/// pitch and filter sweeps are heard. One point is a constant.
struct Curve {
    std::vector<std::pair<float, float>> points;

    static Curve Constant(float v) { return Curve{{{0.0f, v}}}; }
    bool empty() const { return points.empty(); }
    float At(float t) const;
    /// The curve with every value multiplied (a pitch-shifted variant).
    Curve Scaled(float factor) const;
};

enum class Source { Noise, Tone, Modes, Crackle };
enum class NoiseColour { White, Pink, Brown };
enum class Wave { Sine, Triangle, Saw, Square };
enum class FilterType { Lowpass, Highpass, Bandpass };

/// Linear attack, then a decay towards the sustain level, and a linear
/// release at the end of the layer.
struct Envelope {
    float attack = 0.002f;  ///< seconds
    float decay = 0.0f;     ///< seconds; 0: no decay, stays at full level
    float sustain = 0.0f;   ///< level after the decay, 0..1
    float release = 0.005f; ///< seconds of fade at the layer's end
    /// Exponential decay uses `decay` as its time constant (level 1/e after
    /// `decay` seconds); a linear one reaches `sustain` after `decay` seconds.
    bool exponential = true;

    /// The level at `t` seconds into a layer of `length` seconds.
    float At(float t, float length) const;
};

/// A resonant two-pole filter (the usual biquad forms) whose cutoff may sweep.
struct Filter {
    FilterType type = FilterType::Lowpass;
    Curve cutoff = Curve::Constant(1000.0f); ///< Hz
    float q = 0.707f;
};

/// A periodic or random modulation: `rate` in Hz, `depth` 0..1 (for
/// vibrato: semitones).
struct Modulation {
    float rate = 0.0f;
    float depth = 0.0f;
};

/// A struck resonance: a sine at `freq` Hz that starts at `gain` and decays
/// with the time constant `decay` seconds.
struct Mode {
    float freq = 1000.0f;
    float gain = 1.0f;
    float decay = 0.1f;
};

/// The layer played several times: at start + i * interval, each time
/// moved by up to `jitter` seconds, its level lowered by up to `gainJitter`
/// (0..1) and its pitch moved by up to `pitchJitter` semitones either way.
struct Repeat {
    int count = 1;
    float interval = 0.0f;
    float jitter = 0.0f;
    float gainJitter = 0.0f;
    float pitchJitter = 0.0f;
};

struct Layer {
    Source source = Source::Noise;
    NoiseColour colour = NoiseColour::White; ///< noise
    Wave wave = Wave::Sine;                  ///< tone
    Curve freq = Curve::Constant(440.0f);    ///< tone, Hz
    Modulation vibrato;                      ///< tone; depth in semitones
    std::vector<Mode> modes;                 ///< modes
    float density = 100.0f;                  ///< crackle, clicks per second
    float start = 0.0f;                      ///< seconds into the sound
    float length = -1.0f;                    ///< seconds; negative: to the sound's end
    float gain = 1.0f;
    Envelope envelope;
    std::vector<Filter> filters; ///< applied in order
    Modulation tremolo;          ///< sine amplitude modulation
    Modulation wobble;           ///< smooth random amplitude modulation
    float drive = 0.0f;          ///< tanh saturation; 0: none
    Repeat repeat;
};

struct Recipe {
    std::string name;
    float length = 1.0f; ///< seconds; a whole number of samples at `rate`
    int rate = 44100;    ///< samples per second
    std::uint64_t seed = 1;
    float peak = 0.8f;          ///< the finished sound is scaled to this peak
    float loopCrossfade = 0.0f; ///< seconds; > 0 makes the end flow into the start
    std::vector<Layer> layers;
};

/// Renders a recipe to mono samples: exactly round(length * rate) of them,
/// scaled so that the largest magnitude is `peak` (silence stays silent).
std::vector<float> Render(const Recipe& recipe);

// --- Building blocks (used by Render; public for tests and tools). -----------

/// Fills `out` with noise of a colour, roughly in [-1, 1].
void FillNoise(std::vector<float>& out, NoiseColour colour, Rng& rng);
/// Runs a biquad filter over `buf` in place at sample rate `rate`.
void ApplyFilter(std::vector<float>& buf, const Filter& filter, int rate);

/// The root mean square of a span of samples.
float Rms(const float* samples, std::size_t count);
/// The magnitude at `freq` Hz (Goertzel), normalised so that a full-scale
/// sine at that frequency gives about 0.5.
float MagnitudeAt(const float* samples, std::size_t count, float freq, int rate);

} // namespace platform::synth
