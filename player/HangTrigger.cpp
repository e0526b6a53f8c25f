/*
 * Turns contacts with a trigger zone into at most one animation step per visit, and switches the
 * swing controls off and on. Enter and stay both lead to Arrive, where visitCounted_ blocks
 * repeats until the exit clears it. The two joystick operations are independent of Phase and work
 * on the same body through its swing behaviour.
 */
#include "player/HangTrigger.h"

#include "player/DinamicJoystick.h"
#include "player/HangedPlayer.h"

#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(HangTrigger);

void HangTrigger::Reflect(TypeBuilder<HangTrigger>& t) {
    t.Field("HangedPlayer", &HangTrigger::HangedPlayer)
        .Field("DJstick", &HangTrigger::DJstick)
        .Field("Phase", &HangTrigger::Phase);
    t.Operation("JoystickOff", &HangTrigger::JoystickOff).Operation("JoystickOn", &HangTrigger::JoystickOn);
}

void HangTrigger::onFirstFrame() {
    animator = object().GetComponent<Animator>();
    playerAnimator = HangedPlayer ? HangedPlayer->GetComponent<Animator>() : nullptr;
}

bool HangTrigger::IsBody(const Collider& other) const {
    return HangedPlayer && &other.object() == HangedPlayer;
}

void HangTrigger::onTriggerEnter(Collider& other) {
    Arrive(other);
}

void HangTrigger::onTriggerStay(Collider& other) {
    Arrive(other);
}

void HangTrigger::onTriggerExit(Collider& other) {
    // A body leaving at 1 unit/s or faster is tagged "Player", so the tag alone would miss its
    // exit and visitCounted_ would block later visits.
    if (IsBody(other) || other.object().CompareTag("HangedPlayer")) {
        visitCounted_ = false;
    }
}

void HangTrigger::Arrive(Collider& other) {
    // The body carries this tag only while it moves slower than 1 unit/s: a
    // fast swing through the zone does not count. A swing that tops out
    // inside it does, at its top, once per visit.
    if (visitCounted_ || !other.object().CompareTag("HangedPlayer")) {
        return;
    }
    // Set before the step is chosen: otherwise the first arrival would set Phase to 2 and the next
    // stay call would drop the body at once.
    visitCounted_ = true;
    if (Phase == 1) {
        if (animator) {
            animator->SetTrigger("Do");
        }
        Phase = 2;
        return;
    }
    if (auto* body = HangedPlayer ? HangedPlayer->GetComponent<Rigidbody>() : nullptr) {
        // A kinematic body ignores forces, so gravity and swing impulses do not fight the "Fall"
        // animation.
        body->SetKinematic(true);
    }
    if (playerAnimator) {
        playerAnimator->SetEnabled(true);
        playerAnimator->SetTrigger("Fall");
    }
}

void HangTrigger::JoystickOff() {
    if (auto* stick = DJstick ? DJstick->GetComponentInChildren<DinamicJoystick>(true) : nullptr) {
        stick->input = Vec2(0.0f);
        if (stick->Handle) {
            stick->Handle->anchoredPosition = Vec2(0.0f);
        }
    }
    // The member HangedPlayer hides the class of that name here, hence game::.
    auto* swing = HangedPlayer ? HangedPlayer->GetComponent<game::HangedPlayer>() : nullptr;
    if (swing) {
        swing->JoystickOff();
        swing->SetEnabled(false);
    }
    if (DJstick) {
        DJstick->SetActive(false);
    }
    if (auto* body = HangedPlayer ? HangedPlayer->GetComponent<Rigidbody>() : nullptr) {
        // Holds only because the swing is disabled above: its physics step would write 0.5 or 5
        // (the defaults) over it.
        body->SetAngularDrag(10.0f);
    }
}

void HangTrigger::JoystickOn() {
    auto* swing = HangedPlayer ? HangedPlayer->GetComponent<game::HangedPlayer>() : nullptr;
    if (swing) {
        // The drag of 10 needs no reset here, since the swing's next physics step sets its own
        // value.
        swing->SetEnabled(true);
    }
    if (DJstick) {
        DJstick->SetActive(true);
    }
    if (swing) {
        swing->JoystickOn();
    }
}

} // namespace game
