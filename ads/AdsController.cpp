/*
 * Keeps one controller alive across scenes and decides which of two ad services answers a request
 * for an interstitial or a rewarded video. Creation claims the static pointer, and the first frame
 * reads the stored turn counters and starts the services. A request checks readiness, pauses the
 * game, takes a turn from a persisted counter and hands over to a service, or ends at the
 * not-loaded panel. Within this class only the two UA_ methods resume the game.
 */
#include "ads/AdsController.h"

#include "ads/Ads_Orvia.h"
#include "ads/Ads_Varnex.h"
#include "platform/audio/Mixer.h"
#include "platform/prefs/PreferenceStore.h"

namespace game {

AdsController* AdsController::This = nullptr;

void AdsController::Reflect(platform::TypeBuilder<AdsController>& t) {
    t.Field("adsOrvia", &AdsController::adsOrvia)
        .Field("gameID_ANDROID_ORVIA", &AdsController::gameID_ANDROID_ORVIA)
        .Field("gameID_IPHONE_ORVIA", &AdsController::gameID_IPHONE_ORVIA)
        .Field("adsVarnex", &AdsController::adsVarnex)
        .Field("bannerId_ANDROID_VARNEX", &AdsController::bannerId_ANDROID_VARNEX)
        .Field("bannerId_IPHONE_VARNEX", &AdsController::bannerId_IPHONE_VARNEX)
        .Field("interstitialId_ANDROID_VARNEX", &AdsController::interstitialId_ANDROID_VARNEX)
        .Field("interstritialId_IPHONE_VARNEX", &AdsController::interstritialId_IPHONE_VARNEX)
        .Field("rewardedVideoId_ANDROID_VARNEX", &AdsController::rewardedVideoId_ANDROID_VARNEX)
        .Field("rewardedVideoId_IPHONE_VARNEX", &AdsController::rewardedVideoId_IPHONE_VARNEX)
        .Field("go_PanelPause", &AdsController::go_PanelPause)
        .Field("go_PanelAdsNotLoaded", &AdsController::go_PanelAdsNotLoaded);
    t.Operation("MY_ShowInterstitial", &AdsController::MY_ShowInterstitial)
        .Operation("MY_GamePause", &AdsController::MY_GamePause)
        .Operation("MY_VideoIsNotLoaded", &AdsController::MY_VideoIsNotLoaded)
        .Operation("UA_Continue", &AdsController::UA_Continue)
        .Operation("UA_ClosePanelAdsNotLoaded", &AdsController::UA_ClosePanelAdsNotLoaded);
}

// --- One controller per run ---------------------------------------------------------

void AdsController::onCreated() {
    if (This && This != this) {
        // Each scene may carry a controller; the first one lives on.
        engine().Destroy(object());
        // Leaves before claiming This, so a duplicate never reaches _Init, and its onDestroyed
        // touches neither the listener nor the pointer.
        return;
    }
    This = this;
    object().KeepOnLoad();
}

void AdsController::onDestroyed() {
    // The listener's lambda captures this, so it has to be removed before the object goes; -1
    // means none was added.
    if (sceneLoadedListener_ >= 0) {
        engine().RemoveSceneLoadedListener(sceneLoadedListener_);
        sceneLoadedListener_ = -1;
    }
    // The end of a duplicate must not clear the pointer to the surviving controller.
    if (This == this) {
        This = nullptr;
    }
}

void AdsController::onFirstFrame() {
    if (This != this) {
        return; // a second controller on its way out
    }
    _Init();
}

void AdsController::_Init() {
    sceneLoadedListener_ = engine().AddSceneLoadedListener([this](platform::Engine&) { _SceneLoaded(); });
    platform::PreferenceStore& prefs = engine().prefs();
    // With nothing stored the counter is 0, so a first run begins with service 0.
    _isInterstitialCounter = prefs.GetInt(kInterstitialKey, 0);
    _isRewardedCounter = prefs.GetInt(kRewardedKey, 0);
    if (adsOrvia) {
        adsOrvia->MY_Init(gameID_ANDROID_ORVIA, gameID_IPHONE_ORVIA);
    }
    if (adsVarnex) {
        adsVarnex->MY_Init(bannerId_ANDROID_VARNEX, bannerId_IPHONE_VARNEX, interstitialId_ANDROID_VARNEX,
                           interstritialId_IPHONE_VARNEX, rewardedVideoId_ANDROID_VARNEX,
                           rewardedVideoId_IPHONE_VARNEX);
    }
}

void AdsController::_SceneLoaded() {
    MY_ShowInterstitial();
}

// --- Turns ------------------------------------------------------------------------------

int AdsController::TakeTurn(int& counter, const char* key) {
    // Falls back to one service so that the modulo below never divides by zero.
    int count = _adsServicesCount > 0 ? _adsServicesCount : 1;
    int result = counter % count;
    if (result < 0) {
        result += count; // a negative stored counter still gives a service
    }
    // The counter in memory runs on, while the value stored is the index just returned. From a
    // stored 1, the first turn gives 1 and stores 1; the next computes 2 % 2, gives 0 and stores
    // 0.
    counter = counter + 1;
    platform::PreferenceStore& prefs = engine().prefs();
    prefs.SetInt(key, result);
    prefs.Flush();
    return result;
}

int AdsController::CurrentInterstitial_AdsService() {
    return TakeTurn(_isInterstitialCounter, kInterstitialKey);
}

int AdsController::CurrentRewarded_AdsService() {
    return TakeTurn(_isRewardedCounter, kRewardedKey);
}

// --- Readiness and shows -------------------------------------------------------------------

bool AdsController::MY_IsInterstitialReady() const {
    // One ready service is enough, and a null reference counts as not ready.
    return (adsOrvia && adsOrvia->IsReadyInterstitial()) ||
           (adsVarnex && adsVarnex->MY_IsInterstitialReady());
}

bool AdsController::MY_IsRewardedReady() const {
    return (adsOrvia && adsOrvia->IsReadyRewarded()) || (adsVarnex && adsVarnex->MY_IsRewardedReady());
}

void AdsController::MY_ShowInterstitial() {
    if (!MY_IsInterstitialReady()) {
        MY_VideoIsNotLoaded();
        return;
    }
    MY_GamePause(true);
    bool ready0 = adsVarnex && adsVarnex->MY_IsInterstitialReady();
    bool ready1 = adsOrvia && adsOrvia->IsReadyInterstitial();
    // Read once into s, because another call would take another turn. The early return above keeps
    // a request with nothing ready from using one up.
    int s = CurrentInterstitial_AdsService();
    if (s == 1) {
        // The turn's service is used only if it did not show the last interstitial; otherwise the
        // other one is tried. For example, turn 0 with only Orvia ready shows Orvia and sets the
        // last index to 1; on turn 1, with both ready, Orvia is passed over and Varnex shows.
        if (ready1 && _lastInterstitialAds != 1) {
            _lastInterstitialAds = 1;
            adsOrvia->MY_ShowInterstitial();
        } else if (ready0) {
            _lastInterstitialAds = 0;
            adsVarnex->MY_ShowInterstitial();
        } else {
            MY_VideoIsNotLoaded();
        }
    } else if (s == 0) {
        if (ready0 && _lastInterstitialAds != 0) {
            _lastInterstitialAds = 0;
            adsVarnex->MY_ShowInterstitial();
        } else if (ready1) {
            _lastInterstitialAds = 1;
            adsOrvia->MY_ShowInterstitial();
        } else {
            MY_VideoIsNotLoaded();
        }
    } else {
        MY_VideoIsNotLoaded();
    }
}

// Chooses as MY_ShowInterstitial does, but with its own counter and last index, so the two kinds
// of ad do not disturb each other's order. The action is moved to the one service asked to show;
// on the paths to the not-loaded panel it is dropped without running.
void AdsController::MY_ShowRewardedVideo(RewardAction actionRewarded) {
    if (!MY_IsRewardedReady()) {
        MY_VideoIsNotLoaded();
        return;
    }
    MY_GamePause(true);
    bool ready0 = adsVarnex && adsVarnex->MY_IsRewardedReady();
    bool ready1 = adsOrvia && adsOrvia->IsReadyRewarded();
    int s = CurrentRewarded_AdsService();
    if (s == 1) {
        if (ready1 && _lastChangedRewardedAds != 1) {
            _lastChangedRewardedAds = 1;
            adsOrvia->MY_RewardedShow(std::move(actionRewarded));
        } else if (ready0) {
            _lastChangedRewardedAds = 0;
            adsVarnex->MY_RewardedShow(std::move(actionRewarded));
        } else {
            MY_VideoIsNotLoaded();
        }
    } else if (s == 0) {
        if (ready0 && _lastChangedRewardedAds != 0) {
            _lastChangedRewardedAds = 0;
            adsVarnex->MY_RewardedShow(std::move(actionRewarded));
        } else if (ready1) {
            _lastChangedRewardedAds = 1;
            adsOrvia->MY_RewardedShow(std::move(actionRewarded));
        } else {
            MY_VideoIsNotLoaded();
        }
    } else {
        MY_VideoIsNotLoaded();
    }
}

// --- Pause and panels -------------------------------------------------------------------------

void AdsController::MY_GamePause(bool isPause) {
    // Sets fixed states and counts nothing: after two pauses a single call with false resumes, and
    // the time scale returns to 1, not to an earlier value.
    engine().time().timeScale = isPause ? 0.0f : 1.0f;
    engine().Require<platform::Mixer>().SetPaused(isPause);
    if (go_PanelPause) {
        go_PanelPause->SetActive(isPause);
    }
}

void AdsController::MY_VideoIsNotLoaded() {
    MY_GamePause(true);
    if (go_PanelAdsNotLoaded) {
        go_PanelAdsNotLoaded->SetActive(true);
    }
}

void AdsController::UA_ClosePanelAdsNotLoaded() {
    MY_GamePause(false);
    if (go_PanelAdsNotLoaded) {
        go_PanelAdsNotLoaded->SetActive(false);
    }
}

void AdsController::UA_Continue() {
    MY_GamePause(false);
}

UNHOOKED_REGISTER(AdsController);

} // namespace game
