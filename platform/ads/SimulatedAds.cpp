/*
 * Plays both ad services locally. A request records its state and queues a timer; onCallbacks runs
 * the timers that are due, and these change the state and tell the listeners. Some refusals skip
 * the timer and are reported inside the call itself. A shown ad can end by its timer or by the
 * close button, and whichever comes first calls Finish, which raises the show serial so that the
 * other finds its number out of date. Each service has its own timers and its own overlay.
 */
#include "platform/ads/SimulatedAds.h"

#include "platform/system/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace platform {

// --- Real-time timers ---------------------------------------------------------

void RealTimeTimers::After(double now, float seconds, std::function<void()> call) {
    // A negative delay counts as zero. The running number in next_ keeps calls due at the same
    // moment in the order they were added.
    timers_.push_back(Timer{now + std::max(0.0f, seconds), next_++, std::move(call)});
}

// Searches the whole list again for each call, because the call just run may have added another
// that is already due. With calls at 2.0, 1.5 and 1.5 seconds and now at 2.0, the second runs
// first, then the third, then the first.
void RealTimeTimers::RunDue(double now) {
    for (;;) {
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            // The small tolerance keeps a rounding error in the sum of time and delay from holding
            // a call back for another frame.
            if (it->at <= now + 1e-9 &&
                (due == timers_.end() || it->at < due->at || (it->at == due->at && it->order < due->order))) {
                due = it;
            }
        }
        if (due == timers_.end()) {
            return;
        }
        // The call is moved out and its entry erased before it runs: it may add timers, which can
        // reallocate the vector and make the iterator invalid.
        std::function<void()> call = std::move(due->call);
        timers_.erase(due);
        call();
    }
}

// --- Mediation stand-in ---------------------------------------------------------

MediationSdk& MediationSdkOf(Engine& engine) {
    if (MediationSdk* s = engine.Service<MediationSdk>()) {
        return *s;
    }
    // Registered under the interface type, so the lookup above finds this same instance next time.
    return engine.AddService<MediationSdk>(std::make_unique<SimulatedMediationSdk>(engine));
}

double SimulatedMediationSdk::now() const {
    return engine_.time().unscaledTime;
}

void SimulatedMediationSdk::onCallbacks() {
    timers_.RunDue(now());
}

void SimulatedMediationSdk::Initialize(MediationListener& listener) {
    // Replaced even when a start is already under way, so the latest caller hears the report. The
    // start itself is not repeated.
    initListener_ = &listener;
    if (initStarted_) {
        return;
    }
    if (key_.empty()) {
        // A real service refuses to start without its key; so does this one.
        Log::Error("Ad mediation: no SDK key is configured; ads of this service stay off");
        // Leaves initStarted_ false, so Initialize can be called again once a key has been set.
        return;
    }
    initStarted_ = true;
    timers_.After(now(), settings.initSeconds, [this] {
        initialized_ = true;
        // Tested when the timer fires, since Unsubscribe may have cleared the listener during the
        // delay.
        if (initListener_) {
            initListener_->onSdkInitialized();
        }
    });
}

void SimulatedMediationSdk::SubscribeInterstitialEvents(MediationListener& listener) {
    // A listener subscribed twice is kept once, so it hears each event a single time.
    if (std::find(interstitialListeners_.begin(), interstitialListeners_.end(), &listener) ==
        interstitialListeners_.end()) {
        interstitialListeners_.push_back(&listener);
    }
}

void SimulatedMediationSdk::SubscribeRewardedEvents(MediationListener& listener) {
    if (std::find(rewardedListeners_.begin(), rewardedListeners_.end(), &listener) ==
        rewardedListeners_.end()) {
        rewardedListeners_.push_back(&listener);
    }
}

void SimulatedMediationSdk::Unsubscribe(MediationListener& listener) {
    std::erase(interstitialListeners_, &listener);
    std::erase(rewardedListeners_, &listener);
    if (initListener_ == &listener) {
        initListener_ = nullptr;
    }
}

