#pragma once
// The one ad controller of a run: it survives scene loads, asks for an
// interstitial on every load, and lets the two ad services take turns at
// interstitials and at rewarded videos. While an ad is up the game is paused
// behind the pause panel; when no service has an ad ready the not-loaded
// panel is shown instead (and the game stays paused until it is closed).

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <functional>
#include <string>

namespace game {

class Ads_Orvia;
class Ads_Varnex;

class AdsController : public platform::Behaviour {
public:
    /// A reward: runs only when the player has watched the video to the end.
    using RewardAction = std::function<void()>;

    /// The live controller, or null before the first one is created.
    static AdsController* This;

    platform::Ref<Ads_Orvia> adsOrvia; ///< service 1
    std::string gameID_ANDROID_ORVIA;
    std::string gameID_IPHONE_ORVIA;
    platform::Ref<Ads_Varnex> adsVarnex; ///< service 0
    std::string bannerId_ANDROID_VARNEX;
    std::string bannerId_IPHONE_VARNEX;
    std::string interstitialId_ANDROID_VARNEX;
    std::string interstritialId_IPHONE_VARNEX;
    std::string rewardedVideoId_ANDROID_VARNEX;
    std::string rewardedVideoId_IPHONE_VARNEX;
    platform::Ref<platform::SceneObject> go_PanelPause;
    platform::Ref<platform::SceneObject> go_PanelAdsNotLoaded;

    /// Preference keys of the two turn counters (each holds the service index
    /// the last turn of its kind returned).
    static constexpr const char* kInterstitialKey = "AdsController: CurrentInterstitial_AdsService";
    static constexpr const char* kRewardedKey = "AdsController: CurrentRewarded_AdsService";

    /// Shows an interstitial now, or the not-loaded panel.
    void MY_ShowInterstitial();
    /// Shows a rewarded video; `actionRewarded` runs when the reward is earned.
    void MY_ShowRewardedVideo(RewardAction actionRewarded);
    bool MY_IsInterstitialReady() const;
    bool MY_IsRewardedReady() const;
    /// Time scale 0 and all audio paused with the pause panel up, or back.
    void MY_GamePause(bool isPause);
    /// Pauses and shows the not-loaded panel.
    void MY_VideoIsNotLoaded();
    /// The pause panel's continue button.
    void UA_Continue();
    /// The not-loaded panel's close button.
    void UA_ClosePanelAdsNotLoaded();

    /// Each reading takes the next turn of its kind (and stores it).
    int CurrentInterstitial_AdsService();
    int CurrentRewarded_AdsService();

    // Read by tests and the report.
    int adsServicesCount() const { return _adsServicesCount; }
    int lastInterstitialAds() const { return _lastInterstitialAds; }
    int lastChangedRewardedAds() const { return _lastChangedRewardedAds; }

    void onCreated() override;
    void onFirstFrame() override;
    void onDestroyed() override;

    static void Reflect(platform::TypeBuilder<AdsController>& t);

private:
    void _Init();
    void _SceneLoaded();
    int TakeTurn(int& counter, const char* key);

    int _adsServicesCount = 2;
    int _isInterstitialCounter = 0;
    int _isRewardedCounter = 0;
    int _lastChangedRewardedAds = -1;
    int _lastInterstitialAds = -1;
    int sceneLoadedListener_ = -1;
};

} // namespace game
