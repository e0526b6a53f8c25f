// Leaving the game: the exit button quits only once a rewarded video has been
// watched to the end. The ad controller and its two local ad services come
// from the ads tests' rig; a game manager is added beside them.

#include "tests/ads/AdsRig.h"

#include "flow/GameManager.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(GameManagerExit, QuitsOnlyWhenTheRewardIsEarned) {
    struct Case {
        const char* name;
        ShowCompletion outcome;
        bool quits;
    };
    const Case cases[] = {
        {"watched", ShowCompletion::Completed, true},
        {"skipped", ShowCompletion::Skipped, false},
    };
    for (const Case& c : cases) {
        ads_tests::AdsRig rig = ads_tests::MakeRig();
        rig.mediation->settings.outcome = c.outcome;
        rig.video->settings.outcome = c.outcome;
        ASSERT_TRUE(rig.RunUntil([&] { return rig.rewardedReady(); })) << c.name;

        SceneObject& holder = rig.e().CreateObject("ExitManager");
        auto& gm = holder.AddComponent<game::GameManager>();
        rig.Frames(1);
        gm.Exit();
        rig.Frames(1);
        EXPECT_FALSE(rig.e().quitRequested()) << c.name << ": not before the video has run";
        ASSERT_TRUE(rig.anOverlayUp()) << c.name;
        rig.WatchToTheEnd();
        rig.Frames(5);
        EXPECT_EQ(rig.e().quitRequested(), c.quits) << c.name;
    }
}

} // namespace