void SimulatedMediationSdk::CreateBanner(const std::string& adUnit, BannerPosition /*position*/) {
    if (initialized_) {
        // A new banner starts hidden, and emplace leaves an existing one as it is, so creating a
        // visible banner again does not hide it. Before initialisation the request is ignored, and
        // later ShowBanner calls for that unit then find nothing.
        banners_.emplace(adUnit, false);
    }
}

void SimulatedMediationSdk::ShowBanner(const std::string& adUnit) {
    if (auto it = banners_.find(adUnit); it != banners_.end()) {
        it->second = true;
    }
}

void SimulatedMediationSdk::HideBanner(const std::string& adUnit) {
    if (auto it = banners_.find(adUnit); it != banners_.end()) {
        it->second = false;
    }
}

bool SimulatedMediationSdk::bannerVisible(const std::string& adUnit) const {
    auto it = banners_.find(adUnit);
    return it != banners_.end() && it->second;
}

void SimulatedMediationSdk::Tell(bool rewarded, const std::function<void(MediationListener&)>& event) {
    // A copy: a listener may subscribe or leave while it hears the event.
    std::vector<MediationListener*> listeners = rewarded ? rewardedListeners_ : interstitialListeners_;
    for (MediationListener* l : listeners) {
        event(*l);
    }
}

// The kind must match as well: a unit loaded as an interstitial is not ready as a rewarded ad.
bool SimulatedMediationSdk::Ready(const std::string& adUnit, bool rewarded) const {
    auto it = units_.find(adUnit);
    return initialized_ && it != units_.end() && it->second.rewarded == rewarded &&
           it->second.state == UnitState::Ready;
}

bool SimulatedMediationSdk::IsInterstitialReady(const std::string& adUnit) const {
    return Ready(adUnit, false);
}

bool SimulatedMediationSdk::IsRewardedAdReady(const std::string& adUnit) const {
    return Ready(adUnit, true);
}

// A call before initialisation or with an empty unit fails at once, inside the call; other loads
// report from the timer. Loading a unit that is already Ready sends it back to Loading, so it
// can't be shown until the new load reports.
void SimulatedMediationSdk::Load(const std::string& adUnit, bool rewarded) {
    if (!initialized_ || adUnit.empty()) {
        Tell(rewarded, [&](MediationListener& l) {
            const std::string error = initialized_ ? "invalid ad unit" : "not initialised";
            rewarded ? l.onRewardedLoadFailed(adUnit, error) : l.onInterstitialLoadFailed(adUnit, error);
        });
        return;
    }
    Unit& unit = units_[adUnit];
    // Tested before the unit is written to, so a load or show in progress keeps its kind and
    // state.
    if (unit.state == UnitState::Loading || unit.state == UnitState::Showing) {
        return; // one load or show of a unit at a time
    }
    unit.rewarded = rewarded;
    unit.state = UnitState::Loading;
    ++loadsStarted_;
    loadLog_.push_back(LoadRecord{adUnit, now()});
    // The result is fixed when the load starts, not when it reports. With failLoads at 2, the next
    // two loads fail and the third succeeds; a load that fails through noFill uses up one of the
    // count too.
    bool fail = settings.noFill || settings.failLoads > 0;
    if (settings.failLoads > 0) {
        --settings.failLoads;
    }
    timers_.After(now(), settings.loadSeconds, [this, adUnit, rewarded, fail] {
        Unit& u = units_[adUnit];
        // The state changes before the listeners are told, so a listener can show the ad, or load
        // again after a failure, from within the event.
        u.state = fail ? UnitState::Idle : UnitState::Ready;
        Tell(rewarded, [&](MediationListener& l) {
            if (fail) {
                rewarded ? l.onRewardedLoadFailed(adUnit, "no fill")
                         : l.onInterstitialLoadFailed(adUnit, "no fill");
            } else {
                rewarded ? l.onRewardedLoaded(adUnit) : l.onInterstitialLoaded(adUnit);
            }
        });
    });
}

