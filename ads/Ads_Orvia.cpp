/*
 * Adapts the video-ad service to the controller by keeping one readiness flag per placement and
 * turning callbacks into the next load. MY_Init starts the service, completed initialization
 * requests both placements, and a finished load raises a flag. A failed load or the end of a show
 * lowers the flag and requests that placement again. The controller reads the flags before it asks
 * for a show.
 */
#include "ads/Ads_Orvia.h"

#include "platform/system/Log.h"

namespace game {

void Ads_Orvia::Reflect(platform::TypeBuilder<Ads_Orvia>& /*t*/) {}

platform::VideoAdSdk& Ads_Orvia::sdk() {
    if (!sdk_) {
        sdk_ = &platform::VideoAdSdkOf(engine());
    }
    return *sdk_;
}

void Ads_Orvia::MY_Init(const std::string& gameID_ANDROID, const std::string& gameID_IPHONE) {
    _Init(gameID_ANDROID, gameID_IPHONE);
}

void Ads_Orvia::_Init(const std::string& androidGameId, const std::string& /*iphoneGameId*/) {
    // The Android build: the Android identifier and the Android placements.
    _gameID = androidGameId;
    // Gives full names such as Interstitial_Android, which must be in place before callbacks are
    // compared against them. The suffix is appended to the members themselves, so MY_Init may run
    // only once per object.
    _interstitialPlacementId += "Android";
    _rewardedPlacementId += "Android";
    isReadyInterstitial_ = false;
    isReadyRewarded_ = false;
    sdk().Initialize(_gameID, false, *this);
}

void Ads_Orvia::MY_ShowInterstitial(RewardAction /*onFinishedAction*/, RewardAction /*onSkippedAction*/) {
    if (isReadyInterstitial_) {
        sdk().Show(_interstitialPlacementId);
    }
}

void Ads_Orvia::MY_RewardedShow(RewardAction rewardAction, RewardAction /*onSkippedAction*/) {
    if (isReadyRewarded_) {
        // Stored before Show, because onShowComplete runs the action from this member.
        _rewardedAction = std::move(rewardAction);
        sdk().Show(_rewardedPlacementId);
    }
}

void Ads_Orvia::onInitializationComplete() {
    sdk().Load(_interstitialPlacementId);
    sdk().Load(_rewardedPlacementId);
}

void Ads_Orvia::onInitializationFailed(const std::string& error, const std::string& message) {
    platform::Log::Info("Orvia Ads Initialization Failed: " + error + " - " + message);
    sdk().Initialize(_gameID, false, *this);
}

void Ads_Orvia::onAdLoaded(const std::string& placement) {
    if (placement == _interstitialPlacementId) {
        isReadyInterstitial_ = true;
    } else if (placement == _rewardedPlacementId) {
        isReadyRewarded_ = true;
    }
}

void Ads_Orvia::Reload(const std::string& placement) {
    if (placement == _interstitialPlacementId) {
        // Cleared before Load below, so that a loaded callback arriving during that call would not
        // be overwritten.
        isReadyInterstitial_ = false;
    } else if (placement == _rewardedPlacementId) {
        isReadyRewarded_ = false;
    } else {
        return; // not one of ours
    }
    sdk().Load(placement);
}

void Ads_Orvia::onFailedToLoad(const std::string& placement, const std::string& error,
                               const std::string& message) {
    platform::Log::Info("Error loading Ad Unit: " + placement + " - " + error + " - " + message);
    Reload(placement);
}

void Ads_Orvia::onShowFailure(const std::string& placement, const std::string& error,
                              const std::string& message) {
    platform::Log::Info("Error showing Ad Unit " + placement + ": " + error + " - " + message);
    Reload(placement);
}

void Ads_Orvia::onShowStart(const std::string& /*placement*/) {}

void Ads_Orvia::onShowClick(const std::string& /*placement*/) {}

void Ads_Orvia::onShowComplete(const std::string& placement, platform::ShowCompletion state) {
    // Only the rewarded placement looks at the completion state; both placements go on to Reload,
    // whatever the outcome.
    if (placement == _rewardedPlacementId) {
        if (state == platform::ShowCompletion::Completed) {
            if (_rewardedAction) {
                _rewardedAction();
            }
        } else if (state == platform::ShowCompletion::Skipped) {
            platform::Log::Warning("The ad was skipped.");
        } else {
            platform::Log::Warning("The ad did not finish due to an error.");
        }
    }
    Reload(placement);
}

void Ads_Orvia::onDestroyed() {
    // Uses the pointer directly: if sdk() never ran, this object was never handed to the service
    // and there is nothing to remove.
    if (sdk_) {
        sdk_->RemoveListener(*this);
    }
}

UNHOOKED_REGISTER(Ads_Orvia);

} // namespace game
