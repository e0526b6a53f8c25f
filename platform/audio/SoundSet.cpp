/*
 * Turns a JSON description of sounds into synth recipes, checking every value on the way; it makes
 * no samples itself. LoadSoundSet reads the file, ReadSoundSet walks its "sounds" object, and a
 * Reader goes down from recipe to layer to envelope, filters, modes and curves. Each step passes
 * on a place string that grows as it descends, such as sounds.door.layers[0].filter.cutoff, so an
 * error can name its exact spot. The first fault throws ContentError, so a caller gets the whole
 * set or nothing.
 */
#include "platform/audio/SoundSet.h"

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/ContentLibrary.h"

#include <cmath>
#include <initializer_list>
#include <set>

namespace platform {

using nlohmann::json;
using namespace synth;

namespace {

/// Walks the file and names the place of every error.
class Reader {
public:
    // The name is only used to begin error messages; the Reader opens no file.
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Never returns, which is why callers go straight on after a check without an else. A recipe
    // with no length reads as: sounds.json: sounds.door: missing "length".
    [[noreturn]] void Fail(const std::string& place, const std::string& message) const {
        throw ContentError(file_ + ": " + place + ": " + message);
    }

    const json& Object(const json& v, const std::string& place) const {
        if (!v.is_object()) {
            Fail(place, std::string("expected an object, found ") + v.type_name());
        }
        return v;
    }

    /// Unknown keys are errors: a misspelt setting would otherwise be ignored.
    void OnlyKeys(const json& obj, const std::string& place, std::initializer_list<const char*> keys) const {
        std::set<std::string> allowed(keys.begin(), keys.end());
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (!allowed.count(it.key())) {
                Fail(place + "." + it.key(), "unknown setting");
            }
        }
    }

    // Reads an optional number. The range is checked only for a value that is written in the file.
    float Number(const json& obj, const std::string& place, const char* key, float fallback, float lo,
                 float hi) const {
        auto it = obj.find(key);
        if (it == obj.end()) {
            // The fallback skips the range check on purpose of use: a layer's length falls back to
            // -1 although the file may only give 0 or more, so absent can be told from any written
            // value.
            return fallback;
        }
        const std::string at = place + "." + key;
        if (!it->is_number()) {
            Fail(at, std::string("expected a number, found ") + it->type_name());
        }
        double d = it->get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) {
            Fail(at, "expected a number from " + Text(lo) + " to " + Text(hi) + ", found " + it->dump());
        }
        return static_cast<float>(d);
    }

    // The 0 handed to Number as a fallback is never used, because the key is known to be there by
    // then.
    float Required(const json& obj, const std::string& place, const char* key, float lo, float hi) const {
        if (!obj.contains(key)) {
            Fail(place, std::string("missing \"") + key + "\"");
        }
        return Number(obj, place, key, 0.0f, lo, hi);
    }

    int Integer(const json& obj, const std::string& place, const char* key, int fallback, int lo,
                int hi) const {
        auto it = obj.find(key);
        if (it == obj.end()) {
            return fallback;
        }
        // The type test comes first so that get is only called on an integer; 2.0 is refused
        // because JSON holds it as a floating value. Comparing as long long lets 3000000000 be
        // seen as too large before it is narrowed to int.
        if (!it->is_number_integer() || it->get<long long>() < lo || it->get<long long>() > hi) {
            Fail(place + "." + key, "expected a whole number from " + std::to_string(lo) + " to " +
                                        std::to_string(hi) + ", found " + it->dump());
        }
        return it->get<int>();
    }

    // Maps a word to its value by exact, case-sensitive match. A missing key gives the fallback,
    // while a wrong word or a value that is not a string fails with the full list of choices.
    template <class E>
    E Choice(const json& obj, const std::string& place, const char* key, E fallback,
             std::initializer_list<std::pair<const char*, E>> names) const {
        auto it = obj.find(key);
        if (it == obj.end()) {
            return fallback;
        }
        std::string list;
        if (it->is_string()) {
            for (const auto& [n, e] : names) {
                if (*it == n) {
                    return e;
                }
            }
        }
        for (const auto& [n, e] : names) {
            list += std::string(list.empty() ? "" : ", ") + "\"" + n + "\"";
        }
        // Needs no return after it, since Fail always throws. For a curve of "Exp" it says:
        // expected one of "exp", "linear", found "Exp".
        Fail(place + "." + key, "expected one of " + list + ", found " + it->dump());
    }

