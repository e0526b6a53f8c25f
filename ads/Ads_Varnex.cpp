/*
 * Adapts the mediation service to the controller. MY_Init starts the service and a routine that
 * waits, frame by frame, for the flag set by onSdkInitialized, then subscribes to events and
 * requests both kinds of ad. From there the events keep the cycle going: a failed load schedules a
 * delayed one, while an ad that closed or could not be displayed is replaced at once. Readiness is
 * asked of the service itself, with no flag kept here.
 */
#include "ads/Ads_Varnex.h"

#include <algorithm>
#include <cmath>

namespace game {

void Ads_Varnex::Reflect(platform::TypeBuilder<Ads_Varnex>& t) {
    t.Field("SdkKey", &Ads_Varnex::SdkKey);
    t.Operation("LoadInterstitial", &Ads_Varnex::LoadInterstitial)
        .Operation("LoadRewardedAd", &Ads_Varnex::LoadRewardedAd)
        .Operation("MY_ShowInterstitial", &Ads_Varnex::MY_ShowInterstitial)
        .Operation("MY_ShowBanner", &Ads_Varnex::MY_ShowBanner)
        .Operation("MY_HideBanner", &Ads_Varnex::MY_HideBanner);
}

platform::MediationSdk& Ads_Varnex::sdk() {
    if (!sdk_) {
        sdk_ = &platform::MediationSdkOf(engine());
    }
    return *sdk_;
}

float Ads_Varnex::RetryDelay(int failures) {
    // One failure gives 2 seconds, three give 8, and from six on the delay stays at 64.
    return std::pow(2.0f, static_cast<float>(std::min(6, failures)));
}

void Ads_Varnex::MY_Init(const std::string& bannerID_ANDROID, const std::string& /*bannerID_IPHONE*/,
                         const std::string& interstitialID_ANDROID,
                         const std::string& /*interstitialID_IPHONE*/, const std::string& rewardedID_ANDROID,
                         const std::string& /*rewardedID_IPHONE*/) {
    // The game is built for Android: the Android ad units are the ones in use.
    sdk().SetSdkKey(SdkKey);
    // The identifiers may be set after this call, since onSdkInitialized only raises a flag and
    // the routine that uses them starts last.
    sdk().Initialize(*this);
    _bannerID = bannerID_ANDROID;
    _interstitialID = interstitialID_ANDROID;
    _rewardedID = rewardedID_ANDROID;
    _bannerPosition = platform::BannerPosition::TopCenter;
    StartRoutine(WaitForServiceThenLoad());
}

void Ads_Varnex::onSdkInitialized() {
    _isLoaded = true;
}

platform::Routine Ads_Varnex::WaitForServiceThenLoad() {
    while (!_isLoaded) {
        co_await platform::NextFrame();
    }
    sdk().CreateBanner(_bannerID, _bannerPosition); // not shown: nothing asks for a banner
    // Subscribed before the first load, so that its result reaches the handlers that reset or
    // schedule retries.
    sdk().SubscribeInterstitialEvents(*this);
    LoadInterstitial();
    sdk().SubscribeRewardedEvents(*this);
    LoadRewardedAd();
}

bool Ads_Varnex::MY_IsInterstitialReady() const {
    // The pointer is null until sdk() first runs, and until then the answer is false.
    return sdk_ && sdk_->IsInterstitialReady(_interstitialID);
}

bool Ads_Varnex::MY_IsRewardedReady() const {
    return sdk_ && sdk_->IsRewardedAdReady(_rewardedID);
}

void Ads_Varnex::MY_ShowInterstitial() {
    if (MY_IsInterstitialReady()) {
        sdk().ShowInterstitial(_interstitialID);
    }
}

void Ads_Varnex::MY_RewardedShow(RewardAction rewardAction) {
    if (MY_IsRewardedReady()) {
        _rewardedAction = std::move(rewardAction);
        sdk().ShowRewardedAd(_rewardedID);
    }
}

void Ads_Varnex::MY_ShowBanner() {
    sdk().ShowBanner(_bannerID);
}

void Ads_Varnex::MY_HideBanner() {
    sdk().HideBanner(_bannerID);
}

void Ads_Varnex::LoadInterstitial() {
    sdk().LoadInterstitial(_interstitialID);
}

void Ads_Varnex::LoadRewardedAd() {
    sdk().LoadRewardedAd(_rewardedID);
}

void Ads_Varnex::onInterstitialLoaded(const std::string& /*adUnit*/) {
    // The next failure starts again at a delay of 2 seconds.
    retryAttempt = 0;
}

void Ads_Varnex::onInterstitialLoadFailed(const std::string& /*adUnit*/, const std::string& /*error*/) {
    // Counted before the delay is computed, so the first failure waits 2 seconds rather than 1.
    // The delayed call goes by the name registered in Reflect.
    retryAttempt += 1;
    Invoke("LoadInterstitial", RetryDelay(retryAttempt));
}

void Ads_Varnex::onInterstitialDisplayFailed(const std::string& /*adUnit*/, const std::string& /*error*/) {
    LoadInterstitial();
}

void Ads_Varnex::onInterstitialHidden(const std::string& /*adUnit*/) {
    LoadInterstitial();
}

void Ads_Varnex::onRewardedLoaded(const std::string& /*adUnit*/) {
    retryAttempt2 = 0;
}

void Ads_Varnex::onRewardedLoadFailed(const std::string& /*adUnit*/, const std::string& /*error*/) {
    // A separate count, so trouble with one kind of ad does not lengthen the delay of the other.
    retryAttempt2 += 1;
    Invoke("LoadRewardedAd", RetryDelay(retryAttempt2));
}

void Ads_Varnex::onRewardedDisplayFailed(const std::string& /*adUnit*/, const std::string& /*error*/) {
    LoadRewardedAd();
}

void Ads_Varnex::onRewardedHidden(const std::string& /*adUnit*/) {
    LoadRewardedAd();
}

void Ads_Varnex::onRewardReceived(const std::string& /*adUnit*/) {
    // Only pays out the reward; the next load is left to onRewardedHidden.
    if (_rewardedAction) {
        _rewardedAction();
    }
}

void Ads_Varnex::onDestroyed() {
    if (sdk_) {
        sdk_->Unsubscribe(*this);
    }
}

UNHOOKED_REGISTER(Ads_Varnex);

} // namespace game
