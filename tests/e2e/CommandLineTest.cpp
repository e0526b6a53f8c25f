// The unhooked executable as a user runs it: help, the headless report, and
// the exit codes of bad command lines and bad content.

#include "tests/support/EngineFixture.h"
#include "tests/support/GameProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace {

using Result = testing_support::GameResult;
using testing_support::RunGame;

TEST(CommandLine, HelpDescribesEveryOption) {
    Result r = RunGame("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* option : {"--scene", "--controls", "--headless", "--seconds", "--frames", "--dt", "--seed",
                               "--input", "--record", "--data-dir", "--report", "--screenshot", "--hrtf",
                               "--render-scale", "--screenshot-every", "--screenshot-dir", "--exit-when-done",
                               "--help"}) {
        // A missing option is named in the failure, and the loop goes on to check the rest.
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

TEST(CommandLine, HeadlessRunPrintsTheReport) {
    testing_support::TempDir data;
    std::string scene = (testing_support::CoreFixtures() / "scenes" / "Menu.json").string();
    Result r = RunGame("--headless --content " + testing_support::CoreFixtures().string() + " --scene " + scene +
                   " --seconds 5 --report --data-dir " + data.path().string());
    ASSERT_EQ(r.code, 0) << r.out;
    // The parse starts at the first brace, so lines printed ahead of the report are skipped.
    // Nothing but JSON may follow it, or the parse throws.
    std::size_t brace = r.out.find('{');
    ASSERT_NE(brace, std::string::npos) << r.out;
    nlohmann::json j = nlohmann::json::parse(r.out.substr(brace));
    EXPECT_EQ(j["scene"], "Menu");
    // No --dt is passed, so the default step applies: 300 frames over 5 seconds is 60 a second.
    EXPECT_EQ(j["frames"], 300);
    EXPECT_NEAR(j["gameTime"].get<double>(), 5.0, 1e-3);
    EXPECT_TRUE(j["prefs"].is_object());
    EXPECT_TRUE(j.contains("player"));
    EXPECT_TRUE(j.contains("enemy"));
}

TEST(CommandLine, BadInputExitsWithCodeTwoAndNamesThePlace) {
    testing_support::TempDir dir;
    std::string bad = (dir.path() / "broken.json").string();
    std::ofstream(bad) << "{\n  \"objects\": [\n    { \"name\": \"A\" \n  ]\n}\n";
    std::string script = (dir.path() / "bad-input.txt").string();
    std::ofstream(script) << "key down W\nfly away\n";
    struct Case {
        std::string args;
        std::string message;
    };
    // Each message is only a fragment that must appear somewhere in the output.
    const Case cases[] = {
        {"--headless --scene " + bad, "broken.json:4:"},
        {"--headless --scene NoSuchScene", "NoSuchScene"},
        {"--headless --input " + script + " --scene Menu", "bad-input.txt:2"},
        {"--frobnicate", "unknown option \"--frobnicate\""},
        {"--headless --seconds soon", "--seconds"},
        {"--controls tablet", "--controls"},
        {"--hrtf loud", "--hrtf"},
        {"--headless --dt 0", "--dt"},
        {"--render-scale 2", "--render-scale must be 0.25 to 1"},
        {"--headless --record run.txt", "--record writes down a game played in the window"},
        {"--screenshot a.png --record run.txt", "cannot be combined with --screenshot"},
        {"--headless --screenshot-every 5", "--screenshot-every takes pictures of a game played in the window"},
        {"--screenshot-every 0", "--screenshot-every must be above 0 seconds"},
    };
    for (const Case& c : cases) {
        Result r = RunGame(c.args + " --data-dir " + dir.path().string());
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
}

} // namespace

namespace {

TEST(CommandLine, SameContentSeedAndInputGiveTheSameRun) {
    // Separate data directories keep anything the first run stores from reaching the second.
    testing_support::TempDir a;
    testing_support::TempDir b;
    std::string script = std::string(UNHOOKED_CONTENT_DIR) + "/input/sandbox-walk.txt";
    auto run = [&](const testing_support::TempDir& data) {
        Result r = RunGame("--headless --scene Sandbox --seconds 12 --seed 3 --report --input " + script +
                           " --data-dir " + data.path().string());
        // An ASSERT cannot be used here, because it returns void and this lambda returns a value.
        EXPECT_EQ(r.code, 0) << r.out;
        std::size_t brace = r.out.find("{\n");
        // Output without a report yields a null value, on which the contains check below is false,
        // so the test stops there.
        return brace == std::string::npos ? nlohmann::json() : nlohmann::json::parse(r.out.substr(brace));
    };
    nlohmann::json first = run(a);
    nlohmann::json second = run(b);
    ASSERT_TRUE(first.contains("player")) << first.dump();
    // The comparison is exact, with no tolerance: the smallest drift between the runs fails it.
    EXPECT_EQ(first["player"], second["player"]);
    EXPECT_EQ(first["enemy"], second["enemy"]);
    EXPECT_EQ(first["frames"], second["frames"]);
    // The walk moved him away from where the rig stands at start.
    auto p = first["player"]["position"];
    // Two runs that both ignored the script would also match, so this shows that the input took
    // effect. The distances along x and z are added: ending at x 4.0, z 1.0 gives 0.7 + 0.5 = 1.2,
    // which passes. Height is left out, so a mere drop does not count.
    EXPECT_GT(std::abs(p[0].get<double>() - 3.3) + std::abs(p[2].get<double>() - 0.5), 1.0) << p.dump();
}

} // namespace
