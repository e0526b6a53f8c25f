/*
 * Turns what the sight rays end on into a chase. onFrame hands each ray to CastRay, which passes a
 * player hit to SeePlayer, and from there to PlayerSpotted, and evidence to AlarmSpotted. Both
 * sighting methods then run StartChase, LatchAndCry and StopPatrolLayerAndShaft in that order.
 * StartChase has to come first because it may replace Player, through which the later steps find
 * the player's controller.
 */
#include "enemy/EnemyVision.h"

#include "enemy/AICharacterControl.h"
#include "enemy/HorseSounds.h"
#include "enemy/ThirdPersonCharacter.h"
#include "interaction/DirtCounter.h"
#include "platform/anim/Animator.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/system/Log.h"
#include "player/FirstPersonController.h"
#include "player/HangTrigger.h"

namespace game {

using platform::Log;

void EnemyVision::Reflect(platform::TypeBuilder<EnemyVision>& t) {
    t.Field("IgnoreRaycast", &EnemyVision::IgnoreRaycast)
        .Field("Range", &EnemyVision::Range)
        .Field("Rays", &EnemyVision::Rays)
        .Field("Player", &EnemyVision::Player)
        .Field("Spotted", &EnemyVision::Spotted)
        .Field("SpottedObject", &EnemyVision::SpottedObject)
        .Field("Stoppers", &EnemyVision::Stoppers)
        .Field("Blind", &EnemyVision::Blind);
    t.Operation("PlayerSpotted", &EnemyVision::PlayerSpotted)
        .Operation("AlarmSpotted", &EnemyVision::AlarmSpotted)
        .Operation("SpottedFalse", &EnemyVision::SpottedFalse);
}

// --- The scan. ------------------------------------------------------------------

void EnemyVision::onFrame() {
    if (Blind) {
        return;
    }
    // The order of Rays matters: if an earlier ray ends on evidence, a later one that would have
    // met the player is not cast, and SeePlayer writes no hint that frame.
    for (platform::SceneObject* ray : Rays) {
        if (ray && CastRay(*ray) == RayResult::StopScan) {
            return; // the remaining rays are not cast this frame
        }
    }
}

EnemyVision::RayResult EnemyVision::CastRay(const platform::SceneObject& origin) {
    const platform::Transform& from = origin.transform();
    // The mask lists the layers to skip while the raycast takes those to test, hence the
    // inversion.
    auto hit = platform::PhysicsOf(engine()).Raycast(from.position(), from.forward(), Range, ~IgnoreRaycast);
    if (!hit || !hit->object) {
        return RayResult::Nothing;
    }
    platform::SceneObject& seen = *hit->object;
    if (seen.CompareTag("Player")) {
        // The scan stops even if SeePlayer decides to look past him, so evidence in the way of
        // later rays goes unnoticed that frame.
        SeePlayer(seen);
        return RayResult::StopScan;
    }
    if (seen.CompareTag("Alarm") || seen.CompareTag("DirtAlarm")) {
        AlarmSpotted();
        return RayResult::StopScan;
    }
    // Any other object ends this ray without result, and the scan goes on with the next one.
    return RayResult::Nothing;
}

void EnemyVision::SeePlayer(platform::SceneObject& hit) {
    // Recorded before the tests below because PlayerSpotted may retag this object.
    SpottedObject = &hit.transform();
    // The flags are read through Player, not through the object hit, which need not carry the
    // controller.
    FirstPersonController* controller = PlayerController();
    if (!controller) {
        return;
    }
    // Safe at home while not visibly busy: the enemy looks past him.
    if (controller->InHome && !controller->Active) {
        return;
    }
    PlayerSpotted();
    // The hint is written on every frame he is seen, latched or not. A
    // sighting may have replaced Player (by the object tagged "Player"), so
    // the home flag is read from the player as he is now.
    if (FirstPersonController* now = PlayerController()) {
        if (ThirdPersonCharacter* body = Body()) {
            // Replaces whatever hint was there, including the 4 that AlarmSpotted may have
            // written.
            body->LoseHints = now->InHome ? 2 : 3;
        }
    }
}

// --- Sightings. -------------------------------------------------------------------

void EnemyVision::PlayerSpotted() {
    if (Spotted || Blind) {
        return;
    }
    if (Stoppers) {
        Stoppers->SetActive(true);
    }
    // Cut off an investigation or any other animation at once.
    if (platform::Animator* animator = EnemyAnimator()) {
        animator->Rebind();
        animator->Update(0.0f);
    }
    // Comes before the name test below, so that the test sees the player as just found again.
    StartChase();
    // Still hanging from the hook: the swing controls go, and the body the
    // ray saw is caught with the hanging catch.
    if (Player && Player->name() == "HangedPlayer") {
        platform::SceneObject* holder = engine().Find("HangHolder");
        if (auto* hang = holder ? holder->GetComponent<HangTrigger>() : nullptr) {
            hang->JoystickOff();
        } else {
            Log::Warning("EnemyVision on \"" + object().path() +
                         "\": no HangTrigger on an object named \"HangHolder\"");
        }
        // Empty if no ray has met the player yet, as when a cutscene calls this method first. Once
        // retagged, the object no longer passes the "Player" test in CastRay.
        if (SpottedObject) {
            SpottedObject->object().SetTag("HangedPlayer");
        }
    }
    LatchAndCry();
    StopPatrolLayerAndShaft();
}

void EnemyVision::AlarmSpotted() {
    if (Spotted || Blind) {
        return;
    }
    if (Stoppers) {
        Stoppers->SetActive(true);
    }
    StartChase();
    Log::Info("Alarm");
    LatchAndCry();
    // Dirt counts as the giveaway only once enough of it lies about.
    platform::SceneObject* manager = engine().FindWithTag("GameManager");
    auto* dirt = manager ? manager->GetComponent<DirtCounter>() : nullptr;
    // The count decides, not the tag that was hit: with a DirtCount of 1 the hint stays as it was,
    // from 2 on it becomes 4.
    if (dirt && dirt->DirtCount >= 2) {
        if (ThirdPersonCharacter* body = Body()) {
            body->LoseHints = 4;
        }
    }
    StopPatrolLayerAndShaft();
}

void EnemyVision::StartChase() {
    // With no tagged object the Player already held is kept.
    if (platform::SceneObject* player = engine().FindWithTag("Player")) {
        Player = player;
    }
    AICharacterControl* brain = Brain();
    if (!brain) {
        Log::Error("EnemyVision on \"" + object().path() + "\": no AICharacterControl on the enemy");
        return;
    }
    // Must be set before Alarm, which starts the chase without choosing a target. Without a player
    // the target is emptied, and the brain sets no new destination.
    brain->target = Player ? &Player->transform() : nullptr;
    brain->Alarm();
}

void EnemyVision::LatchAndCry() {
    Spotted = true;
    if (auto* voice = object().GetComponent<HorseSounds>()) {
        voice->Sound1();
    }
}

void EnemyVision::StopPatrolLayerAndShaft() {
    if (platform::Animator* animator = EnemyAnimator()) {
        animator->SetLayerWeight(1, 0.0f);
    }
    FirstPersonController* controller = PlayerController();
    if (controller && controller->InShaft) {
        if (ThirdPersonCharacter* body = Body()) {
            body->BlackScreenOn();
        }
    }
}

platform::Routine EnemyVision::SpottedFalse() {
    co_await platform::WaitSeconds(10.0f);
    // Clears the latch alone; the brain keeps its target and Alarmed. A sighting latched during
    // the ten seconds is cleared as well, so the next one cries out again.
    Spotted = false;
}

// --- Collaborators. -----------------------------------------------------------------

AICharacterControl* EnemyVision::Brain() const {
    return object().GetComponent<AICharacterControl>();
}

ThirdPersonCharacter* EnemyVision::Body() const {
    return object().GetComponent<ThirdPersonCharacter>();
}

platform::Animator* EnemyVision::EnemyAnimator() const {
    return object().GetComponent<platform::Animator>();
}

FirstPersonController* EnemyVision::PlayerController() const {
    return Player ? Player->GetComponent<FirstPersonController>() : nullptr;
}

UNHOOKED_REGISTER(EnemyVision);

} // namespace game
