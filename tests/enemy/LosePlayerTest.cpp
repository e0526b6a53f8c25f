// The player's side of a catch through the engine: the game's player rig and
// enemy in the enemy arena, the real trigger contact, the turn towards the
// marker, the lose screen behind the game's ad controller with its local ad
// services, and the restart through the game manager.

#include "tests/enemy/EnemyArena.h"

#include "ads/AdsController.h"
#include "enemy/LosePlayer.h"
#include "flow/GameManager.h"
#include "player/ForCamRotate.h"

#include "platform/ads/SimulatedAds.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace platform;
using namespace enemy_tests;

namespace {

/// The arena with LosePlayer on the player as the scene sets it up: the lose
/// screen, the catch view, the sounds, an inactive player camera stand-in
/// and the object tagged "ObstacleScene".
struct Catch {
    Arena a;
    game::LosePlayer* lose = nullptr;
    SceneObject* loseScreen = nullptr;
    SceneObject* catchView = nullptr;
    SceneObject* obstacle = nullptr;
    SceneObject* controls = nullptr;
    SceneObject* camera = nullptr;

    Engine& e() { return a.e(); }
};

Catch MakeCatch(bool pcControls) {
    Catch c{LoadArena()};
    Engine& e = c.e();
    c.a.fpc->PcControls = pcControls;
    c.loseScreen = &e.CreateObject("LoseScreen");
    c.loseScreen->SetActive(false);
    c.catchView = &e.CreateObject("PlayerCatched");
    c.obstacle = &e.CreateObject("Obstacle");
    c.obstacle->SetTag("ObstacleScene");
    c.controls = e.Find("PlayerRoot/PlayerCanvas/Controls");
    c.camera = &c.a.player->transform().Find("FirstPersonCharacter")->object();
    c.lose = &c.a.player->AddComponent<game::LosePlayer>();
    c.lose->PlayerCatched = c.catchView;
    c.lose->PlayerCam = c.camera;
    c.lose->LoseScreen = c.loseScreen;
    c.a.Frames(1);
    return c;
}

TEST(LosePlayer, OnlyTheChasingEnemysTouchCatchesThePlayer) {
    struct Case {
        const char* name;
        Situation situation;
        bool caught;
    };
    const Case cases[] = {
        {"patrol", Situation::Patrol, false},
        {"mug investigation", Situation::Mug, false},
        {"axe investigation", Situation::Axe, false},
        {"chase", Situation::Chase, true},
    };
    for (const Case& k : cases) {
        Catch c = MakeCatch(false);
        Arena& a = c.a;
        Enter(a, k.situation);
        a.agent->SetStopped(true);
        Vec3 p = a.player->transform().position();
        a.PlaceEnemy(Vec3(p.x, 0.0f, p.z + 1.0f));
        a.Frames(3);
        EXPECT_EQ(c.lose->Catched, k.caught) << k.name;
        EXPECT_EQ(c.lose->NightMare, a.enemy) << k.name;
        EXPECT_EQ(a.fpc->enabled(), !k.caught) << k.name;
        EXPECT_EQ(a.player->GetComponent<game::ForCamRotate>()->enabled(), !k.caught) << k.name;
        EXPECT_EQ(c.controls->activeSelf(), !k.caught) << k.name;
    }
}

TEST(LosePlayer, PhoneControlsAreHiddenAtTheCatchAndTheDesktopCursorFreedOnTheLoseScreen) {
    for (bool pc : {false, true}) {
        const char* name = pc ? "desktop" : "phone";
        Catch c = MakeCatch(pc);
        // The game manager's start hides the phone panel in the desktop mode
        // elsewhere; here it is on in both modes, so the difference is ours.
        c.controls->SetActive(true);
        c.e().input().cursor().locked = true;
        c.e().input().cursor().visible = false;

        c.lose->Catch();
        EXPECT_EQ(c.controls->activeSelf(), pc) << name;
        EXPECT_TRUE(c.lose->Catched) << name;

        c.controls->SetActive(true);
        bool lockedViewBefore = c.a.fpc->LockRotateView;
        c.lose->SwapPlayersWhenCatch(); // finds FPSController, which _Lose needs
        ASSERT_EQ(c.lose->FPSController, c.a.player) << name;
        c.lose->_Lose();
        EXPECT_TRUE(c.loseScreen->activeSelf()) << name;
        EXPECT_EQ(c.controls->activeSelf(), pc) << name;
        EXPECT_EQ(c.a.fpc->LockRotateView, pc || lockedViewBefore) << name;
        EXPECT_EQ(c.a.fpc->m_MouseLook.lockCursor, !pc) << name;
        EXPECT_EQ(c.e().input().cursor().locked, !pc) << name;
        EXPECT_EQ(c.e().input().cursor().visible, pc) << name;
    }
}

TEST(LosePlayer, TheLoseScreenWithoutAPlayerObjectLeavesTheControlsAlone) {
    Catch c = MakeCatch(false);
    c.lose->_Lose(); // FPSController was never set
    EXPECT_TRUE(c.loseScreen->activeSelf());
    EXPECT_TRUE(c.controls->activeSelf());
}

float Degrees(Vec3 a, Vec3 b) {
    return glm::degrees(std::acos(glm::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

TEST(LosePlayer, TheCaughtPlayerTurnsBodyAndCameraTowardsTheMarker) {
    Catch c = MakeCatch(true);
    Transform& body = c.a.player->transform();
    Transform& cam = c.camera->transform();
    Vec3 bodyForward = body.forward();
    Vec3 camForward = cam.forward();

    // Caught, but no marker yet: the view stays where it was. (The enemy
    // carries the level's marker on its face; this one is placed by hand.)
    c.e().Find("Enemy/ViewDirectionMarker")->SetActive(false);
    c.lose->Catch();
    c.a.Frames(5);
    EXPECT_LT(Degrees(body.forward(), bodyForward), 0.01f);
    EXPECT_LT(Degrees(cam.forward(), camForward), 0.01f);

    // The marker to the right and above: the body yaws 90 degrees, the camera pitches up.
    Vec3 eye = cam.position();
    SceneObject& marker = c.e().CreateObject("ViewDirectionMarker");
    marker.transform().SetPosition(eye + Vec3(4, 3, 0));
    c.a.Frames(1);
    // One frame closes frame time x 6 of the yaw: 90 x (1 - 0.12) remain.
    Vec3 flatToMarker = marker.transform().position() - body.position();
    flatToMarker.y = 0.0f;
    EXPECT_NEAR(Degrees(body.forward(), flatToMarker), 90.0f * (1.0f - 0.02f * 6.0f), 0.5f);
    EXPECT_EQ(c.lose->viewDirectionMarker, &marker.transform());

    c.a.Seconds(3.0f);
    EXPECT_LT(Degrees(body.forward(), flatToMarker), 0.5f);
    EXPECT_LT(Degrees(body.up(), axis::up), 0.01f) << "the body tilted";
    EXPECT_LT(Degrees(cam.forward(), marker.transform().position() - cam.position()), 1.0f);
    EXPECT_LT(std::abs(glm::dot(cam.right(), axis::up)), 0.01f) << "the camera rolled";
}

TEST(LosePlayer, TheSceneSwapsTheViewAndStartsTheSounds) {
    Catch c = MakeCatch(false);
    c.camera->SetActive(false);
    SceneObject& scream = c.e().CreateObject("Scream");
    SceneObject& suspense = c.e().CreateObject("Suspense");
    scream.SetActive(false);
    suspense.SetActive(false);
    c.lose->NMScream = &scream;
    c.lose->Saspence = &suspense;

    ASSERT_TRUE(c.lose->CallOperation("SwapPlayersWhenCatch"));
    EXPECT_FALSE(c.catchView->activeSelf());
    EXPECT_TRUE(c.camera->activeSelf());
    EXPECT_FALSE(c.obstacle->activeSelf());
    EXPECT_EQ(c.lose->FPSController, c.a.player);

    ASSERT_TRUE(c.lose->CallOperation("NMScreamON"));
    EXPECT_TRUE(scream.activeSelf());
    EXPECT_FALSE(suspense.activeSelf());
    ASSERT_TRUE(c.lose->CallOperation("SaspenceOn"));
    EXPECT_TRUE(suspense.activeSelf());
}

TEST(LosePlayer, RestartDelayRestartsTheRunFourSecondsLater) {
    Catch c = MakeCatch(false);
    SceneObject& gm = c.e().CreateObject("GameManager");
    gm.SetTag("GameManager");
    SceneObject& loading = c.e().CreateObject("Loading", &gm.transform());
    loading.SetActive(false);
    gm.AddComponent<game::GameManager>().Loading = &loading;
    c.lose->onFirstFrame(); // as if the manager had been there from the start
    ASSERT_EQ(c.lose->Manager, &gm);

    ASSERT_TRUE(c.lose->CallOperation("RestartDelay"));
    c.a.Seconds(3.9f);
    EXPECT_FALSE(loading.activeSelf());
    c.a.Seconds(0.16f);
    EXPECT_TRUE(loading.activeSelf()) << "the game manager's restart did not start";
}

// --- The lose screen behind the ad controller. ------------------------------------

struct Ads {
    SimulatedMediationSdk* mediation = nullptr;
    SimulatedVideoAdSdk* video = nullptr;
    game::AdsController* controller = nullptr;
    int shown() const { return mediation->adsShown() + video->adsShown(); }
};

/// The game's ad controller with its two local services; `fill` says
/// whether they have ads to give. Runs until the loads have answered.
Ads OpenAds(Catch& c, bool fill) {
    Ads ads;
    ads.mediation = static_cast<SimulatedMediationSdk*>(&MediationSdkOf(c.e()));
    ads.video = static_cast<SimulatedVideoAdSdk*>(&VideoAdSdkOf(c.e()));
    ads.mediation->settings.noFill = !fill;
    ads.video->settings.noFill = !fill;
    c.e().Spawn("AdsController", Vec3(0.0f), Identity());
    c.a.Seconds(4.0f);
    ads.controller = game::AdsController::This;
    return ads;
}

TEST(LosePlayer, ARewardedVideoComesFirstAndTheLoseScreenWaitsForItsReward) {
    Catch c = MakeCatch(false);
    Ads ads = OpenAds(c, true);
    ASSERT_NE(ads.controller, nullptr);
    ASSERT_TRUE(ads.controller->MY_IsRewardedReady());
    int before = ads.shown();

    c.lose->Lose();
    EXPECT_FALSE(c.loseScreen->activeSelf()) << "the lose screen opened before the reward";
    EXPECT_EQ(ads.shown(), before + 1);
    c.a.Seconds(6.0f); // the video plays to its end
    EXPECT_TRUE(c.loseScreen->activeSelf());
    EXPECT_EQ(ads.shown(), before + 1) << "an interstitial was shown as well";
}

TEST(LosePlayer, WithoutARewardedVideoTheInterstitialStepAndTheLoseScreenComeTogether) {
    Catch c = MakeCatch(false);
    Ads ads = OpenAds(c, false);
    ASSERT_NE(ads.controller, nullptr);
    ASSERT_FALSE(ads.controller->MY_IsRewardedReady());
    SceneObject* notLoaded = ads.controller->go_PanelAdsNotLoaded;
    ASSERT_FALSE(notLoaded->activeSelf());

    c.lose->Lose();
    EXPECT_TRUE(c.loseScreen->activeSelf());
    EXPECT_TRUE(notLoaded->activeSelf()) << "the interstitial step did not run";
}

TEST(LosePlayer, ARewardArrivingAfterTheRunEndedDoesNothing) {
    Catch c = MakeCatch(false);
    Ads ads = OpenAds(c, true);
    ASSERT_TRUE(ads.controller->MY_IsRewardedReady());
    c.lose->Lose();
    c.e().Destroy(*c.a.player); // a restart tore the scene down during the video
    c.a.Seconds(6.0f);
    EXPECT_FALSE(c.loseScreen->activeSelf());
}

} // namespace
