#pragma once
// WAV files of clips, so that a person can listen to the synthesised sounds:
// 16-bit PCM, the clip's own rate and channels, a plain RIFF header. And
// reading WAV files back (what the sound output recorded with its wave
// writer): 16-bit PCM or 32-bit float, plain or extensible headers.

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

/// The whole file: the 44-byte RIFF/WAVE header and the samples, clamped
/// to -1..1 and rounded to 16 bits.
std::vector<std::uint8_t> EncodeWav(const AudioClip& clip);
/// Writes the file; throws std::runtime_error naming it when it cannot.
void WriteWav(const std::filesystem::path& file, const AudioClip& clip);

struct WavSound {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; ///< frames × channels, interleaved, -1..1
};
/// Reads a WAV file; throws std::runtime_error naming the file and what is
/// wrong with it. A data chunk whose size was never written (the writer
/// stopped early) runs to the end of the file.
WavSound ReadWav(const std::filesystem::path& file);

} // namespace platform
