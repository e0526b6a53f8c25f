/*
 * Converts clips to 16-bit PCM WAV bytes and reads WAV files back into float samples. EncodeWav
 * builds the whole file in memory and WriteWav stores it with one write. ReadWav loads a whole
 * file, walks its chunks and returns at the first sample data, which must come after a format
 * chunk. Numbers are put together byte by byte in the format's little-endian order, so the byte
 * order of the host does not matter. Failures are thrown as runtime_error with the file's name.
 */
#include "platform/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace platform {

namespace {
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
    }
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies exactly four characters and no terminator, so shorter tags must be padded with a space,
// as in "fmt ".
void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}
} // namespace

std::vector<std::uint8_t> EncodeWav(const AudioClip& clip) {
    const auto channels = static_cast<std::uint16_t>(clip.channels());
    const auto rate = static_cast<std::uint32_t>(clip.sampleRate());
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples().size() * 2);
    std::vector<std::uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // Counts everything after the tag and this size field: 1000 samples make 2000 data bytes, 2036
    // here and a file of 2044.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1); // PCM
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second, followed by bytes per frame: 88200 and 2 for mono at 44100.
    Put32(b, rate * channels * 2);
    Put16(b, static_cast<std::uint16_t>(channels * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (float s : clip.samples()) {
        // Clamping first keeps louder samples from wrapping round to the opposite sign. Full scale
        // becomes 32767, which ReadWav returns as 32767 / 32768, just under 1.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return b;
}

void WriteWav(const std::filesystem::path& file, const AudioClip& clip) {
    std::vector<std::uint8_t> bytes = EncodeWav(clip);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed through the write, so this one test covers both
    // cases.
    if (!out) {
        throw std::runtime_error(file.string() + ": cannot write the file");
    }
}

namespace {
// Does no bounds check: the caller must make sure that four bytes exist from `at`.
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
} // namespace

WavSound ReadWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error(file.string() + ": cannot read the file");
    }
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Always throws, so the code after a failed check is never reached.
    auto fail = [&](const std::string& what, std::size_t at) {
        throw std::runtime_error(file.string() + ": byte " + std::to_string(at) + ": " + what);
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        fail("not a RIFF/WAVE file", 0);
    }
    WavSound out;
    int format = 0;
    int bits = 0;
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = Get32(b, at + 4);
        std::size_t body = at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            // Both tests are needed before the fixed offsets below are read: 16 bytes cover the
            // plain header, and the chunk must lie within the file.
            if (size < 16 || body + size > b.size()) {
                fail("the format chunk is cut short", at);
            }
            format = Get16(b, body);
            out.channels = Get16(b, body + 2);
            out.rate = static_cast<int>(Get32(b, body + 4));
            bits = Get16(b, body + 14);
            // The size of at least 40 guarantees that the sub-format at offset 24 lies inside the
            // chunk.
            if (format == 0xFFFE && size >= 40) {
                format = Get16(b, body + 24); // the extensible header's sub-format
            }
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!haveFormat) {
                fail("sample data before the format chunk", at);
            }
            const bool pcm16 = format == 1 && bits == 16;
            const bool float32 = format == 3 && bits == 32;
            if ((!pcm16 && !float32) || out.channels < 1 || out.rate < 1) {
                fail("only 16-bit PCM and 32-bit float sound is read (format " + std::to_string(format) + ", " +
                         std::to_string(bits) + " bits)",
                     at);
            }
            // A size of 0 is taken to mean the rest of the file, and a size that runs past the end
            // is cut to what is there.
            std::size_t bytes = std::min<std::size_t>(size == 0 ? b.size() : size, b.size() - body);
            const std::size_t width = pcm16 ? 2 : 4;
            // Drops an incomplete last frame, so each channel gets the same number of samples: 10
            // bytes of 16-bit stereo are cut to 8.
            bytes -= bytes % (width * static_cast<std::size_t>(out.channels));
            out.samples.reserve(bytes / width);
            for (std::size_t i = body; i < body + bytes; i += width) {
                if (pcm16) {
                    out.samples.push_back(static_cast<float>(static_cast<std::int16_t>(Get16(b, i))) / 32768.0f);
                } else {
                    std::uint32_t word = Get32(b, i);
                    float v = 0.0f;
                    // Copies the bit pattern into the float; a cast would convert the integer's
                    // value instead.
                    std::memcpy(&v, &word, sizeof v);
                    out.samples.push_back(v);
                }
            }
            return out;
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: a chunk at
        // 12 with size 5 puts the next at 12 + 8 + 5 + 1 = 26.
        at = body + size + (size & 1);
    }
    fail("no sample data", b.size());
    return out;
}

} // namespace platform
