// The game played in a window as a person plays it (under Xvfb): a recorded
// game replays headless to the same end, with the keys it was played with,
// and the screenshot key writes the view into the pictures folder.

#include "tests/render/XvfbDisplay.h"
#include "tests/support/EngineFixture.h"

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PlayedGame : public ::testing::Test {
protected:
    void SetUp() override {
        RENDER_TESTS_REQUIRE_DISPLAY();
        dir_ = temp_.path();
    }

    fs::path Write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p;
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    int Run(const std::vector<std::string>& args, std::string* out) {
        return render_tests::RunProgram(UNHOOKED_BINARY, args, out);
    }

    // The report is the one JSON object the game prints, amid log lines.
    static json ReportIn(const std::string& out) {
        size_t first = out.rfind("\n{\n");
        first = first == std::string::npos ? (out.rfind("{\n", 0) == 0 ? 0 : first) : first + 1;
        size_t last = out.rfind("\n}");
        if (first == std::string::npos || last == std::string::npos || last < first) {
            return json();
        }
        return json::parse(out.substr(first, last - first + 2), nullptr, false);
    }

    // Replays `recording` headless on the data folder `data` and expects the
    // report of the played game (in `played`'s output); the replay's report.
    json ExpectSameReplay(const fs::path& recording, const std::string& played, const fs::path& data) {
        std::string replayed;
        EXPECT_EQ(Run({"--headless", "--input", recording.string(), "--report", "--data-dir", data.string()},
                      &replayed),
                  0)
            << replayed;
        json a = ReportIn(played);
        json b = ReportIn(replayed);
        EXPECT_TRUE(a.is_object()) << played;
        EXPECT_TRUE(b.is_object()) << replayed;
        EXPECT_EQ(a, b) << "played:\n" << a.dump(2) << "\nreplayed:\n" << b.dump(2);
        return b;
    }

    // A folder of its own: other builds may run the same test at the same time.
    testing_support::TempDir temp_;
    fs::path dir_;
};

// Walking and turning in the cell, free of the hook: the report's player
// position shows whether the input reached the game.
constexpr const char* kDrive = R"(wait 5
hold W for 30 frames
mouse move -60 5
wait 10
mouse move 25 -3
hold D for 20 frames
wait 25
hold S for 10 frames
)";

TEST_F(PlayedGame, ARecordedGameReplaysHeadlessToTheSameReport) {
    // Past the intro and off the hook, so that the walk moves the player.
    fs::create_directories(dir_ / "played");
    Write("played/prefs.json", R"({"version":1,"values":{"Intro":{"int":1},"hookFree":{"int":1}}})");
    fs::path drive = Write("drive.txt", kDrive);
    fs::path recording = dir_ / "run.txt";
    constexpr int kFrames = 80;

    std::string played;
    ASSERT_EQ(Run({"--scene", "GameScene", "--record", recording.string(), "--input", drive.string(), "--frames",
                   std::to_string(kFrames), "--report", "--data-dir", (dir_ / "played").string()},
                  &played),
              0)
        << played;
    EXPECT_NE(played.find("the game was recorded to " + recording.string() + " (80 frames)"), std::string::npos)
        << played;

    // Replayed somewhere else: the recording brings its own stored preferences.
    json b = ExpectSameReplay(recording, played, dir_ / "replayed");
    ASSERT_TRUE(b.is_object());
    EXPECT_EQ(b["frames"], kFrames);
    EXPECT_EQ(b["scene"], "GameScene");
    EXPECT_EQ(b["prefs"]["hookFree"], 1);

    // The replay ran the window's own frame times, not --dt's sixtieths.
    // A window's frames never all last exactly the headless sixtieth, even
    // when it keeps 60 frames a second.
    std::istringstream lines(Read(recording));
    double recorded = 0.0;
    int offSixtieth = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("frame ", 0) == 0) {
            float t = std::stof(line.substr(6));
            recorded += t;
            offSixtieth += t != 1.0f / 60.0f ? 1 : 0;
        }
    }
    EXPECT_NEAR(b["frameTime"].get<double>(), recorded, 1e-4);
    EXPECT_GT(offSixtieth, kFrames / 2) << "the recording holds the headless frame time, not the window's";

    // And the input moved the player from where the checkpoint puts him.
    std::string still;
    ASSERT_EQ(Run({"--headless", "--scene", "GameScene", "--frames", std::to_string(kFrames), "--report",
                   "--data-dir", (dir_ / "played").string()},
                  &still),
              0);
    json s = ReportIn(still);
    ASSERT_TRUE(s.is_object()) << still;
    EXPECT_EQ(s["player"]["name"], b["player"]["name"]);
    EXPECT_NE(s["player"]["position"], b["player"]["position"]);
}