    /// A number, or breakpoints [[seconds, value], ...] in time order.
    Curve ReadCurve(const json& obj, const std::string& place, const char* key, float fallback, float lo,
                    float hi) const {
        auto it = obj.find(key);
        // Number covers both cases, the fallback for a missing key and the range check for a plain
        // number, and the result becomes a constant curve.
        if (it == obj.end() || it->is_number()) {
            return Curve::Constant(Number(obj, place, key, fallback, lo, hi));
        }
        const std::string at = place + "." + key;
        // An empty list is refused, so a curve read from breakpoints has at least one point.
        if (!it->is_array() || it->empty()) {
            Fail(at, "expected a number or a list of [seconds, value] pairs");
        }
        Curve c;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& p = (*it)[i];
            const std::string pat = at + "[" + std::to_string(i) + "]";
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
                Fail(pat, "expected [seconds, value]");
            }
            float t = p[0].get<float>();
            float v = p[1].get<float>();
            // Points are stored in file order and never sorted, so this check is what keeps them
            // in time order. Equal times pass: [[0.1, 200], [0.1, 400]] is accepted, while 0.2
            // followed by 0.1 fails.
            if (!std::isfinite(t) || t < 0.0f || (!c.points.empty() && t < c.points.back().first)) {
                Fail(pat, "times must be 0 or more and in order");
            }
            if (!std::isfinite(v) || v < lo || v > hi) {
                Fail(pat, "value out of range " + Text(lo) + " to " + Text(hi));
            }
            c.points.emplace_back(t, v);
        }
        return c;
    }

    // The caller sets the depth limit because it differs by use: 24 for vibrato, 1 for tremolo and
    // wobble. A missing key gives the default Modulation, and an empty object gives rate and depth
    // 0.
    Modulation ReadModulation(const json& layer, const std::string& place, const char* key,
                              float maxDepth) const {
        Modulation m;
        auto it = layer.find(key);
        if (it == layer.end()) {
            return m;
        }
        const std::string at = place + "." + key;
        Object(*it, at);
        OnlyKeys(*it, at, {"rate", "depth"});
        m.rate = Number(*it, at, "rate", 0.0f, 0.0f, 1000.0f);
        m.depth = Number(*it, at, "depth", 0.0f, 0.0f, maxDepth);
        return m;
    }

    Envelope ReadEnvelope(const json& layer, const std::string& place) const {
        Envelope e;
        auto it = layer.find("envelope");
        if (it == layer.end()) {
            return e;
        }
        const std::string at = place + ".envelope";
        Object(*it, at);
        OnlyKeys(*it, at, {"attack", "decay", "sustain", "release", "curve"});
        // Each fallback is the Envelope's own default, so a file may set only the attack and leave
        // the other times as they are.
        e.attack = Number(*it, at, "attack", e.attack, 0.0f, 600.0f);
        e.decay = Number(*it, at, "decay", e.decay, 0.0f, 600.0f);
        e.sustain = Number(*it, at, "sustain", e.sustain, 0.0f, 1.0f);
        e.release = Number(*it, at, "release", e.release, 0.0f, 600.0f);
        // The two words stand for a bool. An envelope that does not name its curve is exponential.
        e.exponential = Choice(*it, at, "curve", true, {{"exp", true}, {"linear", false}});
        return e;
    }

    // Takes its finished place string from the caller, who knows whether this is the single filter
    // or an entry of the list.
    Filter ReadFilter(const json& f, const std::string& at) const {
        Object(f, at);
        OnlyKeys(f, at, {"type", "cutoff", "q"});
        Filter out;
        // Type and cutoff have no default for the file to lean on. The fallbacks passed to Choice
        // and ReadCurve below are therefore never used; only q may be left out.
        if (!f.contains("type")) {
            Fail(at, "missing \"type\"");
        }
        out.type = Choice(f, at, "type", FilterType::Lowpass,
                          {{"lowpass", FilterType::Lowpass},
                           {"highpass", FilterType::Highpass},
                           {"bandpass", FilterType::Bandpass}});
        if (!f.contains("cutoff")) {
            Fail(at, "missing \"cutoff\"");
        }
        out.cutoff = ReadCurve(f, at, "cutoff", 1000.0f, 10.0f, 24000.0f);
        out.q = Number(f, at, "q", out.q, 0.1f, 50.0f);
        return out;
    }

    // Unlike the other optional parts, a missing or empty list is an error here, so this may only
    // be called for a layer whose source is modes.
    std::vector<Mode> ReadModes(const json& layer, const std::string& place) const {
        auto it = layer.find("modes");
        const std::string at = place + ".modes";
        if (it == layer.end() || !it->is_array() || it->empty()) {
            Fail(at, "a modes layer needs a list of [frequency, gain, decay] resonances");
        }
        std::vector<Mode> modes;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& m = (*it)[i];
            const std::string mat = at + "[" + std::to_string(i) + "]";
            if (!m.is_array() || m.size() != 3 || !m[0].is_number() || !m[1].is_number() ||
                !m[2].is_number()) {
                Fail(mat, "expected [frequency, gain, decay]");
            }
            // The order in the file is frequency, gain, decay: [440, 0.5, 1.2] is 440 Hz at gain
            // 0.5 with a decay of 1.2 s.
            Mode mode{m[0].get<float>(), m[1].get<float>(), m[2].get<float>()};
            // Written as "not inside the range" so that NaN, which fails every comparison, is
            // refused as well. A gain of 0 is allowed but a decay of 0 is not.
            if (!(mode.freq >= 10.0f && mode.freq <= 20000.0f) ||
                !(mode.gain >= 0.0f && mode.gain <= 10.0f) || !(mode.decay > 0.0f && mode.decay <= 60.0f)) {
                Fail(mat, "frequency 10..20000 Hz, gain 0..10, decay above 0 up to 60 s");
            }
            modes.push_back(mode);
        }
        return modes;
    }

    // soundLength is the recipe's length after rounding to whole samples, and it limits where the
    // layer may start.
    Layer ReadLayer(const json& l, const std::string& at, float soundLength) const {
        Object(l, at);
        // A new layer setting must be added to this list as well as read below, or files that use
        // it are rejected. "note" is accepted and not read, so text there changes nothing.
        OnlyKeys(l, at,
                 {"source", "colour", "wave", "freq", "vibrato", "modes", "density", "start", "length",
                  "gain", "envelope", "filter", "filters", "tremolo", "wobble", "drive", "repeat", "note"});
        Layer layer;
        if (!l.contains("source")) {
            Fail(at, "missing \"source\" (noise, tone, modes or crackle)");
        }
        // The source has to be given, so Noise is only a formal fallback. The settings after it
        // are read whatever the source is, so a bad wave fails even in a noise layer.
        layer.source = Choice(l, at, "source", Source::Noise,
                              {{"noise", Source::Noise},
                               {"tone", Source::Tone},
                               {"modes", Source::Modes},
                               {"crackle", Source::Crackle}});
        layer.colour = Choice(
            l, at, "colour", NoiseColour::White,
            {{"white", NoiseColour::White}, {"pink", NoiseColour::Pink}, {"brown", NoiseColour::Brown}});
        layer.wave = Choice(l, at, "wave", Wave::Sine,
                            {{"sine", Wave::Sine},
                             {"triangle", Wave::Triangle},
                             {"saw", Wave::Saw},
                             {"square", Wave::Square}});
        layer.freq = ReadCurve(l, at, "freq", 440.0f, 1.0f, 20000.0f);
        layer.vibrato = ReadModulation(l, at, "vibrato", 24.0f);
        // Tone, noise and crackle layers have to skip this, as ReadModes would fail them for
        // having no list.
        if (layer.source == Source::Modes) {
            layer.modes = ReadModes(l, at);
        }
        layer.density = Number(l, at, "density", layer.density, 0.0f, 48000.0f);
        // In a sound of 2 s, a start of 3 is an error. The layer's length below is not tied to the
        // sound's and may run to 600 s.
        layer.start = Number(l, at, "start", 0.0f, 0.0f, soundLength);
        layer.length = Number(l, at, "length", -1.0f, 0.0f, 600.0f);
        layer.gain = Number(l, at, "gain", 1.0f, 0.0f, 100.0f);
        layer.envelope = ReadEnvelope(l, at);
        // Both keys may appear together: the single filter is stored first, then the list in its
        // own order.
        if (auto it = l.find("filter"); it != l.end()) {
            layer.filters.push_back(ReadFilter(*it, at + ".filter"));
        }
        if (auto it = l.find("filters"); it != l.end()) {
            if (!it->is_array()) {
                Fail(at + ".filters", "expected a list of filters");
            }
            for (std::size_t i = 0; i < it->size(); ++i) {
                layer.filters.push_back(ReadFilter((*it)[i], at + ".filters[" + std::to_string(i) + "]"));
            }
        }
        layer.tremolo = ReadModulation(l, at, "tremolo", 1.0f);
        layer.wobble = ReadModulation(l, at, "wobble", 1.0f);
        layer.drive = Number(l, at, "drive", 0.0f, 0.0f, 50.0f);
        // Without this key the layer keeps the default repeat. With it, the settings left out
        // become a count of 1 and zeros.
        if (auto it = l.find("repeat"); it != l.end()) {
            const std::string rat = at + ".repeat";
            Object(*it, rat);
            OnlyKeys(*it, rat, {"count", "interval", "jitter", "gainJitter", "pitchJitter"});
            layer.repeat.count = Integer(*it, rat, "count", 1, 1, 1000);
            layer.repeat.interval = Number(*it, rat, "interval", 0.0f, 0.0f, 600.0f);
            layer.repeat.jitter = Number(*it, rat, "jitter", 0.0f, 0.0f, 600.0f);
            layer.repeat.gainJitter = Number(*it, rat, "gainJitter", 0.0f, 0.0f, 1.0f);
            layer.repeat.pitchJitter = Number(*it, rat, "pitchJitter", 0.0f, 0.0f, 24.0f);
        }
        return layer;
    }

    // Builds one recipe. The order matters: the rate is needed to check the length, and the length
    // then bounds the crossfade and the start of each layer.
    Recipe ReadRecipe(const std::string& name, const json& s) const {
        const std::string at = "sounds." + name;
        Object(s, at);
        OnlyKeys(s, at, {"length", "rate", "seed", "peak", "loopCrossfade", "layers", "note"});
        Recipe r;
        r.name = name;
        r.rate = Integer(s, at, "rate", r.rate, 8000, 96000);
        // Called for its checks alone; the value it returns is a float and is dropped.
        Required(s, at, "length", 0.001f, 600.0f);
        // Read again as a double, because 600 s at 96000 is 57.6 million samples and a float
        // counts whole numbers exactly only up to about 16.7 million.
        double samples = s["length"].get<double>() * r.rate;
        // The tolerance absorbs decimals that binary cannot hold exactly. At 48000, a length of
        // 0.5 gives 24000 samples and passes; 0.33333 gives 15999.84 and fails.
        if (std::abs(samples - std::round(samples)) > 1e-3) {
            Fail(at + ".length",
                 "must be a whole number of samples at " + std::to_string(r.rate) + " per second");
        }
        // Keep the length exactly what the clip will hold.
        r.length = static_cast<float>(std::round(samples) / r.rate);
        // The upper limit is the largest int, and a seed below 0 is refused, so the cast to
        // unsigned cannot change the value.
        r.seed = static_cast<std::uint64_t>(Integer(s, at, "seed", 1, 0, 2147483647));
        r.peak = Number(s, at, "peak", r.peak, 0.0f, 0.99f);
        // At most half the sound: a loop of 2 s can crossfade over 1 s and no more.
        r.loopCrossfade = Number(s, at, "loopCrossfade", 0.0f, 0.0f, r.length / 2.0f);
        auto it = s.find("layers");
        if (it == s.end() || !it->is_array() || it->empty()) {
            Fail(at + ".layers", "expected a list of at least one layer");
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            r.layers.push_back(ReadLayer((*it)[i], at + ".layers[" + std::to_string(i) + "]", r.length));
        }
        return r;
    }

