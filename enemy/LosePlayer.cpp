/*
 * Takes a caught player from first contact to the restart. A trigger contact with an alarmed enemy
 * leads to Catch, which disables the control components and raises Catched, and onFrame then runs
 * one Turn per frame. The later stages do not call one another, apart from Lose ending in _Lose,
 * so whoever starts these operations sets their order. They share the object references:
 * onFirstFrame fills UI and Manager, and SwapPlayersWhenCatch replaces FPSController, from which
 * _Lose tells desktop from phone.
 */
#include "enemy/LosePlayer.h"

#include "ads/AdsController.h"
#include "enemy/AICharacterControl.h"
#include "enemy/ThirdPersonCharacter.h"
#include "flow/GameManager.h"
#include "platform/ads/AdOverlay.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/system/Log.h"
#include "player/FirstPersonController.h"
#include "player/ForCamRotate.h"

#include <algorithm>
#include <memory>
#include <string>

namespace game {

using platform::Log;
using platform::Quat;
using platform::Vec3;

void LosePlayer::Reflect(platform::TypeBuilder<LosePlayer>& t) {
    t.Field("PlayerCatched", &LosePlayer::PlayerCatched)
        .Field("FPSController", &LosePlayer::FPSController)
        .Field("PlayerCam", &LosePlayer::PlayerCam)
        .Field("LoseScreen", &LosePlayer::LoseScreen)
        .Field("UI", &LosePlayer::UI)
        .Field("Catched", &LosePlayer::Catched)
        .Field("Manager", &LosePlayer::Manager)
        .Field("viewDirectionMarker", &LosePlayer::viewDirectionMarker)
        .Field("NightMare", &LosePlayer::NightMare)
        .Field("NMScream", &LosePlayer::NMScream)
        .Field("Saspence", &LosePlayer::Saspence);
    t.Operation("Catch", &LosePlayer::Catch)
        .Operation("Turn", &LosePlayer::Turn)
        .Operation("Lose", &LosePlayer::Lose)
        .Operation("_Lose", &LosePlayer::_Lose)
        .Operation("RestartDelay", &LosePlayer::RestartDelay)
        .Operation("SwapPlayersWhenCatch", &LosePlayer::SwapPlayersWhenCatch)
        .Operation("NMScreamON", &LosePlayer::NMScreamON)
        .Operation("SaspenceOn", &LosePlayer::SaspenceOn);
}

void LosePlayer::onFirstFrame() {
    // A failed lookup leaves null here; Catch, _Lose and RestartDelay test for that before use.
    UI = engine().Find("Controls");
    Manager = engine().FindWithTag("GameManager");
}

void LosePlayer::onFrame() {
    if (Catched) {
        Turn();
    }
}

void LosePlayer::onTriggerEnter(platform::Collider& other) {
    if (!other.object().CompareTag("Enemy")) {
        return;
    }
    // The brain is read from the object found by tag, not from the touching collider, so this
    // counts on a single object tagged "Enemy". NightMare is recorded even when the touch turns
    // out not to be a catch.
    NightMare = engine().FindWithTag("Enemy");
    auto* brain = NightMare ? NightMare->GetComponent<AICharacterControl>() : nullptr;
    // A touch during a patrol or an investigation means nothing.
    if (brain && brain->Alarmed) {
        Catch();
    }
}

// --- The catch. ---------------------------------------------------------------------

void LosePlayer::Catch() {
    FirstPersonController* controller = Controller();
    // The panel is hidden only with phone controls; the controller itself is disabled in both
    // modes.
    if (controller && !controller->PcControls && UI) {
        UI->SetActive(false);
    }
    if (controller) {
        controller->SetEnabled(false);
    }
    if (auto* touchLook = object().GetComponent<ForCamRotate>()) {
        touchLook->SetEnabled(false);
    }
    // Set even if no control component was found, so the view still turns to the marker.
    Catched = true;
}

void LosePlayer::Turn() {
    // Looked up again on each call, so a marker that appears after the catch is picked up; until
    // then body and camera keep their rotation.
    platform::SceneObject* marker = engine().Find("ViewDirectionMarker");
    if (!marker) {
        return;
    }
    viewDirectionMarker = &marker->transform();
    Vec3 target = viewDirectionMarker->position();
    // At 60 frames per second this is 6/60 = 0.1, a tenth of the remaining angle, so the turn
    // slows as it nears the marker. Without the cap, a frame longer than 1/6 s would give a
    // fraction above 1, past the wanted rotation.
    float fraction = std::min(engine().time().deltaTime * kTurnRate, 1.0f);

    // The body only yaws towards the marker.
    platform::Transform& body = transform();
    Vec3 bodyAngles = body.eulerAngles();
    Vec3 bodyLook = platform::ToEuler(platform::LookRotation(target - body.position()));
    Quat bodyWanted = platform::Euler(bodyAngles.x, bodyLook.y, bodyAngles.z);
    body.SetRotation(platform::Slerp(body.rotation(), bodyWanted, fraction));

    // The camera only pitches.
    if (!PlayerCam) {
        return;
    }
    platform::Transform& cam = PlayerCam->transform();
    // Read after the body's step: if the camera hangs below the body, the yaw kept here already
    // includes this frame's turn.
    Vec3 camAngles = cam.eulerAngles();
    Vec3 camLook = platform::ToEuler(platform::LookRotation(target - cam.position()));
    Quat camWanted = platform::Euler(camLook.x, camAngles.y, camAngles.z);
    cam.SetRotation(platform::Slerp(cam.rotation(), camWanted, fraction));
}

// --- The lose screen. ---------------------------------------------------------------

void LosePlayer::Lose() {
    AdsController* ads = AdsController::This;
    if (!ads) {
        Log::Warning("LosePlayer on \"" + object().path() +
                     "\": no ad controller; the lose screen opens at once");
        _Lose();
        return;
    }
    // The ad's card in front of the lose screen gives the tip that fits what
    // gave the player away, not the next tip in turn.
    platform::SceneObject* enemy = engine().FindWithTag("Enemy");
    if (auto* body = enemy ? enemy->GetComponent<ThirdPersonCharacter>() : nullptr) {
        // Index 5 gives the topic "caught.5". It has to be set before either kind of ad is
        // requested below; without an enemy body the topic stays as it was.
        engine().Require<platform::AdCardTopic>().next = "caught." + std::to_string(body->LoseHints);
    }
    if (ads->MY_IsRewardedReady()) {
        // The lose screen opens when the ad controller runs the reward; by
        // then a restart may have destroyed this behaviour, and the action
        // does nothing.
        std::weak_ptr<int> alive = alive_;
        ads->MY_ShowRewardedVideo([this, alive] {
            if (!alive.expired()) {
                _Lose();
            }
        });
        return;
    }
    // No callback here: the lose screen opens right after the request, whether or not an ad
    // appears.
    ads->MY_ShowInterstitial();
    _Lose();
}

void LosePlayer::_Lose() {
    if (LoseScreen) {
        LoseScreen->SetActive(true);
    }
    if (!FPSController) {
        return;
    }
    // Taken from FPSController rather than through Controller(), since the swap may have put
    // another object there. A missing component falls into the phone branch and hides the panel.
    auto* controller = FPSController->GetComponent<FirstPersonController>();
    if (controller && controller->PcControls) {
        controller->LockRotateView = true;
        controller->m_MouseLook.lockCursor = false;
        engine().input().cursor().locked = false;
        engine().input().cursor().visible = true;
    } else if (UI) {
        UI->SetActive(false);
    }
}

platform::Routine LosePlayer::RestartDelay() {
    co_await platform::WaitSeconds(kRestartDelay);
    // Resolved after the wait, so it is the manager of that moment that counts; without one the
    // run is not restarted.
    auto* manager = Manager ? Manager->GetComponent<GameManager>() : nullptr;
    if (!manager) {
        Log::Error("LosePlayer on \"" + object().path() + "\": no GameManager to restart the run");
        co_return;
    }
    manager->Restart();
}

void LosePlayer::SwapPlayersWhenCatch() {
    // If no object has this name the field becomes null, and _Lose then opens the screen but
    // leaves cursor and panel alone.
    FPSController = engine().Find("FPSController");
    if (PlayerCatched) {
        PlayerCatched->SetActive(false);
    }
    if (PlayerCam) {
        PlayerCam->SetActive(true);
    }
    if (platform::SceneObject* obstacle = engine().FindWithTag("ObstacleScene")) {
        obstacle->SetActive(false);
    }
}

void LosePlayer::NMScreamON() {
    if (NMScream) {
        NMScream->SetActive(true);
    }
}

void LosePlayer::SaspenceOn() {
    if (Saspence) {
        Saspence->SetActive(true);
    }
}

// Searches this behaviour's own object, which need not be the one in FPSController; null if it has
// no such component.
FirstPersonController* LosePlayer::Controller() const {
    return object().GetComponent<FirstPersonController>();
}

UNHOOKED_REGISTER(LosePlayer);

} // namespace game
