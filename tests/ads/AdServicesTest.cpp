// The two ad services' drivers against the local stand-ins: service 0's
// start-up order and its retry series after failed loads, service 1's
// placements, reloads and log lines.

#include "tests/ads/AdsRig.h"

#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ads_tests;

namespace {

/// Real times at which loads of one ad unit started.
std::vector<double> LoadTimes(const platform::SimulatedMediationSdk& sdk, const std::string& unit) {
    std::vector<double> out;
    for (const auto& l : sdk.loadLog()) {
        if (l.adUnit == unit) {
            out.push_back(l.at);
        }
    }
    return out;
}

TEST(Ads_Varnex, RetryDelaysDoubleUpToSixtyFourSeconds) {
    // The delay is 2 to the power of the failure count, capped at 64: five failures give 32 s and
    // six give 64 s, while twelve would come to 4096 s without the cap.
    const std::pair<int, float> cases[] = {{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                           {5, 32}, {6, 64}, {7, 64}, {12, 64}};
    for (auto [failures, seconds] : cases) {
        EXPECT_EQ(game::Ads_Varnex::RetryDelay(failures), seconds) << failures;
    }
}

TEST(Ads_Varnex, StartsTheServiceWithItsKeyAndLoadsOnlyOnceItReportsReady) {
    AdsRig r = MakeRig();
    // Has to be set before the first frame, because the service starts up once frames run.
    r.mediation->settings.initSeconds = 1.0f;
    r.Frames(1);
    EXPECT_TRUE(r.mediation->hasKey());
    EXPECT_EQ(r.varnex->interstitialID(), "local-interstitial-android");
    EXPECT_EQ(r.varnex->rewardedID(), "local-rewarded-android");
    EXPECT_EQ(r.varnex->bannerID(), "local-banner-android");
    // With the frame above this makes 41 steps of 0.02 s, or 0.82 s, still short of the one second
    // the service needs to start.
    r.Frames(40); // 0.8 s
    EXPECT_FALSE(r.varnex->isLoaded());
    EXPECT_EQ(r.mediation->loadsStarted(), 0);
    // The condition asks for exactly 2 and is read between frames. A start-up that began three
    // loads in one frame would miss it and fail at the time limit.
    ASSERT_TRUE(r.RunUntil([&] { return r.mediation->loadsStarted() == 2; }, 2.0f));
    EXPECT_TRUE(r.varnex->isLoaded());
    ASSERT_TRUE(
        r.RunUntil([&] { return r.varnex->MY_IsInterstitialReady() && r.varnex->MY_IsRewardedReady(); }));
    EXPECT_FALSE(r.mediation->bannerVisible("local-banner-android")) << "the banner is made but never shown";
}

TEST(Ads_Varnex, FailedLoadsRetryAfterTwoFourAndEightSecondsAndASuccessResetsTheSeries) {
    AdsRig r = MakeRig();
    r.mediation->settings.noFill = true;
    const std::string unit = "local-interstitial-android";
    // A load's outcome is settled when it starts: the third fails, the fourth succeeds.
    ASSERT_TRUE(r.RunUntil([&] { return LoadTimes(*r.mediation, unit).size() == 3; }, 40.0f));
    r.mediation->settings.noFill = false;
    ASSERT_TRUE(r.RunUntil([&] { return r.varnex->MY_IsInterstitialReady(); }));
    EXPECT_EQ(r.varnex->retryAttemptInterstitial(), 0);
    std::vector<double> t = LoadTimes(*r.mediation, unit);
    // Each retry starts its delay when the failure arrives, a load's length after its start.
    const float load = r.mediation->settings.loadSeconds;
    // Four load starts give three gaps. The waits grow from 2 to 8 s because the first three loads
    // fail in a row.
    const double gaps[] = {2, 4, 8};
    for (std::size_t i = 0; i < 3; ++i) {
        // Both the end of a load and the end of a delay can slip to the next frame, hence a
        // tolerance of two steps.
        EXPECT_NEAR(t[i + 1] - t[i] - load, gaps[i], 2 * kStep) << "retry " << i + 1;
    }
    // After the success, the next failure waits 2 s again.
    r.mediation->settings.noFill = true;
    // Starts the fifth load directly, without showing the loaded ad first. It fails, so t[4] is
    // this call and t[5] the retry that follows it.
    r.varnex->LoadInterstitial();
    ASSERT_TRUE(r.RunUntil([&] { return LoadTimes(*r.mediation, unit).size() == 6; }, 20.0f));
    t = LoadTimes(*r.mediation, unit);
    EXPECT_NEAR(t[5] - t[4] - load, 2.0, 2 * kStep);
    // Read just as the sixth load starts and before its outcome arrives, so one failure has been
    // counted since the success.
    EXPECT_EQ(r.varnex->retryAttemptInterstitial(), 1);
    EXPECT_EQ(r.varnex->retryAttemptRewarded(), 0) << "the rewarded series is its own";
}

TEST(Ads_Varnex, WithoutAKeyTheServiceStaysOffAndSaysSoWithoutTheKey) {
    // Created before the engine so that it also catches lines written during start-up; being
    // declared first, it is also destroyed last.
    LogCapture log;
    // A bare engine instead of the rig: the component is added by hand and no key has been
    // configured for the service.
    auto engine = testing_support::MakeEngine();
    auto& obj = engine->CreateObject("Ads");
    auto& varnex = obj.AddComponent<game::Ads_Varnex>();
    varnex.MY_Init("b", "b2", "i", "i2", "r", "r2");
    testing_support::RunFrames(*engine, 100);
    EXPECT_FALSE(varnex.isLoaded());
    EXPECT_FALSE(varnex.MY_IsInterstitialReady());
    // Has compares the whole line, so a message with the key or anything else added to it would
    // not match.
    EXPECT_TRUE(log.Has(platform::LogLevel::Error,
                        "Ad mediation: no SDK key is configured; ads of this service stay off"));
}

TEST(Ads_Orvia, UsesTheAndroidPlacementsAndReloadsAfterEveryShow) {
    AdsRig r = MakeRig();
    ASSERT_TRUE(r.RunUntil([&] { return r.orvia->IsReadyInterstitial() && r.orvia->IsReadyRewarded(); }));
    EXPECT_EQ(r.video->gameId(), "local-video-game-android");
    EXPECT_FALSE(r.video->testMode());
    EXPECT_EQ(r.orvia->interstitialPlacementId(), "Interstitial_Android");
    EXPECT_EQ(r.orvia->rewardedPlacementId(), "Rewarded_Android");
    // Both first loads are counted by now, so any increase from here on comes from showing an ad.
    int loads = r.video->loadsStarted();
    r.orvia->MY_ShowInterstitial();
    EXPECT_TRUE(r.video->overlay().showing());
    EXPECT_TRUE(r.orvia->IsReadyRewarded()) << "the other placement is untouched";
    r.WatchToTheEnd();
    // WatchToTheEnd returns at the frame in which the ad closes. The reload has started by then
    // but not finished, which is why the placement is not ready while the load count is already
    // one higher.
    EXPECT_FALSE(r.orvia->IsReadyInterstitial());
    EXPECT_EQ(r.video->loadsStarted(), loads + 1);
    EXPECT_TRUE(r.RunUntil([&] { return r.orvia->IsReadyInterstitial(); }));
}

TEST(Ads_Orvia, WritesItsLogLinesAndTriesAgainAtOnce) {
    LogCapture log;
    AdsRig r = MakeRig();
    r.video->settings.failInits = 1;
    // The failure settings are counts: one start-up and one load fail, and the attempts after them
    // succeed.
    r.video->settings.failLoads = 1; // the interstitial's first load
    ASSERT_TRUE(r.RunUntil([&] { return r.orvia->IsReadyInterstitial() && r.orvia->IsReadyRewarded(); }));
    EXPECT_EQ(r.video->initAttempts(), 2);
    EXPECT_TRUE(log.Has(platform::LogLevel::Info,
                        "Orvia Ads Initialization Failed: INTERNAL_ERROR - initialisation failed"));
    EXPECT_TRUE(log.Has(platform::LogLevel::Info,
                        "Error loading Ad Unit: Interstitial_Android - NO_FILL - no ad to show"));
    // Three loads: the interstitial's failed one, its repeat, and the rewarded placement's single
    // load.
    EXPECT_EQ(r.video->loadsStarted(), 3);

    r.video->settings.failShows = 1;
    bool rewarded = false;
    // No frame runs between this call and the checks on the log line, the readiness and the fourth
    // load, so the failure must be reported and the reload started within the call itself.
    r.orvia->MY_RewardedShow([&] { rewarded = true; });
    EXPECT_TRUE(
        log.Has(platform::LogLevel::Info,
                "Error showing Ad Unit Rewarded_Android: INTERNAL_ERROR - the ad could not be displayed"));
    EXPECT_FALSE(r.orvia->IsReadyRewarded());
    EXPECT_EQ(r.video->loadsStarted(), 4);
    EXPECT_TRUE(r.RunUntil([&] { return r.orvia->IsReadyRewarded(); }));
    // Checked again after the reload has arrived, so that a callback kept from the failed show and
    // run late would be noticed.
    EXPECT_FALSE(rewarded);
}

TEST(Ads_Orvia, ShowsNothingWhenNothingIsLoaded) {
    AdsRig r = MakeRig();
    // One frame lets the components start but is too short for a load to finish, so both requests
    // below find nothing to show.
    r.Frames(1);
    bool rewarded = false;
    r.orvia->MY_RewardedShow([&] { rewarded = true; });
    r.orvia->MY_ShowInterstitial();
    EXPECT_EQ(r.video->adsShown(), 0);
    EXPECT_FALSE(r.video->overlay().showing());
    // Another 0.4 s, in case a reward is delivered late instead of within the call.
    r.Frames(20);
    EXPECT_FALSE(rewarded);
}

} // namespace