TEST_F(PlayedGame, AGamePlayedWithKeysOfItsOwnReplaysWithThemWhateverTheReplayersKeys) {
    // Played with the walk forward on I and W left to nothing, and a punctuation key to turn the walk back.
    fs::create_directories(dir_ / "played");
    Write("played/prefs.json", R"({"version":1,"values":{"Intro":{"int":1},"hookFree":{"int":1},
        "settings.keys.Forward":{"string":"I"},"settings.keys.Back":{"string":"Comma"}}})");
    fs::path drive =
        Write("drive.txt", "wait 5\nhold I for 30 frames\nhold W for 10 frames\nhold Comma for 5 frames\n");
    fs::path recording = dir_ / "run.txt";
    constexpr int kFrames = 60;
    std::string played;
    ASSERT_EQ(Run({"--scene", "GameScene", "--record", recording.string(), "--input", drive.string(),
                   "--frames", std::to_string(kFrames), "--report", "--data-dir", (dir_ / "played").string()},
                  &played),
              0)
        << played;

    // The replayer walks with the defaults, and has I and the comma on other actions.
    fs::create_directories(dir_ / "replayed");
    Write("replayed/prefs.json", R"({"version":1,"values":{"settings.keys.Jump":{"string":"I Comma"}}})");
    json b = ExpectSameReplay(recording, played, dir_ / "replayed");
    ASSERT_TRUE(b.is_object());

    // The same keys on the defaults leave the player where the checkpoint put him.
    fs::create_directories(dir_ / "defaults");
    Write("defaults/prefs.json", R"({"version":1,"values":{"Intro":{"int":1},"hookFree":{"int":1}}})");
    std::string defaults;
    ASSERT_EQ(Run({"--headless", "--scene", "GameScene", "--input",
                   Write("still.txt", "wait 5\nhold I for 30 frames\n").string(), "--frames",
                   std::to_string(kFrames), "--report", "--data-dir", (dir_ / "defaults").string()},
                  &defaults),
              0);
    json d = ReportIn(defaults);
    ASSERT_TRUE(d.is_object()) << defaults;
    EXPECT_NE(d["player"]["position"], b["player"]["position"])
        << "I walked only because the recording bound it";
}

TEST_F(PlayedGame, TheScreenshotKeySavesTheViewNamedAfterItsSize) {
    setenv("XDG_PICTURES_DIR", (dir_ / "Pictures").string().c_str(), 1);
    fs::path keys = Write("keys.txt", "wait 5\ntap U\nwait 3\ntap U\n");
    std::string out;
    int code = Run({"--scene", "Sandbox", "--size", "640x360", "--input", keys.string(), "--frames", "12",
                    "--data-dir", (dir_ / "data").string()},
                   &out);
    unsetenv("XDG_PICTURES_DIR");
    ASSERT_EQ(code, 0) << out;
    fs::path first = dir_ / "Pictures" / "unhooked" / "640x360.png";
    fs::path second = dir_ / "Pictures" / "unhooked" / "640x360-2.png";
    EXPECT_NE(out.find("screenshot saved to " + first.string()), std::string::npos) << out;
    EXPECT_NE(out.find("screenshot saved to " + second.string()), std::string::npos) << out;
    for (const fs::path& p : {first, second}) {
        SCOPED_TRACE(p.string());
        int w = 0, h = 0, channels = 0;
        stbi_uc* data = stbi_load(p.string().c_str(), &w, &h, &channels, 4);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 360);
        // The view was drawn: not one flat colour.
        int distinct = 0;
        for (int i = 4; i < w * h * 4 && distinct < 2; i += 4 * 97) {
            distinct += std::memcmp(data, data + i, 3) != 0;
        }
        stbi_image_free(data);
        EXPECT_GE(distinct, 2);
    }
    EXPECT_FALSE(fs::exists(dir_ / "Pictures" / "unhooked" / "640x360-3.png"));
}

} // namespace
