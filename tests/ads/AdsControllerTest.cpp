// The ad controller through the engine: one controller across scene loads,
// the two services taking turns, the pause and not-loaded panels, the turn
// counters kept in the preference store across application starts, and
// rewards that run only for a video watched to the end.

#include "tests/ads/AdsRig.h"

#include "ads/AdRepeater.h"
#include "platform/audio/Mixer.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ads_tests;
using platform::ShowCompletion;

namespace {

/// Which service showed the ad asked for just now: 0, 1, or -1 for none.
struct ShowCounter {
    // Must stay the first member: the two counts below are initialised from it, and members are
    // initialised in the order of their declaration. The counts are taken on construction, so
    // create the counter right before the request it is to judge.
    AdsRig& r;
    int before0 = r.mediation->adsShown();
    int before1 = r.video->adsShown();
    int Which() const {
        int d0 = r.mediation->adsShown() - before0;
        int d1 = r.video->adsShown() - before1;
        EXPECT_LE(d0 + d1, 1) << "two ads for one request";
        // Service 0 wins if both counts rose, so that case is reported by the check above and not
        // by the return value.
        return d0 ? 0 : d1 ? 1 : -1;
    }
};

TEST(AdsController, OneControllerSurvivesSceneLoadsAndEveryLoadAsksForAnInterstitial) {
    AdsRig r = MakeRig();
    r.Frames(1);
    // The test goes on using r.controller after further scene loads, so it stops here if the
    // object would be destroyed with its scene.
    ASSERT_TRUE(r.controller->object().keptOnLoad());
    auto& mixer = r.e().Require<platform::Mixer>();

    // A load before any ad has arrived: the not-loaded panel, game paused.
    r.e().LoadScene(AdsScene().string());
    r.Frames(2);
    EXPECT_EQ(game::AdsController::This, r.controller);
    // The loaded scene brings a controller of its own. A single one left, with This unchanged,
    // means the newcomer gave way to the one that was kept.
    EXPECT_EQ(r.e().FindComponents<game::AdsController>().size(), 1u);
    EXPECT_TRUE(r.notLoadedPanel().activeSelf());
    EXPECT_EQ(r.e().time().timeScale, 0.0f);
    EXPECT_TRUE(mixer.paused());
    r.controller->UA_ClosePanelAdsNotLoaded();
    EXPECT_FALSE(r.notLoadedPanel().activeSelf());
    EXPECT_EQ(r.e().time().timeScale, 1.0f);
    EXPECT_FALSE(mixer.paused());

    // With ads ready, a load shows one behind the pause panel...
    ASSERT_TRUE(r.RunUntil([&] { return r.interstitialsReady(); }));
    ShowCounter shown{r};
    r.e().LoadScene(AdsScene().string());
    r.Frames(1);
    // Still service 0's turn: the earlier request, made with nothing loaded, did not use one up.
    EXPECT_EQ(shown.Which(), 0);
    EXPECT_TRUE(r.anOverlayUp());
    EXPECT_TRUE(r.pausePanel().activeSelf());
    EXPECT_FALSE(r.notLoadedPanel().activeSelf());
    // ...and closing the ad does not resume: the player presses continue.
    r.WatchToTheEnd();
    EXPECT_EQ(r.e().time().timeScale, 0.0f);
    EXPECT_TRUE(r.pausePanel().activeSelf());
    // Game time and the panel change back only through this call, which stands for the continue
    // button.
    r.controller->UA_Continue();
    EXPECT_EQ(r.e().time().timeScale, 1.0f);
    EXPECT_FALSE(r.pausePanel().activeSelf());
    EXPECT_EQ(r.e().FindComponents<game::AdsController>().size(), 1u);
}

TEST(AdsController, TheServicesTakeTurnsAndTheOtherOneStandsIn) {
    struct Case {
        const char* what;
        bool serviceZeroHasAds;
        std::vector<int> shownBy; // per request; -1 = the not-loaded panel
    };
    const Case cases[] = {
        {"both ready", true, {0, 1, 0, 1}},
        // Turn 0 falls back to service 1; turn 1 is refused because service 1
        // showed the interstitial before, although it is ready.
        {"only service 1 ready", false, {1, -1, 1, -1}},
    };
    for (const Case& c : cases) {
        AdsRig r = MakeRig();
        // Set before the first frame, so that service 0 has no ad from its very first load onward.
        r.mediation->settings.noFill = !c.serviceZeroHasAds;
        for (std::size_t i = 0; i < c.shownBy.size(); ++i) {
            ASSERT_TRUE(r.RunUntil([&] {
                // Waits for service 0 only in the case where it can deliver; otherwise the wait
                // would run to its limit and fail.
                return r.orvia->IsReadyInterstitial() &&
                       (!c.serviceZeroHasAds || r.varnex->MY_IsInterstitialReady());
            })) << c.what;
            ShowCounter shown{r};
            r.controller->MY_ShowInterstitial();
            EXPECT_EQ(shown.Which(), c.shownBy[i]) << c.what << ", request " << i;
            EXPECT_EQ(r.notLoadedPanel().activeSelf(), c.shownBy[i] < 0) << c.what << ", request " << i;
            // The turn is stored even when the request is refused: with only service 1 ready,
            // request 1 ends on the panel and still writes 1, which makes request 2 service 0's
            // turn again. The default of -9 keeps a missing key from passing as a turn.
            EXPECT_EQ(r.e().prefs().GetInt(game::AdsController::kInterstitialKey, -9),
                      static_cast<int>(i % 2))
                << c.what << ", request " << i;
            EXPECT_EQ(r.e().time().timeScale, 0.0f);
            // Returns at once after a refused request, since no overlay is up.
            r.WatchToTheEnd();
            if (c.shownBy[i] < 0) {
                r.controller->UA_ClosePanelAdsNotLoaded();
            } else {
                r.controller->UA_Continue();
            }
        }
    }
}

TEST(AdsController, TheFirstRequestAfterARestartRepeatsTheLastServiceOfItsKind) {
    testing_support::TempDir dir;
    // Each call opens a new store on the same directory, so the second rig gets from the first
    // only what was written to files.
    auto store = [&] { return std::make_unique<platform::FilePreferenceStore>(dir.path()); };
    {
        AdsRig r = MakeRig(store());
        ASSERT_TRUE(r.RunUntil([&] { return r.interstitialsReady() && r.rewardedReady(); }));
        // Leaves service 1 as the last one for interstitials, while the single rewarded video
        // below leaves service 0 as the last one for rewards. The two kinds end on different
        // services, so a mixed-up key would show.
        for (int expected : {0, 1}) {
            ShowCounter shown{r};
            r.controller->MY_ShowInterstitial();
            EXPECT_EQ(shown.Which(), expected);
            r.WatchToTheEnd();
            r.controller->UA_Continue();
            ASSERT_TRUE(r.RunUntil([&] { return r.interstitialsReady(); }));
        }
        ShowCounter shown{r};
        r.controller->MY_ShowRewardedVideo([] {});
        EXPECT_EQ(shown.Which(), 0);
        r.WatchToTheEnd();
    }
    // The end of the block destroyed the first engine and with it the controller. MakeRig reads
    // This, so a stale pointer here would lead the second rig to a dead object.
    EXPECT_EQ(game::AdsController::This, nullptr);
    AdsRig r = MakeRig(store());
    ASSERT_TRUE(r.RunUntil([&] { return r.interstitialsReady() && r.rewardedReady(); }));
    ShowCounter interstitial{r};
    r.controller->MY_ShowInterstitial();
    // The stored turn was 1. Plain alternation would go on with 0, but the first request after a
    // start uses the stored turn again.
    EXPECT_EQ(interstitial.Which(), 1);
    r.WatchToTheEnd();
    r.controller->UA_Continue();
    ASSERT_TRUE(r.RunUntil([&] { return r.rewardedReady(); }));
    ShowCounter rewarded{r};
    r.controller->MY_ShowRewardedVideo([] {});
    // The same rule for the other kind: the stored turn is 0 and is repeated, where alternation
    // would give 1.
    EXPECT_EQ(rewarded.Which(), 0);
}

TEST(AdsController, ARewardRunsOnlyForAVideoWatchedToTheEnd) {
    struct Case {
        bool serviceZeroHasAds; // the first rewarded turn is service 0's
        ShowCompletion outcome;
        int shownBy;
        bool rewarded;
        const char* warning; // service 1's warning, or null
    };
    const Case cases[] = {
        {true, ShowCompletion::Completed, 0, true, nullptr},
        {true, ShowCompletion::Skipped, 0, false, nullptr},
        {false, ShowCompletion::Completed, 1, true, nullptr},
        {false, ShowCompletion::Skipped, 1, false, "The ad was skipped."},
        {false, ShowCompletion::Unknown, 1, false, "The ad did not finish due to an error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "service " << c.shownBy << ", outcome " << static_cast<int>(c.outcome));
        LogCapture log;
        AdsRig r = MakeRig();
        // Without ads from service 0, its turn falls to service 1, which is how the last three
        // cases reach that service on the first request.
        r.mediation->settings.noFill = !c.serviceZeroHasAds;
        r.mediation->settings.outcome = c.outcome;
        r.video->settings.outcome = c.outcome;
        ASSERT_TRUE(
            r.RunUntil([&] { return r.orvia->IsReadyRewarded() && r.controller->MY_IsRewardedReady(); }));
        if (c.serviceZeroHasAds) {
            // The controller already reports ready when service 1 alone has a video. Without this
            // second wait the request could fall back to service 1 and the case would test the
            // wrong service.
            ASSERT_TRUE(r.RunUntil([&] { return r.varnex->MY_IsRewardedReady(); }));
        }
        int rewards = 0;
        ShowCounter shown{r};
        r.controller->MY_ShowRewardedVideo([&] { ++rewards; });
        EXPECT_EQ(shown.Which(), c.shownBy);
        // No frame has run since the request, so this catches a reward given on showing the ad
        // instead of on its end.
        EXPECT_EQ(rewards, 0) << "rewarded before the video ended";
        r.WatchToTheEnd();
        EXPECT_EQ(rewards, c.rewarded ? 1 : 0);
        if (c.warning) {
            // Exactly one line: a warning that is missing fails as well as one written twice.
            // Cases without a warning make no check of the log.
            EXPECT_EQ(log.Count(platform::LogLevel::Warning, c.warning), 1);
        }
        // The next video of that service is loaded again either way.
        EXPECT_TRUE(r.RunUntil([&] { return r.controller->MY_IsRewardedReady(); }));
    }
}

TEST(AdsController, WithNoAdReadyTheNotLoadedPanelPausesAndNoRewardRuns) {
    AdsRig r = MakeRig();
    r.Frames(1); // started, nothing loaded yet
    bool rewarded = false;
    r.controller->MY_ShowRewardedVideo([&] { rewarded = true; });
    EXPECT_TRUE(r.notLoadedPanel().activeSelf());
    EXPECT_EQ(r.e().time().timeScale, 0.0f);
    // A request that no service can answer leaves the counter unwritten, so the next one still
    // starts with service 0.
    EXPECT_FALSE(r.e().prefs().HasKey(game::AdsController::kRewardedKey)) << "no turn is taken";
    // One second of frames, in which loads may finish. An ad that arrives now must not answer the
    // old request or take the panel away.
    r.Frames(50);
    EXPECT_FALSE(rewarded);
    EXPECT_TRUE(r.notLoadedPanel().activeSelf()) << "stays until the player closes it";
    // The panel's button, through the interface binding of the template.
    auto* close = r.controller->object().transform().Find("PanelAdsNotLoaded/Close");
    ASSERT_NE(close, nullptr);
    // Calls the operation by its registered name. If the method were renamed without its
    // registration, or the other way round, this would fail although the code still compiles.
    ASSERT_TRUE(r.controller->CallOperation("UA_ClosePanelAdsNotLoaded"));
    EXPECT_FALSE(r.notLoadedPanel().activeSelf());
    EXPECT_EQ(r.e().time().timeScale, 1.0f);
}

TEST(AdsController, TurnsAreTakenInOrderAndStoredAsTheirResult) {
    AdsRig r = MakeRig();
    // Written before the first frame because the controller reads its counters once, when it
    // starts.
    r.e().prefs().SetInt(game::AdsController::kInterstitialKey, 1);
    r.e().prefs().SetInt(game::AdsController::kRewardedKey, 0);
    r.Frames(1); // reads the stored counters
    // Starting from a stored 1 the first turn is 1 again, and the alternation begins with the
    // second: 1, 0, 1. The rewarded turns start from 0 and are not moved by the five interstitial
    // ones.
    const int interstitial[] = {1, 0, 1, 0, 1};
    const int rewarded[] = {0, 1, 0};
    for (int expected : interstitial) {
        EXPECT_EQ(r.controller->CurrentInterstitial_AdsService(), expected);
        EXPECT_EQ(r.e().prefs().GetInt(game::AdsController::kInterstitialKey, -1), expected);
    }
    for (int expected : rewarded) {
        EXPECT_EQ(r.controller->CurrentRewarded_AdsService(), expected);
        EXPECT_EQ(r.e().prefs().GetInt(game::AdsController::kRewardedKey, -1), expected);
    }
}

TEST(AdRepeater, AsksForAnInterstitialAfterTheFirstDelayAndThenAtEachInterval) {
    AdsRig r = MakeRig();
    r.mediation->settings.noFill = true;
    r.video->settings.noFill = true; // every request ends on the not-loaded panel
    auto& repeater = r.e().CreateObject("Repeater").AddComponent<game::AdRepeater>();
    repeater.secondsFirst = 3.0f;
    repeater.secondsRepeating = 5.0f;
    std::vector<double> asked;
    // At most 2000 frames, or 40 s, so that a repeater that never asks ends the loop instead of
    // hanging the test; three requests need about 13 s.
    for (int i = 0; i < 2000 && asked.size() < 3; ++i) {
        r.Frames(1);
        if (r.notLoadedPanel().activeSelf()) {
            asked.push_back(r.e().time().time);
            // Closing the panel at once keeps one request from being counted again in the next
            // frame. It also sets the time scale back to 1, without which the game time recorded
            // in asked would stand still.
            r.controller->UA_ClosePanelAdsNotLoaded();
        }
    }
    ASSERT_EQ(asked.size(), 3u);
    // The first delay and then two intervals: 3, 3 + 5 = 8 and 8 + 5 = 13.
    const double expected[] = {3.0, 8.0, 13.0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(asked[i], expected[i], kStep + 1e-4) << i;
    }
}

} // namespace
