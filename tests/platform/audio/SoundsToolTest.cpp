// The sound tool: lists the set and writes every sound to a WAV file that
// a player can open (a RIFF header that matches the clip).

#include "tests/support/EngineFixture.h"

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/SoundSet.h"
#include "platform/audio/SoundsTool.h"
#include "platform/audio/Wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

using namespace platform;

// Checks the sound tool from outside as a separate program and from inside as a plain function
// call. The first test lets the program export the whole set, then loads the same set through
// AudioLibrary and hands each clip with its file to ExpectWavOf, which reads the header through
// U32, U16 and Tag. The second captures the function's text output and looks at which files
// appear. Each test writes into its own temporary directory.
extern char** environ;

namespace {

// Little-endian: the loop starts at the highest byte, so 24 00 00 00 in hex reads as 36. The cast
// to an unsigned byte stops a negative char from smearing its sign over the upper bits. The caller
// makes sure that at + 3 is inside the buffer.
std::uint32_t U32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}
std::uint16_t U16(const std::vector<char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      (static_cast<std::uint8_t>(b[at + 1]) << 8));
}
std::string Tag(const std::vector<char>& b, std::size_t at) {
    // The explicit length matters, because a tag in the file has no terminating zero.
    return std::string(b.data() + at, 4);
}

/// Runs a program (no shell) and returns its exit code.
int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // The array must end in a null pointer. The other entries borrow the text of args, which
    // outlives the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number directly, and takes a path without searching PATH.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal gives -1, so it can't pass for an expected 0 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Checks one WAV file against the clip it was made from.
void ExpectWavOf(const std::filesystem::path& file, const AudioClip& clip) {
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixed offsets below need these 44 bytes. A failed ASSERT leaves only this helper, not
    // the calling test.
    ASSERT_GE(b.size(), 44u) << file;
    const std::uint32_t data = static_cast<std::uint32_t>(clip.frames() * clip.channels() * 2);
    EXPECT_EQ(Tag(b, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 + data - 8.
    EXPECT_EQ(U32(b, 4), 36 + data);
    EXPECT_EQ(Tag(b, 8), "WAVE");
    EXPECT_EQ(Tag(b, 12), "fmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1u); // PCM
    EXPECT_EQ(U16(b, 22), clip.channels());
    EXPECT_EQ(U32(b, 24), static_cast<std::uint32_t>(clip.sampleRate()));
    EXPECT_EQ(U32(b, 28), static_cast<std::uint32_t>(clip.sampleRate() * clip.channels() * 2));
    EXPECT_EQ(U16(b, 34), 16u);
    EXPECT_EQ(Tag(b, 36), "data");
    EXPECT_EQ(U32(b, 40), data);
    EXPECT_EQ(b.size(), 44u + data) << file;
}

} // namespace

TEST(SoundsToolTest, WritesEverySoundOfTheSetToAWavFile) {
#ifndef UNHOOKED_SOUNDS_TOOL
    GTEST_SKIP() << "built without the sound tool";
#else
    testing_support::TempDir dir;
    ASSERT_EQ(RunProgram({UNHOOKED_SOUNDS_TOOL, "--out", dir.path().string()}), 0);
    AudioLibrary library(SoundSetPath(UNHOOKED_CONTENT_DIR), testing_support::SharedSamples());
    std::vector<std::string> names = library.Names();
    // An empty set would let the comparisons below pass without checking a file.
    ASSERT_GE(names.size(), 30u);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, names.size());
    for (const std::string& n : names) {
        ExpectWavOf(dir.path() / (n + ".wav"), library.Get(n));
    }
    // Bad command lines are refused with exit code 2.
    EXPECT_EQ(RunProgram({UNHOOKED_SOUNDS_TOOL, "--out"}), 2);
    EXPECT_EQ(RunProgram({UNHOOKED_SOUNDS_TOOL, "--out", dir.path().string(), "NoSuchSound"}), 2);
    EXPECT_EQ(RunProgram({UNHOOKED_SOUNDS_TOOL, "--bogus"}), 2);
#endif
}

TEST(SoundsToolTest, ListsTheSetAndWritesTheNamedSoundsOnly) {
    testing_support::TempDir dir;
    std::ostringstream out, err;
    ASSERT_EQ(RunSoundsTool({"--list"}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("Footstep1\t0.3 s\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("HallAmbience\t40 s\n"), std::string::npos);

    std::ostringstream out2;
    ASSERT_EQ(RunSoundsTool({"--out", dir.path().string(), "Click", "Jump"}, out2, err), 0) << err.str();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Click.wav"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Jump.wav"));
    // Shows that the names on the command line limit what is written.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Land.wav"));

    // A broken sound set names its file and place.
    std::ofstream(dir.path() / "bad.json")
        << R"({"sounds": {"X": {"length": 1, "layers": [{"source": "hum"}]}}})";
    // The temporary stream above closed at its semicolon, so the tool finds the file complete.
    std::ostringstream err2;
    EXPECT_EQ(RunSoundsTool({"--list", "--sounds", (dir.path() / "bad.json").string()}, out, err2), 2);
    EXPECT_NE(err2.str().find("bad.json: sounds.X.layers[0].source"), std::string::npos) << err2.str();
}
