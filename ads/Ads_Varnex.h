#pragma once
// Service 0: drives the ad-mediation service. It starts the service with
// its key, waits for it to report that it is ready, then keeps one
// interstitial and one rewarded ad loaded: a failed load is tried again
// after a delay that doubles with each failure in a row (2, 4, ... 64 s),
// and a shown ad is replaced by a new load as soon as it closes.

#include "platform/ads/MediationSdk.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <functional>
#include <string>

namespace game {

class Ads_Varnex : public platform::Behaviour, public platform::MediationListener {
public:
    using RewardAction = std::function<void()>;

    /// The service's account key (scene configuration; never logged).
    std::string SdkKey;

    void MY_Init(const std::string& bannerID_ANDROID, const std::string& bannerID_IPHONE,
                 const std::string& interstitialID_ANDROID, const std::string& interstitialID_IPHONE,
                 const std::string& rewardedID_ANDROID, const std::string& rewardedID_IPHONE);
    bool MY_IsInterstitialReady() const;
    /// Shows the interstitial when one is ready, else does nothing.
    void MY_ShowInterstitial();
    bool MY_IsRewardedReady() const;
    /// Keeps `rewardAction` for the reward event and shows the rewarded ad
    /// when one is ready, else does nothing.
    void MY_RewardedShow(RewardAction rewardAction);
    void MY_ShowBanner();
    void MY_HideBanner();
    /// Also run as delayed calls by name after failed loads.
    void LoadInterstitial();
    void LoadRewardedAd();

    // Read by tests.
    bool isLoaded() const { return _isLoaded; }
    int retryAttemptInterstitial() const { return retryAttempt; }
    int retryAttemptRewarded() const { return retryAttempt2; }
    const std::string& interstitialID() const { return _interstitialID; }
    const std::string& rewardedID() const { return _rewardedID; }
    const std::string& bannerID() const { return _bannerID; }

    // The service's events.
    void onSdkInitialized() override;
    void onInterstitialLoaded(const std::string& adUnit) override;
    void onInterstitialLoadFailed(const std::string& adUnit, const std::string& error) override;
    void onInterstitialDisplayFailed(const std::string& adUnit, const std::string& error) override;
    void onInterstitialHidden(const std::string& adUnit) override;
    void onRewardedLoaded(const std::string& adUnit) override;
    void onRewardedLoadFailed(const std::string& adUnit, const std::string& error) override;
    void onRewardedDisplayFailed(const std::string& adUnit, const std::string& error) override;
    void onRewardedHidden(const std::string& adUnit) override;
    void onRewardReceived(const std::string& adUnit) override;

    void onDestroyed() override;

    /// Seconds before the next try after `failures` failed loads in a row.
    static float RetryDelay(int failures);

    static void Reflect(platform::TypeBuilder<Ads_Varnex>& t);

private:
    platform::Routine WaitForServiceThenLoad();
    platform::MediationSdk& sdk();

    bool _isLoaded = false;
    std::string _rewardedID;
    std::string _interstitialID;
    std::string _bannerID;
    platform::BannerPosition _bannerPosition = platform::BannerPosition::TopCenter;
    RewardAction _rewardedAction;
    int retryAttempt = 0;
    int retryAttempt2 = 0;
    platform::MediationSdk* sdk_ = nullptr;
};

} // namespace game
