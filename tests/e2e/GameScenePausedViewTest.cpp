// The view in the real "GameScene" while the game is paused: an ad's card,
// the ad's pause panel, the not-loaded panel and the game's own pause panel
// all stop the clock, and the mouse then moves only the pointer. Once the
// game runs again the mouse turns the view as before.

#include "tests/support/EngineFixture.h"
#include "tests/support/ScreenInput.h"

#include "ads/AdsController.h"

#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using testing_support::Press;
using testing_support::Tap;

namespace paused_view {

struct View {
    Quat body;
    Quat camera;
};

View ViewOf(Engine& e) {
    const std::string body = "PlayerRoot/Player/FPSController";
    return {testing_support::ObjectAt(e, body).transform().rotation(),
            testing_support::ObjectAt(e, body + "/FirstPersonCharacter").transform().rotation()};
}

float DegreesBetween(Quat a, Quat b) {
    float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

/// Moves the mouse right and down over a few frames; returns how far the
/// body (yaw) and the camera (pitch) turned.
std::pair<float, float> Wiggle(Engine& e) {
    View before = ViewOf(e);
    for (int i = 0; i < 5; ++i) {
        e.input().MouseMotion(Vec2(60.0f, -40.0f));
        e.RunFrame(0.02f);
    }
    View after = ViewOf(e);
    return {DegreesBetween(before.body, after.body), DegreesBetween(before.camera, after.camera)};
}

void ExpectStill(Engine& e, const char* what) {
    auto [yaw, pitch] = Wiggle(e);
    EXPECT_LT(yaw, 0.01f) << what << ": the body turned while paused";
    EXPECT_LT(pitch, 0.01f) << what << ": the camera turned while paused";
}

void ExpectTurns(Engine& e, const char* what) {
    ASSERT_FLOAT_EQ(e.time().timeScale, 1.0f) << what;
    auto [yaw, pitch] = Wiggle(e);
    EXPECT_GT(yaw, 1.0f) << what << ": the mouse no longer turns the body";
    EXPECT_GT(pitch, 1.0f) << what << ": the mouse no longer tilts the camera";
}

TEST(GameScenePausedView, NoPanelOrAdCardOverThePausedGameLetsTheMouseTurnTheView) {
    auto e = testing_support::MakeEngine();
    e->prefs().SetInt("Intro", 1);
    e->prefs().SetInt("hookFree", 1);
    e->LoadSceneNow("GameScene");
    testing_support::RunFrames(*e, 2);
    game::AdsController& ads = *game::AdsController::This;
    testing_support::RunSeconds(*e, 3.0f); // the view is his; both ad services load
    ExpectTurns(*e, "the free player");

    ASSERT_TRUE(ads.MY_IsInterstitialReady());
    ads.MY_ShowInterstitial();
    ExpectStill(*e, "the ad's card");
    Press(*e, Key::Enter); // closes the card; the ad's pause panel stays
    ASSERT_TRUE(ads.go_PanelPause->activeSelf());
    ExpectStill(*e, "the ad's pause panel");
    Press(*e, Key::Enter); // Continue
    ExpectTurns(*e, "after the ad");

    Press(*e, Key::Escape);
    ExpectStill(*e, "the pause panel");
    Press(*e, Key::Enter); // Resume
    ExpectTurns(*e, "after the pause");

    ads.MY_VideoIsNotLoaded();
    ExpectStill(*e, "the not-loaded panel");
    ads.UA_ClosePanelAdsNotLoaded();
    ExpectTurns(*e, "after the not-loaded panel");
}

} // namespace paused_view
