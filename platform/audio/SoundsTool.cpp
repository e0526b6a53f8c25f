/*
 * Turns command-line arguments into one of three jobs on a sound set: listing names and lengths,
 * writing WAV files, or printing measurements of each sound. The arguments are parsed in full
 * first, then the sound set is opened and the requested names are looked up; apart from the help
 * text, results are printed only after that. The listing needs the recipes alone, while the other
 * two jobs fetch the clip of each name. LevelBar and MedianFrequency supply the last two columns
 * of the description, using the synthesiser's measuring functions. Results and error messages go
 * to separate streams, and the return value is the exit code.
 */
#include "platform/audio/SoundsTool.h"

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/SoundSet.h"
#include "platform/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

namespace platform {

namespace {

const char* kUsage = "usage: unhooked-sounds --list\n"
                     "       unhooked-sounds --out DIR [names...]\n"
                     "       unhooked-sounds --describe [names...]\n"
                     "options: --sounds FILE   read another sound set than content/audio/sounds.json\n";

/// Level over ten slices of the sound, as a bar of digits 0..9.
std::string LevelBar(const AudioClip& clip) {
    const auto& s = clip.samples();
    std::string bar;
    // The minimum of 1 keeps the loop moving for clips of under twenty samples. A size that does
    // not divide evenly adds a shorter slice at the end: 1010 samples give slices of 50 and a last
    // one of 10.
    const std::size_t slice = std::max<std::size_t>(1, s.size() / 20);
    for (std::size_t i = 0; i < s.size(); i += slice) {
        float rms = synth::Rms(s.data() + i, std::min(slice, s.size() - i));
        // An RMS of 0.5 or more shows as 9; an RMS of 0.1 gives 0.1 / 0.5 * 9 = 1.8, which rounds
        // to 2.
        int level = std::clamp(static_cast<int>(std::lround(rms / 0.5f * 9.0f)), 0, 9);
        bar += static_cast<char>('0' + level);
    }
    return bar;
}

/// The frequency below which half of the sound's energy lies (measured at
/// third-octave steps over the loudest second).
float MedianFrequency(const AudioClip& clip) {
    const auto& s = clip.samples();
    const std::size_t window = std::min<std::size_t>(s.size(), static_cast<std::size_t>(clip.sampleRate()));
    std::size_t best = 0;
    float bestRms = -1.0f;
    // The step is at least 1 because an empty clip has a window of 0 and would otherwise never
    // leave the loop.
    for (std::size_t at = 0; at + window <= s.size(); at += std::max<std::size_t>(1, window / 4)) {
        float r = synth::Rms(s.data() + at, window);
        if (r > bestRms) {
            bestRms = r;
            best = at;
        }
    }
    std::vector<std::pair<float, float>> bands;
    float total = 0.0f;
    // Stops at 0.45 of the sample rate (19845 Hz at 44100), a little below the highest frequency
    // the samples can hold.
    for (float f = 31.5f; f < static_cast<float>(clip.sampleRate()) * 0.45f; f *= std::cbrt(2.0f)) {
        float m = synth::MagnitudeAt(s.data() + best, window, f, clip.sampleRate());
        // Energy per band grows with the band's width (a third of an octave).
        float e = m * m * f;
        bands.emplace_back(f, e);
        total += e;
    }
    float sum = 0.0f;
    for (const auto& [f, e] : bands) {
        sum += e;
        // The result is one of the band frequencies, so it is no finer than a third of an octave.
        // For a silent clip the total is 0 and the first band, 31.5, already meets the test.
        if (sum >= total / 2.0f) {
            return f;
        }
    }
    return 0.0f;
}

} // namespace

int RunSoundsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string mode;
    std::string outDir;
    std::filesystem::path soundsFile = SoundSetPath(UNHOOKED_CONTENT_DIR);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        if (a == "--list" || a == "--describe" || a == "--out") {
            // Giving the same mode twice is refused too, since the test is only whether one has
            // been set.
            if (!mode.empty()) {
                err << "unhooked-sounds: choose one of --list, --out and --describe\n" << kUsage;
                return 2;
            }
            mode = a;
            if (a == "--out") {
                if (i + 1 >= args.size()) {
                    err << "unhooked-sounds: --out needs a folder\n";
                    return 2;
                }
                outDir = args[++i];
            }
        } else if (a == "--sounds") {
            if (i + 1 >= args.size()) {
                err << "unhooked-sounds: --sounds needs a file\n";
                return 2;
            }
            soundsFile = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            err << "unhooked-sounds: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            names.push_back(a);
        }
    }
    if (mode.empty()) {
        err << kUsage;
        return 2;
    }
    try {
        if (!std::filesystem::exists(soundsFile)) {
            err << soundsFile.string() << ": cannot read the file\n";
            return 2;
        }
        AudioLibrary library(soundsFile);
        if (names.empty()) {
            names = library.Names();
        }
        // All names are checked before the first is handled, so a misspelt one stops the run
        // before any file is written.
        for (const std::string& n : names) {
            if (!library.Recipe(n)) {
                err << soundsFile.string() << ": no sound named \"" << n << "\"\n";
                return 2;
            }
        }
        if (mode == "--list") {
            for (const std::string& n : names) {
                out << n << "\t" << library.Recipe(n)->length << " s\n";
            }
            return 0;
        }
        if (mode == "--out") {
            std::filesystem::create_directories(outDir);
        }
        for (const std::string& n : names) {
            AudioClip& clip = library.Get(n);
            if (mode == "--out") {
                std::filesystem::path file = std::filesystem::path(outDir) / (n + ".wav");
                WriteWav(file, clip);
                out << file.string() << "\n";
            } else {
                float peak = 0.0f;
                for (float s : clip.samples()) {
                    peak = std::max(peak, std::abs(s));
                }
                // The precision stays set on the stream, so each line asks for 2 again after the
                // median column of the line before has set it to 0.
                out << std::left << std::setw(16) << n << std::right << std::fixed << std::setprecision(2)
                    << std::setw(6) << clip.length() << " s  peak " << peak << "  rms "
                    << synth::Rms(clip.samples().data(), clip.samples().size()) << "  median "
                    << std::setprecision(0) << std::setw(5) << MedianFrequency(clip) << " Hz  "
                    << LevelBar(clip) << "\n";
            }
        }
    } catch (const ContentError& e) {
        err << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        // Other exceptions end here with code 1, such as the runtime_error of WriteWav or a
        // failure to create the output folder.
        err << "unhooked-sounds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace platform
