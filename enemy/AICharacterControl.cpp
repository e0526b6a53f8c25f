/*
 * Walks the enemy round its waypoints and breaks the round off for alarms. The patrol is a loop of
 * two halves: NextWayForward switches the next waypoint on and makes it the target, and reaching
 * its trigger starts NextWayDelay, which ends by calling NextWayForward again. onFrame stands
 * outside this loop and just follows target. Whoever redirects the enemy must therefore also stop
 * the pending wait, or it would put a waypoint back into target when it ends; the alarm methods do
 * so through StopCoroutineNextWay.
 */
#include "enemy/AICharacterControl.h"

#include "enemy/ThirdPersonCharacter.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/system/Log.h"
#include "player/FirstPersonController.h"

namespace game {

using platform::Log;

void AICharacterControl::Reflect(platform::TypeBuilder<AICharacterControl>& t) {
    t.Field("agent", &AICharacterControl::agent)
        .Field("character", &AICharacterControl::character)
        .Field("target", &AICharacterControl::target)
        .Field("Waypoints", &AICharacterControl::Waypoints)
        .Field("WayIndex", &AICharacterControl::WayIndex)
        .Field("WaitTimeMin", &AICharacterControl::WaitTimeMin)
        .Field("WaitTimeMax", &AICharacterControl::WaitTimeMax)
        .Field("Alarmed", &AICharacterControl::Alarmed)
        .Field("NormalSpeed", &AICharacterControl::NormalSpeed);
    t.Operation("Alarm", &AICharacterControl::Alarm)
        .Operation("MugAlarm", &AICharacterControl::MugAlarm)
        .Operation("AxeAlarm", &AICharacterControl::AxeAlarm)
        .Operation("BacktoPatrol", &AICharacterControl::BacktoPatrol)
        .Operation("NextWayForward", &AICharacterControl::NextWayForward)
        .Operation("NextWayDelay", &AICharacterControl::NextWayDelay)
        .Operation("StopCoroutineNextWay", &AICharacterControl::StopCoroutineNextWay);
}

void AICharacterControl::onCreated() {
    agent = object().GetComponentInChildren<platform::NavAgent>();
    for (platform::SceneObject* w : Waypoints) {
        if (w) {
            w->SetActive(false);
        }
    }
    if (agent) {
        // Alarms overwrite agent->speed later, so the scene's value is kept here for BacktoPatrol
        // to restore.
        NormalSpeed = agent->speed;
    } else {
        Log::Error("AICharacterControl on \"" + object().path() + "\": no navigation agent on the enemy");
    }
}

void AICharacterControl::onFirstFrame() {
    character = object().GetComponent<ThirdPersonCharacter>();
    if (agent) {
        // The agent only plans and tells where to go: the body turns the
        // enemy, and its animations' root motion moves it (see the notes).
        agent->updatePosition = false;
        agent->updateRotation = false;
    }
    // The patrol opens with a wait, not a walk. NextWayForward advances before it picks, so with
    // WayIndex at 0 and three waypoints the first one walked to is index 1.
    MainNextWay = StartRoutine(NextWayDelay());
}

void AICharacterControl::onFrame() {
    if (!agent || !character) {
        return;
    }
    if (target) {
        // Set again on each frame because the target may move, as the player does during a chase.
        agent->SetDestination(target->position());
    }
    if (agent->remainingDistance() > agent->stoppingDistance) {
        character->Move(agent->desiredVelocity(), false, false);
    } else {
        // On arrival the body is still called, with a zero velocity, so that it is told to stop.
        character->Move(platform::Vec3(0.0f), false, false);
    }
}

void AICharacterControl::SetCharacter(ThirdPersonCharacter* c) {
    character = c;
}

void AICharacterControl::onTriggerEnter(platform::Collider& other) {
    if (!other.object().CompareTag("Waypoint")) {
        return;
    }
    // The count is read before it is raised: the first collider sees 0 and goes on, the second
    // sees 1 and returns. An id not met before starts at 0.
    if (waypointOverlaps_[other.handleSlot().id]++ > 0) {
        return; // another of the enemy's colliders is there already
    }
    // While chasing, the target is the player and stays as it is.
    if (!Alarmed && target) {
        target->object().SetActive(false);
    }
    MainNextWay = StartRoutine(NextWayDelay());
}

void AICharacterControl::onTriggerExit(platform::Collider& other) {
    auto it = waypointOverlaps_.find(other.handleSlot().id);
    // The entry goes when the last collider has left, so the next arrival counts as a first one
    // again. An exit with no recorded entry is ignored.
    if (it != waypointOverlaps_.end() && --it->second <= 0) {
        waypointOverlaps_.erase(it);
    }
}

void AICharacterControl::NextWayForward() {
    if (Waypoints.empty()) {
        Log::Error("AICharacterControl on \"" + object().path() + "\": no waypoints to patrol");
        return;
    }
    int n = static_cast<int>(Waypoints.size());
    // Wraps at the end of the ring: with four waypoints, 2 goes to 3 and 3 goes to 0. With a
    // single waypoint the limit is -1, so index 0 stays 0; this relies on n being signed.
    if (WayIndex > n - 2) {
        WayIndex = 0;
    } else {
        WayIndex = WayIndex + 1;
    }
    platform::SceneObject* next = Waypoints[static_cast<std::size_t>(WayIndex)];
    // An empty slot leaves target as it was, but WayIndex has already moved, so the next call goes
    // on from there.
    if (!next) {
        return;
    }
    target = &next->transform();
    // Only the new waypoint is touched. The previous one has to be off already, through
    // onTriggerEnter or StopCoroutineNextWay.
    next->SetActive(true);
}

platform::Routine AICharacterControl::NextWayDelay() {
    // Drawn once before the wait, so changing the limits during a wait affects only later ones.
    float wait = engine().random().Range(WaitTimeMin, WaitTimeMax);
    co_await platform::WaitSeconds(wait);
    NextWayForward();
}

void AICharacterControl::StopCoroutineNextWay() {
    if (!MainNextWay) {
        return; // no patrol wait was ever started
    }
    // The handle may belong to a wait that has ended, as when the enemy is between two waypoints.
    // The loop below covers that case: a waypoint left on could start a new wait through
    // onTriggerEnter.
    StopRoutine(MainNextWay);
    for (platform::SceneObject* w : Waypoints) {
        if (w) {
            w->SetActive(false);
        }
    }
}

void AICharacterControl::Alarm() {
    if (Alarmed) {
        return;
    }
    // Besides blocking repeated calls, this keeps onTriggerEnter from switching off the target's
    // object, which is now the player.
    Alarmed = true;
    if (agent) {
        agent->speed = kAlarmSpeed;
    }
    StopCoroutineNextWay();
}

bool AICharacterControl::InvestigateSpot(const char* tag, const char* caller) {
    platform::Transform* spot = TaggedTarget(tag, caller);
    // Nothing has been changed yet, so without a tagged object the round simply goes on.
    if (!spot) {
        return false;
    }
    if (agent) {
        agent->speed = kAlarmSpeed;
    }
    target = spot;
    StopCoroutineNextWay();
    return true;
}

void AICharacterControl::MugAlarm() {
    if (!InvestigateSpot("AlarmPoint", "MugAlarm")) {
        return;
    }
    SetPatrolLayerWeight(0.0f);
}

void AICharacterControl::AxeAlarm() {
    if (!InvestigateSpot("SafeEnemyTarget", "AxeAlarm")) {
        return;
    }
    platform::SceneObject* player = engine().FindWithTag("Player");
    if (auto* controller = player ? player->GetComponent<FirstPersonController>() : nullptr) {
        // The wall cannot be struck again until the enemy is back on its round.
        controller->CoolDown = true;
    } else {
        Log::Warning("AICharacterControl on \"" + object().path() +
                     "\": AxeAlarm found no player with a FirstPersonController");
    }
    SetPatrolLayerWeight(0.0f);
}

void AICharacterControl::BacktoPatrol() {
    platform::SceneObject* player = engine().FindWithTag("Player");
    // If the target is the player, a chase has taken over, and its speed, flag and target must
    // survive this call. With no player found, the enemy returns to its round.
    if (!player || target != &player->transform()) {
        Alarmed = false;
        if (agent) {
            agent->speed = NormalSpeed;
        }
        NextWayForward();
    }
    if (auto* controller = player ? player->GetComponent<FirstPersonController>() : nullptr) {
        // Runs during a chase too. It lifts the CoolDown set by AxeAlarm, and clearing Active lets
        // EnemyVision look past a player who is InHome.
        controller->CoolDown = false;
        controller->Active = false;
    }
    SetPatrolLayerWeight(1.0f);
}

platform::Animator* AICharacterControl::EnemyAnimator() const {
    return object().GetComponent<platform::Animator>();
}

void AICharacterControl::SetPatrolLayerWeight(float weight) const {
    if (platform::Animator* animator = EnemyAnimator()) {
        animator->SetLayerWeight(1, weight);
    }
}

platform::Transform* AICharacterControl::TaggedTarget(const char* tag, const char* caller) const {
    platform::SceneObject* o = engine().FindWithTag(tag);
    if (!o) {
        Log::Warning("AICharacterControl on \"" + object().path() + "\": " + caller +
                     " found no object tagged \"" + tag + "\"; the alarm is ignored");
        return nullptr;
    }
    return &o->transform();
}

UNHOOKED_REGISTER(AICharacterControl);

} // namespace game