void SimulatedMediationSdk::Show(const std::string& adUnit, bool rewarded) {
    // A refused show is reported inside the call. The failShows count goes down here even if the
    // unit was not ready anyway.
    if (!Ready(adUnit, rewarded) || settings.failShows > 0) {
        if (settings.failShows > 0) {
            --settings.failShows;
        }
        if (auto it = units_.find(adUnit); it != units_.end() && it->second.state == UnitState::Ready) {
            it->second.state = UnitState::Idle; // a failed display uses the ad up
        }
        Tell(rewarded, [&](MediationListener& l) {
            rewarded ? l.onRewardedDisplayFailed(adUnit, "display failed")
                     : l.onInterstitialDisplayFailed(adUnit, "display failed");
        });
        return;
    }
    units_[adUnit].state = UnitState::Showing;
    ++adsShown_;
    // Both endings below carry this number. If the show gets 1 and the player closes the card,
    // Finish raises the counter to 2, and the timer, still holding 1, does nothing.
    const std::uint64_t serial = ++showSerial_;
    overlay_.Show(rewarded ? "Rewarded video (mediation)" : "Advertisement (mediation)",
                  rewarded ? "Skip" : "Close", [this, adUnit, rewarded, serial] {
                      if (serial == showSerial_) {
                          // Closing early counts as Skipped whatever settings.outcome says, so a
                          // rewarded ad then gives no reward.
                          Finish(adUnit, rewarded, ShowCompletion::Skipped);
                      }
                  });
    if (rewarded) {
        Tell(true, [&](MediationListener& l) { l.onRewardedDisplayed(adUnit); });
    }
    timers_.After(now(), settings.showSeconds, [this, adUnit, rewarded, serial] {
        if (serial == showSerial_ && overlay_.showing()) {
            // The outcome is read when the time is up, so a change of the setting during the show
            // still counts.
            Finish(adUnit, rewarded, settings.outcome);
        }
    });
}

void SimulatedMediationSdk::Finish(const std::string& adUnit, bool rewarded, ShowCompletion outcome) {
    ++showSerial_; // the show is over: its other ending (timer or close) does nothing
    overlay_.Hide();
    // The unit is Idle and the card hidden before any listener is told, so a listener may start
    // the next load from its hidden event.
    units_[adUnit].state = UnitState::Idle;
    if (rewarded) {
        // The reward is reported before the hidden event, so a listener already knows of it when
        // the ad goes away. Skipped and Unknown bring the hidden event alone.
        if (outcome == ShowCompletion::Completed) {
            Tell(true, [&](MediationListener& l) { l.onRewardReceived(adUnit); });
        }
        Tell(true, [&](MediationListener& l) { l.onRewardedHidden(adUnit); });
    } else {
        Tell(false, [&](MediationListener& l) { l.onInterstitialHidden(adUnit); });
    }
}

// --- Video-ad stand-in ----------------------------------------------------------------

VideoAdSdk& VideoAdSdkOf(Engine& engine) {
    if (VideoAdSdk* s = engine.Service<VideoAdSdk>()) {
        return *s;
    }
    return engine.AddService<VideoAdSdk>(std::make_unique<SimulatedVideoAdSdk>(engine));
}

double SimulatedVideoAdSdk::now() const {
    return engine_.time().unscaledTime;
}

void SimulatedVideoAdSdk::onCallbacks() {
    timers_.RunDue(now());
}

void SimulatedVideoAdSdk::RemoveListener(VideoAdListener& listener) {
    // Only the current listener is forgotten; a call from one that was since replaced leaves the
    // newer one in place.
    if (listener_ == &listener) {
        listener_ = nullptr;
    }
}

