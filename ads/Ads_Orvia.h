#pragma once
// Service 1: drives the video-ad service. It listens to every callback of
// the service, keeps its two placements (an interstitial and a rewarded
// video) loaded, loads a placement again at once after a failure or a show,
// and runs the reward only when the video was watched to the end.

#include "platform/ads/VideoAdSdk.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <functional>
#include <string>

namespace game {

class Ads_Orvia : public platform::Behaviour, public platform::VideoAdListener {
public:
    using RewardAction = std::function<void()>;

    /// Forwards to the service's start with the two game identifiers.
    void MY_Init(const std::string& gameID_ANDROID, const std::string& gameID_IPHONE);
    bool MY_IsInterstitialReady() const { return IsReadyInterstitial(); }
    /// Shows the interstitial when one is loaded (the two actions are not used).
    void MY_ShowInterstitial(RewardAction onFinishedAction = {}, RewardAction onSkippedAction = {});
    bool MY_IsRewardedReady() const { return IsReadyRewarded(); }
    /// Keeps `rewardAction` and shows the rewarded video when one is loaded
    /// (the second action is not used).
    void MY_RewardedShow(RewardAction rewardAction, RewardAction onSkippedAction = {});

    /// An ad of that placement has loaded and not yet been shown.
    bool IsReadyInterstitial() const { return isReadyInterstitial_; }
    bool IsReadyRewarded() const { return isReadyRewarded_; }

    const std::string& gameID() const { return _gameID; }
    const std::string& interstitialPlacementId() const { return _interstitialPlacementId; }
    const std::string& rewardedPlacementId() const { return _rewardedPlacementId; }

    // The service's callbacks.
    void onInitializationComplete() override;
    void onInitializationFailed(const std::string& error, const std::string& message) override;
    void onAdLoaded(const std::string& placement) override;
    void onFailedToLoad(const std::string& placement, const std::string& error,
                        const std::string& message) override;
    void onShowFailure(const std::string& placement, const std::string& error,
                       const std::string& message) override;
    void onShowStart(const std::string& placement) override;
    void onShowClick(const std::string& placement) override;
    void onShowComplete(const std::string& placement, platform::ShowCompletion state) override;

    void onDestroyed() override;

    static void Reflect(platform::TypeBuilder<Ads_Orvia>& t);

private:
    void _Init(const std::string& androidGameId, const std::string& iphoneGameId);
    /// Marks the placement not ready and loads it again.
    void Reload(const std::string& placement);
    platform::VideoAdSdk& sdk();

    std::string _gameID;
    std::string _interstitialPlacementId = "Interstitial_";
    std::string _rewardedPlacementId = "Rewarded_";
    RewardAction _rewardedAction;
    bool isReadyInterstitial_ = false;
    bool isReadyRewarded_ = false;
    platform::VideoAdSdk* sdk_ = nullptr;
};

} // namespace game
