// What a player's session leaves on disk: the menu's wipe of the progress and
// the wipe key L reach the preference file when the game closes, so a later
// launch straight into the game scene does not bring the old escape back.

#include "tests/support/EngineFixture.h"

#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

int RunGame(const std::string& args) {
    std::string cmd = std::string(UNHOOKED_BINARY) + " " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A store on disk as an earlier session left it: two checkpoints and a setting.
void WriteEarlierSession(const testing_support::TempDir& data) {
    platform::FilePreferenceStore store(data.path());
    store.SetInt("hookFree", 1);
    store.SetInt("diggedWall", 1);
    store.SetInt("Intro", 1);
    store.SetFloat("looksens", 7.0f);
    ASSERT_TRUE(store.Flush());
}

TEST(ProgressOnDisk, MenuWipeSurvivesIntoTheNextLaunchOfTheGameScene) {
    testing_support::TempDir data;
    WriteEarlierSession(data);
    const std::string dir = " --data-dir " + data.path().string();
    ASSERT_EQ(RunGame("--headless --scene Menu --seconds 1" + dir), 0);
    ASSERT_EQ(RunGame("--headless --scene GameScene --seconds 1" + dir), 0);

    platform::FilePreferenceStore after(data.path());
    for (const char* key : {"hookFree", "diggedWall", "Intro"}) {
        EXPECT_FALSE(after.HasKey(key)) << key << " came back after the menu wiped it";
    }
    EXPECT_FLOAT_EQ(after.GetFloat("looksens", 0.0f), 7.0f) << "the menu keeps the settings";
}

TEST(ProgressOnDisk, WipeKeyDuringPlayReachesTheDisk) {
    testing_support::TempDir data;
    WriteEarlierSession(data);
    const std::string script = (data.path() / "wipe.txt").string();
    std::ofstream(script) << "wait 10 frames\ntap L\n";
    const std::string dir = " --data-dir " + data.path().string();
    ASSERT_EQ(RunGame("--headless --scene GameScene --seconds 1 --input " + script + dir), 0);

    platform::FilePreferenceStore after(data.path());
    for (const char* key : {"hookFree", "diggedWall", "Intro", "looksens"}) {
        EXPECT_FALSE(after.HasKey(key)) << key << " survived the wipe key";
    }
}

} // namespace
