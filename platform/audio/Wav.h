#pragma once
// WAV files of clips, so that a person can listen to the synthesised sounds:
// 16-bit PCM, the clip's own rate and channels, a plain RIFF header.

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

} // namespace platform
