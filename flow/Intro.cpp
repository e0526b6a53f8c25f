#include "flow/Intro.h"

#include "flow/Save.h"
#include "player/FirstPersonController.h"

#include "platform/scene/Engine.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(Intro);

void Intro::Reflect(TypeBuilder<Intro>& t) {
    t.Field("Player", &Intro::Player)
        .Field("FPSController", &Intro::FPSController)
        .Field("Controls", &Intro::Controls);
    t.Operation("IntroEnd", &Intro::IntroEnd);
}

bool Intro::PhoneControls() const {
    const FirstPersonController* fpc =
        FPSController ? FPSController->GetComponent<FirstPersonController>() : nullptr;
    return fpc && !fpc->PcControls;
}

void Intro::onCreated() {
    // The restore switches the intro on at the scene's start, before any
    // first-frame step, so this runs before anything of Player starts.
    if (Player) {
        Player->SetActive(false);
    }
}

void Intro::onFirstFrame() {
    if (PhoneControls() && Controls) {
        Controls->SetActive(false);
    }
}

void Intro::IntroEnd() {
    SwapPlayers();
    UIOn();
    IntroSave();
}

void Intro::SwapPlayers() {
    if (Player) {
        Player->SetActive(true);
    }
    object().SetActive(false);
}

void Intro::UIOn() {
    if (PhoneControls() && Controls) {
        Controls->SetActive(true);
    }
}

void Intro::IntroSave() {
    // A restart after this point skips the intro.
    SceneObject* gm = engine().FindWithTag("GameManager");
    if (Save* save = gm ? gm->GetComponent<Save>() : nullptr) {
        save->IntroSave();
    }
}

} // namespace game
