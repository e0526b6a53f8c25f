/*
 * Renders a recipe into mono samples and provides the generator, curves, envelopes, filters and
 * measurements around that. Render sizes the buffer and hands each layer to AddLayer, which places
 * the repeats; AddInstance fills a scratch buffer from the layer's source, shapes it and adds it
 * to the mix. Render then removes drift, folds the loop or fades the edges, and scales to the
 * peak. One Rng passes through all layers in turn, so the number and order of draws is part of the
 * result: an extra draw in one layer changes the random values of the layers after it.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::synth {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Rounds to the nearest sample and turns negative times into 0, so a layer that starts after the
// end of the sound gets no samples instead of a huge unsigned count.
std::size_t SamplesFor(float seconds, int rate) {
    return static_cast<std::size_t>(
        std::max<long long>(0, std::llround(static_cast<double>(seconds) * rate)));
}

// Expects a phase in [0, 1), where 1 is a full cycle. The triangle starts at its top: phase 0
// gives 1 and phase 0.5 gives -1.
float WaveAt(Wave wave, float phase) {
    switch (wave) {
    case Wave::Sine:
        return std::sin(kTwoPi * phase);
    case Wave::Triangle:
        return 4.0f * std::abs(phase - 0.5f) - 1.0f;
    case Wave::Saw:
        return 2.0f * phase - 1.0f;
    case Wave::Square:
        return phase < 0.5f ? 1.0f : -1.0f;
    }
    return 0.0f;
}

// Adds up the phase sample by sample instead of multiplying frequency by time, which would make
// the wave jump while the frequency sweeps.
void FillTone(std::vector<float>& buf, const Layer& l, float pitch, int rate) {
    double phase = 0.0;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        float f = l.freq.At(t) * pitch;
        if (l.vibrato.rate > 0.0f && l.vibrato.depth != 0.0f) {
            // Twelve semitones make an octave, so a depth of 12 swings the frequency between half
            // and double.
            f *= std::exp2(l.vibrato.depth * std::sin(kTwoPi * l.vibrato.rate * t) / 12.0f);
        }
        buf[i] = WaveAt(l.wave, static_cast<float>(phase));
        phase += static_cast<double>(f) / rate;
        // Wrapping keeps the phase in the range WaveAt expects and stops it losing precision in
        // long tones.
        phase -= std::floor(phase);
    }
}

void FillModes(std::vector<float>& buf, const Layer& l, float pitch, int rate) {
    std::fill(buf.begin(), buf.end(), 0.0f);
    for (const Mode& m : l.modes) {
        const double w = kTwoPi * m.freq * pitch / rate;
        // The factor per sample that brings the level to 1/e after `decay` seconds. With no decay
        // it is 0, and as the sine is 0 at the first sample, such a mode adds nothing.
        const double fall = m.decay > 0.0f ? std::exp(-1.0 / (m.decay * rate)) : 0.0;
        double level = m.gain;
        // Stops once the mode has faded to almost nothing, which saves work on short modes in long
        // layers: a gain of 1 with a decay of 0.1 s ends after about 1.15 s.
        for (std::size_t i = 0; i < buf.size() && level > 1e-5; ++i) {
            buf[i] += static_cast<float>(level * std::sin(w * static_cast<double>(i)));
            level *= fall;
        }
    }
}

void FillCrackle(std::vector<float>& buf, float density, int rate, Rng& rng) {
    const float chance = density / static_cast<float>(rate);
    for (float& s : buf) {
        // A quiet sample takes one draw and a click takes two, so changing the density also shifts
        // the random stream for whatever is rendered later.
        s = rng.Unit() < chance ? rng.Bipolar() : 0.0f;
    }
}

/// Amplitude from a smooth random walk: new targets `rate` times a second,
/// blended with a raised cosine.
void ApplyWobble(std::vector<float>& buf, const Modulation& m, int rate, Rng& rng) {
    // Returns before any draw, so a layer without wobble leaves the random stream where it was.
    if (m.rate <= 0.0f || m.depth <= 0.0f) {
        return;
    }
    const float period = static_cast<float>(rate) / m.rate;
    float from = rng.Unit();
    float to = rng.Unit();
    float pos = 0.0f;
    for (float& s : buf) {
        float k = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * pos / period);
        float v = from + (to - from) * k;
        s *= 1.0f - m.depth * v;
        pos += 1.0f;
        if (pos >= period) {
            // Carries the remainder over, so that a period of a fractional number of samples, such
            // as 44100 / 8 = 5512.5, keeps its average rate.
            pos -= period;
            from = to;
            to = rng.Unit();
        }
    }
}

void ApplyTremolo(std::vector<float>& buf, const Modulation& m, int rate) {
    if (m.rate <= 0.0f || m.depth <= 0.0f) {
        return;
    }
    for (std::size_t i = 0; i < buf.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        // The factor moves between 1 - depth and 1, so tremolo only ever lowers the level.
        buf[i] *= 1.0f - m.depth * (0.5f + 0.5f * std::sin(kTwoPi * m.rate * t));
    }
}

/// Renders one placement of a layer and adds it into `out` at `offset`.
void AddInstance(std::vector<float>& out, const Layer& l, std::size_t offset, std::size_t count, float pitch,
                 float gain, int rate, Rng& rng) {
    std::vector<float> buf(count);
    switch (l.source) {
    case Source::Noise:
        FillNoise(buf, l.colour, rng);
        break;
    case Source::Tone:
        FillTone(buf, l, pitch, rate);
        break;
    case Source::Modes:
        FillModes(buf, l, pitch, rate);
        break;
    case Source::Crackle:
        FillCrackle(buf, l.density, rate, rng);
        break;
    }
    for (const Filter& f : l.filters) {
        Filter shifted = f;
        // The cutoff follows the pitch variation, so a shifted repeat keeps its character. Noise
        // and crackle do not use `pitch` themselves, so for them this is the variation's only
        // effect.
        shifted.cutoff = f.cutoff.Scaled(pitch);
        ApplyFilter(buf, shifted, rate);
    }
    ApplyTremolo(buf, l.tremolo, rate);
    ApplyWobble(buf, l.wobble, rate, rng);
    const float length = static_cast<float>(count) / static_cast<float>(rate);
    // Makes an input of 1 come out as 1 whatever the drive, while quieter samples are raised: with
    // a drive of 2, 0.5 becomes tanh(1) / tanh(2) = 0.79.
    const float driveNorm = l.drive > 0.0f ? 1.0f / std::tanh(l.drive) : 1.0f;
    for (std::size_t i = 0; i < count && offset + i < out.size(); ++i) {
        float s = buf[i];
        if (l.drive > 0.0f) {
            s = std::tanh(l.drive * s) * driveNorm;
        }
        float t = static_cast<float>(i) / static_cast<float>(rate);
        // The envelope is applied after the saturation, so the amount of distortion does not
        // change as the layer fades.
        out[offset + i] += s * l.envelope.At(t, length) * gain;
    }
}

void AddLayer(std::vector<float>& out, const Layer& l, float soundLength, int rate, Rng& rng) {
    // `soundLength` includes the crossfade tail of a loop, so an open-ended layer also fills the
    // samples that FoldLoop blends into the start.
    const float length = l.length >= 0.0f ? l.length : soundLength - l.start;
    const std::size_t count = SamplesFor(length, rate);
    const int times = std::max(1, l.repeat.count);
    for (int i = 0; i < times; ++i) {
        // The three draws are made for each repeat, even one that falls past the end and is
        // skipped, and in separate statements so that their order is fixed.
        float start = l.start + static_cast<float>(i) * l.repeat.interval + rng.Unit() * l.repeat.jitter;
        float gain = l.gain * (1.0f - rng.Unit() * l.repeat.gainJitter);
        float pitch = std::exp2(rng.Bipolar() * l.repeat.pitchJitter / 12.0f);
        std::size_t offset = SamplesFor(start, rate);
        if (offset < out.size() && count > 0) {
            AddInstance(out, l, offset, count, pitch, gain, rate, rng);
        }
    }
}

/// The end of a looping sound is faded into its start, so that the loop
/// point cannot be heard. `buf` holds `body + fade` samples; `fade` go.
void FoldLoop(std::vector<float>& buf, std::size_t body) {
    const std::size_t fade = buf.size() - body;
    for (std::size_t i = 0; i < fade; ++i) {
        float k = static_cast<float>(i) / static_cast<float>(fade);
        // At i = 0 the value comes wholly from buf[body], the sample that follows the last one
        // kept, so playback runs on unbroken across the loop point. The share of the tail then
        // falls steadily until the original start has taken over.
        buf[i] = buf[i] * k + buf[body + i] * (1.0f - k);
    }
    buf.resize(body);
}

} // namespace

std::uint64_t Rng::Next() {
    // The sum and the products are meant to wrap modulo 2^64. Changing any constant here would
    // alter every sound that uses random values.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float Rng::Unit() {
    // Keeps the top 24 bits, as many as a float holds exactly, so the result cannot round up to 1.
    return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
}

float Curve::At(float t) const {
    if (points.empty()) {
        return 0.0f;
    }
    if (t <= points.front().first) {
        return points.front().second;
    }
    // The search relies on points in ascending time. Two points at the same time make a step, and
    // the later one applies from that moment on.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& [t1, v1] = points[i];
        if (t < t1) {
            const auto& [t0, v0] = points[i - 1];
            float k = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
            // A ratio needs both ends above zero; otherwise the blend is linear. Halfway from 100
            // to 400 this gives 200, where a linear blend would give 250.
            if (v0 > 0.0f && v1 > 0.0f) {
                return v0 * std::pow(v1 / v0, k);
            }
            return v0 + (v1 - v0) * k;
        }
    }
    return points.back().second;
}

Curve Curve::Scaled(float factor) const {
    Curve c = *this;
    for (auto& p : c.points) {
        p.second *= factor;
    }
    return c;
}

float Envelope::At(float t, float length) const {
    float level = 1.0f;
    if (attack > 0.0f && t < attack) {
        level = t / attack;
    } else if (decay > 0.0f) {
        float d = t - attack;
        if (exponential) {
            level = sustain + (1.0f - sustain) * std::exp(-d / decay);
        } else {
            level = d >= decay ? sustain : 1.0f + (sustain - 1.0f) * (d / decay);
        }
    }
    float left = length - t;
    // The release multiplies the level reached so far, so it also closes a layer too short to
    // finish its attack or decay.
    if (release > 0.0f && left < release) {
        level *= std::max(0.0f, left / release);
    }
    return level;
}

void FillNoise(std::vector<float>& out, NoiseColour colour, Rng& rng) {
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    float brown = 0.0f;
    for (float& s : out) {
        const float w = rng.Bipolar();
        switch (colour) {
        case NoiseColour::White:
            s = w;
            break;
        case NoiseColour::Pink: // a sum of first-order filters, -3 dB per octave
            b0 = 0.99886f * b0 + w * 0.0555179f;
            b1 = 0.99332f * b1 + w * 0.0750759f;
            b2 = 0.96900f * b2 + w * 0.1538520f;
            b3 = 0.86650f * b3 + w * 0.3104856f;
            b4 = 0.55000f * b4 + w * 0.5329522f;
            b5 = -0.7616f * b5 - w * 0.0168980f;
            s = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f) * 0.2f;
            // Set after the sum, so that b6 contributes the noise value of the previous sample.
            b6 = w * 0.115926f;
            break;
        case NoiseColour::Brown: // leaky integral of white noise, -6 dB per octave
            // The division makes the sum leak, which keeps `brown` within [-1, 1] instead of
            // letting it wander off.
            brown = (brown + 0.02f * w) / 1.02f;
            s = brown * 3.5f;
            break;
        }
    }
}

void ApplyFilter(std::vector<float>& buf, const Filter& filter, int rate) {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    auto design = [&](float cutoff) {
        // Keeps the cutoff below half the sample rate, where the design formulas stop working, and
        // above 0. An empty curve reads as 0 and so becomes 10 Hz.
        double f = std::clamp(static_cast<double>(cutoff), 10.0, 0.45 * rate);
        double w0 = 2.0 * std::numbers::pi * f / rate;
        double cw = std::cos(w0);
        // The floor on q avoids a division by zero.
        double alpha = std::sin(w0) / (2.0 * std::max(0.05f, filter.q));
        double a0 = 1.0 + alpha;
        switch (filter.type) {
        case FilterType::Lowpass:
            b0 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
            b2 = b0;
            break;
        case FilterType::Highpass:
            b0 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
            b2 = b0;
            break;
        case FilterType::Bandpass:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            break;
        }
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 = -2.0 * cw / a0;
        a2 = (1.0 - alpha) / a0;
    };
    const bool sweeps = filter.cutoff.points.size() > 1;
    design(filter.cutoff.At(0.0f));
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        // A sweep gets new coefficients every 32 samples, about 0.7 ms at 44100, because a
        // redesign per sample would cost far more. The past inputs and outputs are kept, so the
        // signal carries on through each change.
        if (sweeps && i % 32 == 0) {
            design(filter.cutoff.At(static_cast<float>(i) / static_cast<float>(rate)));
        }
        double x = buf[i];
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        buf[i] = static_cast<float>(y);
    }
}

std::vector<float> Render(const Recipe& recipe) {
    const std::size_t body = SamplesFor(recipe.length, recipe.rate);
    // Limited to the body's length, since FoldLoop blends the tail into the same number of samples
    // at the start.
    const std::size_t fade = std::min(body, SamplesFor(recipe.loopCrossfade, recipe.rate));
    std::vector<float> out(body + fade, 0.0f);
    Rng rng(recipe.seed);
    const float renderLength = static_cast<float>(out.size()) / static_cast<float>(recipe.rate);
    for (const Layer& l : recipe.layers) {
        AddLayer(out, l, renderLength, recipe.rate, rng);
    }
    // Take out the slow drift that brown noise and rumbles leave (below ~7 Hz).
    float x1 = 0.0f, y1 = 0.0f;
    // Runs over body and tail as one stretch before the fold, so the two still meet without a jump
    // once filtered.
    for (float& s : out) {
        float y = s - x1 + 0.999f * y1;
        x1 = s;
        y1 = y;
        s = y;
    }
    if (fade > 0) {
        FoldLoop(out, body);
    } else {
        // A few milliseconds of fade at both ends, so that no sound starts or
        // stops with a click.
        const std::size_t edge =
            std::min<std::size_t>(out.size() / 4, static_cast<std::size_t>(recipe.rate / 500));
        // The first and last samples become 0. Limiting the edge to a quarter of the sound keeps
        // the two ramps apart in very short ones; at 44100 the usual edge is 88 samples, about 2
        // ms.
        for (std::size_t i = 0; i < edge; ++i) {
            float k = static_cast<float>(i) / static_cast<float>(edge);
            out[i] *= k;
            out[out.size() - 1 - i] *= k;
        }
    }
    float peak = 0.0f;
    for (float s : out) {
        peak = std::max(peak, std::abs(s));
    }
    // Scaling comes last because the fold and the fades can change the peak. Near silence is left
    // alone, as dividing by almost 0 would blow it up.
    if (peak > 1e-9f && std::isfinite(peak)) {
        const float scale = recipe.peak / peak;
        for (float& s : out) {
            s *= scale;
        }
    }
    return out;
}

float Rms(const float* samples, std::size_t count) {
    if (count == 0) {
        return 0.0f;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

float MagnitudeAt(const float* samples, std::size_t count, float freq, int rate) {
    if (count == 0) {
        return 0.0f;
    }
    const double w = 2.0 * std::numbers::pi * freq / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double s = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude follows from the last two filter states alone. Rounding can push it
    // slightly below 0, hence the max before the root.
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return static_cast<float>(std::sqrt(std::max(0.0, power)) / static_cast<double>(count));
}

} // namespace platform::synth
