#pragma once
// Local stand-ins for the two ad services: nothing is fetched and nothing
// leaves the machine. They keep time in real seconds (ads run while the game
// is paused at time scale 0): initialising takes a moment, a load completes
// (or fails, as told) after a delay, and a shown ad is a card with a tip of
// the game for a couple of seconds before it reports how it ended. The card
// can be closed sooner: a rewarded video closed early counts as skipped. Tests and
// the headless runner change the settings to script no-fill, failures and
// skipped videos.

#include "platform/ads/AdOverlay.h"
#include "platform/ads/MediationSdk.h"
#include "platform/ads/VideoAdSdk.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

/// What the stand-ins do; every delay is in seconds of real time.
struct SimulatedAdSettings {
    float initSeconds = 0.5f; ///< until the initialisation reports
    float loadSeconds = 2.0f; ///< until a load reports
    float showSeconds = 2.5f; ///< how long the card of a shown ad stays up
    int failInits = 0;        ///< the next this many initialisations fail
    int failLoads = 0;        ///< the next this many loads fail
    bool noFill = false;      ///< every load fails (no ad to give)
    int failShows = 0;        ///< the next this many shows fail to display
    /// How a shown ad ends (a rewarded one earns its reward only when Completed).
    ShowCompletion outcome = ShowCompletion::Completed;
};

/// Calls due at a real-time moment, run from the interface step.
class RealTimeTimers {
public:
    void After(double now, float seconds, std::function<void()> call);
    /// Runs every call that is due by `now`, in order of their moments
    /// (a call may add more).
    void RunDue(double now);
    bool empty() const { return timers_.empty(); }

private:
    struct Timer {
        double at;
        std::uint64_t order;
        std::function<void()> call;
    };
    std::vector<Timer> timers_;
    std::uint64_t next_ = 0;
};

class SimulatedMediationSdk : public MediationSdk {
public:
    explicit SimulatedMediationSdk(Engine& engine) : engine_(engine), overlay_(engine) {}

    SimulatedAdSettings settings;

    void SetSdkKey(std::string key) override { key_ = std::move(key); }
    void Initialize(MediationListener& listener) override;
    bool IsInitialized() const override { return initialized_; }
    void SubscribeInterstitialEvents(MediationListener& listener) override;
    void SubscribeRewardedEvents(MediationListener& listener) override;
    void Unsubscribe(MediationListener& listener) override;

    void CreateBanner(const std::string& adUnit, BannerPosition position) override;
    void ShowBanner(const std::string& adUnit) override;
    void HideBanner(const std::string& adUnit) override;

    void LoadInterstitial(const std::string& adUnit) override { Load(adUnit, false); }
    bool IsInterstitialReady(const std::string& adUnit) const override;
    void ShowInterstitial(const std::string& adUnit) override { Show(adUnit, false); }
    void LoadRewardedAd(const std::string& adUnit) override { Load(adUnit, true); }
    bool IsRewardedAdReady(const std::string& adUnit) const override;
    void ShowRewardedAd(const std::string& adUnit) override { Show(adUnit, true); }

    void onCallbacks() override;

    /// A load the service started: the ad unit and the real time it began.
    struct LoadRecord {
        std::string adUnit;
        double at;
    };

    // What happened, for tests and the report.
    int loadsStarted() const { return loadsStarted_; }
    const std::vector<LoadRecord>& loadLog() const { return loadLog_; }
    int adsShown() const { return adsShown_; }
    bool bannerVisible(const std::string& adUnit) const;
    bool hasKey() const { return !key_.empty(); }
    const AdOverlay& overlay() const { return overlay_; }

private:
    enum class UnitState { Idle, Loading, Ready, Showing };
    struct Unit {
        bool rewarded = false;
        UnitState state = UnitState::Idle;
    };
    void Load(const std::string& adUnit, bool rewarded);
    void Show(const std::string& adUnit, bool rewarded);
    void Finish(const std::string& adUnit, bool rewarded, ShowCompletion outcome);
    bool Ready(const std::string& adUnit, bool rewarded) const;
    /// Runs `event` on each listener subscribed to that kind of ad.
    void Tell(bool rewarded, const std::function<void(MediationListener&)>& event);
    double now() const;

    Engine& engine_;
    AdOverlay overlay_;
    RealTimeTimers timers_;
    std::string key_;
    bool initialized_ = false;
    bool initStarted_ = false;
    MediationListener* initListener_ = nullptr;
    std::vector<MediationListener*> interstitialListeners_;
    std::vector<MediationListener*> rewardedListeners_;
    std::map<std::string, Unit> units_;
    std::map<std::string, bool> banners_; // ad unit -> visible
    int loadsStarted_ = 0;
    int adsShown_ = 0;
    std::vector<LoadRecord> loadLog_;
    std::uint64_t showSerial_ = 0; ///< tells a stale end-of-show timer from the current show
};

class SimulatedVideoAdSdk : public VideoAdSdk {
public:
    explicit SimulatedVideoAdSdk(Engine& engine) : engine_(engine), overlay_(engine) {}

    SimulatedAdSettings settings;

    void Initialize(const std::string& gameId, bool testMode, VideoAdListener& listener) override;
    void Load(const std::string& placement) override;
    void Show(const std::string& placement) override;
    void RemoveListener(VideoAdListener& listener) override;

    void onCallbacks() override;

    bool initialized() const { return initialized_; }
    bool testMode() const { return testMode_; }
    const std::string& gameId() const { return gameId_; }
    int loadsStarted() const { return loadsStarted_; }
    int adsShown() const { return adsShown_; }
    int initAttempts() const { return initAttempts_; }
    const AdOverlay& overlay() const { return overlay_; }

private:
    double now() const;
    void Finish(const std::string& placement, ShowCompletion outcome);

    Engine& engine_;
    AdOverlay overlay_;
    RealTimeTimers timers_;
    VideoAdListener* listener_ = nullptr;
    std::string gameId_;
    bool testMode_ = false;
    bool initialized_ = false;
    std::map<std::string, bool> loaded_; // placement -> an ad is loaded
    bool showing_ = false;
    int loadsStarted_ = 0;
    int adsShown_ = 0;
    int initAttempts_ = 0;
    std::uint64_t showSerial_ = 0;
};

} // namespace platform
