#pragma once
// The game's real sound output with no sound card: OpenAL Soft's wave writer,
// chosen by a configuration file (ALSOFT_CONF), records what it plays into a
// WAV file. Frames run in real time, since the library mixes on its own clock.

#include "tests/support/EngineFixture.h"

#include "platform/audio/Mixer.h"
#include "platform/audio/OpenAlBackend.h"
#include "platform/audio/Wav.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace testing_support {

class WaveOutput {
public:
    /// The library reads its configuration once, when a device is first
    /// opened; every output of the process records into the same file.
    WaveOutput() {
        static TempDir dir;
        static bool configured = [] {
            std::ofstream(dir.path() / "alsoft.conf")
                << "drivers=wave\n[wave]\nfile=" << (dir.path() / "heard.wav").string() << "\n";
            setenv("ALSOFT_CONF", (dir.path() / "alsoft.conf").c_str(), 1);
            return true;
        }();
        (void)configured;
        file_ = dir.path() / "heard.wav";
    }

    /// Opens the output on `engine`'s mixer (a new recording).
    platform::OpenAlBackend& Open(platform::Engine& engine) {
        auto backend = std::make_unique<platform::OpenAlBackend>();
        platform::OpenAlBackend* out = backend.get();
        EXPECT_TRUE(engine.Require<platform::Mixer>().SetBackend(std::move(backend)))
            << "the wave writer opens";
        return *out;
    }

    /// Runs frames of real time until `done` or `seconds` have passed.
    static void RunUntil(platform::Engine& engine, const std::function<bool()>& done, double seconds) {
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        while (!done() &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            auto now = std::chrono::steady_clock::now();
            engine.RunFrame(std::chrono::duration<float>(now - last).count());
            last = now;
        }
    }

    /// Closes the output and reads what it recorded.
    platform::WavSound Close(platform::Engine& engine) {
        engine.Require<platform::Mixer>().SetBackend(std::make_unique<platform::SilentAudioBackend>());
        return platform::ReadWav(file_);
    }

    /// The loudest sample of each channel (left, right).
    static std::pair<float, float> Peaks(const platform::WavSound& s) {
        std::pair<float, float> peak{0.0f, 0.0f};
        for (std::size_t i = 0; s.channels >= 2 && i + 1 < s.samples.size();
             i += static_cast<std::size_t>(s.channels)) {
            peak.first = std::max(peak.first, std::abs(s.samples[i]));
            peak.second = std::max(peak.second, std::abs(s.samples[i + 1]));
        }
        return peak;
    }

private:
    std::filesystem::path file_;
};

} // namespace testing_support
