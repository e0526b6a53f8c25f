/*
 * Drives the bool "Open" of the Animator on its own object from trigger contacts with objects
 * tagged "Enemy". onCreated fetches the Animator and onFirstFrame the manager; both trigger
 * callbacks then ask Moves before they touch the door.
 */
#include "interaction/Doors.h"

#include "flow/Save.h"

#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace game {

void Doors::Reflect(platform::TypeBuilder<Doors>& t) {
    t.Field("m_Animator", &Doors::m_Animator)
        .Field("MetalDoor", &Doors::MetalDoor)
        .Field("Manager", &Doors::Manager);
}

void Doors::onCreated() {
    m_Animator = object().GetComponent<platform::Animator>();
}

void Doors::onFirstFrame() {
    Manager = engine().FindWithTag("GameManager");
}

bool Doors::Moves(platform::Collider& other) const {
    if (!other.object().CompareTag("Enemy")) {
        return false;
    }
    if (!MetalDoor) {
        return true;
    }
    // Unlocked by the player, the metal door stays open for good.
    auto* save = Manager ? Manager->GetComponent<Save>() : nullptr;
    // A missing manager or Save counts as still locked, so the enemy keeps moving the door. With
    // doorOpened at 1 the exit callback is refused too, so the enemy's leaving cannot close it.
    return !save || save->doorOpened != 1;
}

void Doors::onTriggerStay(platform::Collider& other) {
    if (m_Animator && Moves(other)) {
        m_Animator->SetBool("Open", true);
    }
}

void Doors::onTriggerExit(platform::Collider& other) {
    if (m_Animator && Moves(other)) {
        m_Animator->SetBool("Open", false);
    }
}

UNHOOKED_REGISTER(Doors);

} // namespace game