private:
    // Writes a limit for an error message without the trailing zeros of to_string: 24000.000000
    // becomes 24000 and 0.990000 becomes 0.99. It stops once the point is gone, so the zeros of
    // 24000 itself stay.
    static std::string Text(float v) {
        std::string s = std::to_string(v);
        while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
            bool dot = s.back() == '.';
            s.pop_back();
            if (dot) {
                break;
            }
        }
        return s;
    }
    std::string file_;
};

} // namespace

// Takes JSON that is already parsed; fileName only labels the errors. An empty "sounds" object
// gives an empty list.
std::vector<Recipe> ReadSoundSet(const json& doc, const std::string& fileName) {
    Reader r(fileName);
    // The tests depend on their order: indexing a const object by a key it lacks is undefined, so
    // contains must come first. Other keys at the top level are let through, unlike those inside a
    // sound.
    if (!doc.is_object() || !doc.contains("sounds") || !doc["sounds"].is_object()) {
        r.Fail("top level", "expected an object with a \"sounds\" object");
    }
    std::vector<Recipe> out;
    const json& sounds = doc["sounds"];
    // This json type keeps its keys sorted, so the recipes come out in order of name and not in
    // the order of the file.
    for (auto it = sounds.begin(); it != sounds.end(); ++it) {
        if (it.key().empty()) {
            r.Fail("sounds", "a sound needs a name");
        }
        out.push_back(r.ReadRecipe(it.key(), it.value()));
    }
    return out;
}

// The path is passed on as given, so each error from the Reader begins with it.
std::vector<Recipe> LoadSoundSet(const std::filesystem::path& file) {
    return ReadSoundSet(ReadJsonFile(file), file.string());
}

// Only puts the path together; it does not look whether the file exists.
std::filesystem::path SoundSetPath(const std::filesystem::path& contentDir) {
    return contentDir / "audio" / "sounds.json";
}

} // namespace platform
