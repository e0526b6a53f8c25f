/*
 * Turns the mug's speed into its tag on each frame and lets a contact made under the tag "Mug"
 * break it. The collision callback spawns the broken mug and the alarm point, starts AgentOff,
 * alerts the enemy and sets the player controller's Active. AgentOff ends the break after a short
 * wait, and Broken keeps further contacts in that gap from breaking the mug again.
 */
#include "interaction/Mug.h"

#include "enemy/AICharacterControl.h"
#include "enemy/HorseSounds.h"
#include "player/FirstPersonController.h"

#include "platform/nav/NavAgent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

#include <glm/geometric.hpp>

namespace game {

void Mug::Reflect(platform::TypeBuilder<Mug>& t) {
    t.Operation("AgentOff", &Mug::AgentOff);
}

void Mug::onFrame() {
    auto* body = object().GetComponent<platform::Rigidbody>();
    float speed = body ? glm::length(body->velocity()) : 0.0f;
    // A mug without a body counts as speed 0 and so stays "Throwing"; a speed of exactly 1.0
    // already gives "Mug".
    object().SetTag(speed < kFlyingSpeed ? "Throwing" : "Mug");
}

void Mug::onCollisionEnter(const platform::Collision& /*collision*/) {
    // Only a mug that the last frame saw flying breaks, and only once.
    if (!object().CompareTag("Mug") || Broken) {
        return;
    }
    Broken = true;
    platform::Vec3 at = transform().position();
    engine().Spawn("MugBroken", at, transform().rotation());
    // The alarm point goes to height 0 below the mug: a break at (2, 1.5, 3) puts it at (2, 0, 3).
    alarmPoint = &engine().Spawn("AlarmPoint", platform::Vec3(at.x, 0.0f, at.z), platform::Quat(1, 0, 0, 0));
    StartRoutine(AgentOff());
    if (platform::SceneObject* enemy = engine().FindWithTag("Enemy")) {
        auto* brain = enemy->GetComponent<AICharacterControl>();
        if (brain && !brain->Alarmed) {
            brain->MugAlarm();
            if (auto* voice = enemy->GetComponent<HorseSounds>()) {
                voice->Sound1();
            }
        }
    }
    if (platform::SceneObject* player = engine().FindWithTag("Player")) {
        if (auto* fpc = player->GetComponent<FirstPersonController>()) {
            fpc->Active = true;
        }
    }
}

platform::Routine Mug::AgentOff() {
    co_await platform::WaitSeconds(0.1f);
    // The agent has settled the point on the walkable ground; it stays there.
    if (alarmPoint) {
        if (auto* agent = alarmPoint->GetComponent<platform::NavAgent>()) {
            agent->SetEnabled(false);
        }
    }
    object().SetActive(false);
}

UNHOOKED_REGISTER(Mug);

} // namespace game
