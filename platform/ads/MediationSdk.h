#pragma once
// The ad-mediation service as the game sees it: an SDK key, an
// initialisation that reports when it is done, a banner, and interstitial
// and rewarded ads loaded and shown by ad unit, each with its events.
// The game ships with a local stand-in (SimulatedMediationSdk); a real
// service would implement the same interface and be added to the engine
// as the MediationSdk service before the ad controller starts.

#include "platform/scene/Engine.h"

#include <string>

namespace platform {

enum class BannerPosition { TopCenter, BottomCenter };

/// Receives the service's events. Every event is optional. Events arrive
/// on the game's thread, during the interface step of a frame.
class MediationListener {
public:
    virtual ~MediationListener() = default;
    virtual void onSdkInitialized() {}
    virtual void onInterstitialLoaded(const std::string& /*adUnit*/) {}
    virtual void onInterstitialLoadFailed(const std::string& /*adUnit*/, const std::string& /*error*/) {}
    virtual void onInterstitialDisplayFailed(const std::string& /*adUnit*/, const std::string& /*error*/) {}
    virtual void onInterstitialHidden(const std::string& /*adUnit*/) {}
    virtual void onRewardedLoaded(const std::string& /*adUnit*/) {}
    virtual void onRewardedLoadFailed(const std::string& /*adUnit*/, const std::string& /*error*/) {}
    virtual void onRewardedDisplayFailed(const std::string& /*adUnit*/, const std::string& /*error*/) {}
    virtual void onRewardedDisplayed(const std::string& /*adUnit*/) {}
    virtual void onRewardedClicked(const std::string& /*adUnit*/) {}
    virtual void onRewardedHidden(const std::string& /*adUnit*/) {}
    virtual void onRewardReceived(const std::string& /*adUnit*/) {}
};

class MediationSdk : public EngineSystem {
public:
    /// The account key; kept by the service, never written to the log.
    virtual void SetSdkKey(std::string key) = 0;
    /// Starts the initialisation; `listener` hears onSdkInitialized.
    virtual void Initialize(MediationListener& listener) = 0;
    virtual bool IsInitialized() const = 0;
    /// From now on `listener` hears the interstitial (or rewarded) events.
    virtual void SubscribeInterstitialEvents(MediationListener& listener) = 0;
    virtual void SubscribeRewardedEvents(MediationListener& listener) = 0;
    /// Drops every subscription of `listener` (before it goes away).
    virtual void Unsubscribe(MediationListener& listener) = 0;

    virtual void CreateBanner(const std::string& adUnit, BannerPosition position) = 0;
    virtual void ShowBanner(const std::string& adUnit) = 0;
    virtual void HideBanner(const std::string& adUnit) = 0;

    virtual void LoadInterstitial(const std::string& adUnit) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnit) const = 0;
    virtual void ShowInterstitial(const std::string& adUnit) = 0;

    virtual void LoadRewardedAd(const std::string& adUnit) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnit) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnit) = 0;
};

/// The engine's mediation service; adds the local stand-in on first use
/// when none was added.
MediationSdk& MediationSdkOf(Engine& engine);

} // namespace platform
