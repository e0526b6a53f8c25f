#pragma once
// The ad controller from the game's template in a small scene, with the two
// local ad services under the test's control. Nothing has run yet: the
// settings of the services can be changed before the first frame.

#include "tests/support/EngineFixture.h"

#include "ads/AdsController.h"
#include "ads/Ads_Orvia.h"
#include "ads/Ads_Varnex.h"
#include "platform/ads/SimulatedAds.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ads_tests {

using testing_support::kStep;

/// Every log line while it lives.
struct LogCapture {
    std::vector<platform::LogLine> lines;
    int id = platform::Log::AddSink([this](const platform::LogLine& l) { lines.push_back(l); });
    ~LogCapture() { platform::Log::RemoveSink(id); }
    int Count(platform::LogLevel level, const std::string& text) const {
        int n = 0;
        for (const auto& l : lines) {
            n += l.level == level && l.text == text;
        }
        return n;
    }
    bool Has(platform::LogLevel level, const std::string& text) const { return Count(level, text) > 0; }
};

inline std::filesystem::path AdsScene() {
    return testing_support::Fixtures() / "adsamb" / "AdsScene.json";
}

struct AdsRig {
    std::unique_ptr<platform::Engine> engine;
    game::AdsController* controller = nullptr;
    game::Ads_Varnex* varnex = nullptr;
    game::Ads_Orvia* orvia = nullptr;
    platform::SimulatedMediationSdk* mediation = nullptr; // service 0
    platform::SimulatedVideoAdSdk* video = nullptr;       // service 1

    platform::Engine& e() { return *engine; }
    void Frames(int n) { testing_support::RunFrames(*engine, n, kStep); }
    /// Runs frames until `done` holds (at most `seconds` of real time).
    bool RunUntil(const std::function<bool()>& done, float seconds = 30.0f) {
        for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
            if (done()) {
                return true;
            }
            Frames(1);
        }
        return done();
    }
    platform::SceneObject& pausePanel() { return *controller->go_PanelPause; }
    platform::SceneObject& notLoadedPanel() { return *controller->go_PanelAdsNotLoaded; }
    bool anOverlayUp() const { return mediation->overlay().showing() || video->overlay().showing(); }
    /// Waits for the ad on screen to close.
    void WatchToTheEnd() {
        ASSERT_TRUE(RunUntil([&] { return !anOverlayUp(); }));
    }
    bool interstitialsReady() { return varnex->MY_IsInterstitialReady() && orvia->IsReadyInterstitial(); }
    bool rewardedReady() { return varnex->MY_IsRewardedReady() && orvia->IsReadyRewarded(); }
};

/// Loads the scene; `prefs` is the store to use (null: in memory).
inline AdsRig MakeRig(std::unique_ptr<platform::PreferenceStore> prefs = nullptr) {
    AdsRig r;
    platform::EngineOptions o = testing_support::TestOptions();
    o.prefs = std::move(prefs);
    r.engine = std::make_unique<platform::Engine>(std::move(o));
    r.engine->LoadSceneNow(AdsScene().string());
    r.controller = game::AdsController::This;
    EXPECT_NE(r.controller, nullptr);
    r.varnex = r.controller->adsVarnex;
    r.orvia = r.controller->adsOrvia;
    r.mediation = dynamic_cast<platform::SimulatedMediationSdk*>(&platform::MediationSdkOf(*r.engine));
    r.video = dynamic_cast<platform::SimulatedVideoAdSdk*>(&platform::VideoAdSdkOf(*r.engine));
    return r;
}

} // namespace ads_tests