void SimulatedVideoAdSdk::Initialize(const std::string& gameId, bool testMode, VideoAdListener& listener) {
    listener_ = &listener;
    gameId_ = gameId;
    testMode_ = testMode;
    ++initAttempts_;
    // Each call makes a fresh attempt with its own report, so a failed one can be retried. With
    // failInits at 1, the first attempt fails and the second succeeds, provided the identifier is
    // not empty.
    bool fail = gameId.empty() || settings.failInits > 0;
    if (settings.failInits > 0) {
        --settings.failInits;
    }
    timers_.After(now(), settings.initSeconds, [this, fail, empty = gameId.empty()] {
        initialized_ = !fail;
        if (!listener_) {
            return;
        }
        if (fail) {
            listener_->onInitializationFailed(empty ? "INVALID_ARGUMENT" : "INTERNAL_ERROR",
                                              empty ? "the game identifier is empty"
                                                    : "initialisation failed");
        } else {
            listener_->onInitializationComplete();
        }
    });
}

void SimulatedVideoAdSdk::Load(const std::string& placement) {
    ++loadsStarted_;
    // Decided at the start of the load, as in the mediation service, but here a load before
    // initialisation also waits for the timer to report its failure.
    bool fail = !initialized_ || settings.noFill || settings.failLoads > 0;
    if (settings.failLoads > 0) {
        --settings.failLoads;
    }
    timers_.After(now(), settings.loadSeconds, [this, placement, fail] {
        // Stored even when no listener is left, so a later Show still finds the ad. A failed load
        // also clears an ad loaded earlier for the placement.
        loaded_[placement] = !fail;
        if (!listener_) {
            return;
        }
        if (fail) {
            listener_->onFailedToLoad(placement, initialized_ ? "NO_FILL" : "NOT_INITIALIZED",
                                      initialized_ ? "no ad to show" : "the service is not initialised");
        } else {
            listener_->onAdLoaded(placement);
        }
    });
}

void SimulatedVideoAdSdk::Show(const std::string& placement) {
    auto it = loaded_.find(placement);
    bool ready = it != loaded_.end() && it->second;
    if (!ready || showing_ || settings.failShows > 0) {
        // A scripted failure is spent only on a show that would otherwise have worked, and it uses
        // up the loaded ad. A refusal because nothing is loaded or another ad is up leaves both
        // the count and the ad alone.
        if (settings.failShows > 0 && ready && !showing_) {
            --settings.failShows;
            it->second = false;
        }
        if (listener_) {
            listener_->onShowFailure(placement, ready ? "INTERNAL_ERROR" : "NOT_READY",
                                     ready ? "the ad could not be displayed"
                                           : "no ad is loaded for this placement");
        }
        return;
    }
    // One load pays for one show, so the placement must be loaded again before the next. The
    // iterator is valid here because the test above returned when nothing was found.
    it->second = false;
    showing_ = true;
    ++adsShown_;
    const std::uint64_t serial = ++showSerial_;
    // The case-sensitive name test only picks the button's label: "Rewarded_A" gets Skip and
    // "rewarded_a" gets Close. An early close reports Skipped for both.
    bool rewarded = placement.find("Rewarded") != std::string::npos;
    overlay_.Show("Advertisement (video) - " + placement, rewarded ? "Skip" : "Close", [this, placement, serial] {
        if (serial == showSerial_) {
            Finish(placement, ShowCompletion::Skipped);
        }
    });
    if (listener_) {
        listener_->onShowStart(placement);
    }
    timers_.After(now(), settings.showSeconds, [this, placement, serial] {
        if (serial == showSerial_ && showing_) {
            Finish(placement, settings.outcome);
        }
    });
}

void SimulatedVideoAdSdk::Finish(const std::string& placement, ShowCompletion outcome) {
    // The serial, the flag and the card are all settled before the listener hears of the end, so
    // it can show another loaded placement from within onShowComplete. There is no separate reward
    // event; the outcome passed here tells the listener whether the ad was completed.
    ++showSerial_;
    showing_ = false;
    overlay_.Hide();
    if (listener_) {
        listener_->onShowComplete(placement, outcome);
    }
}

} // namespace platform
