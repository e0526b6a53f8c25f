#pragma once
// The enemy's brain. It holds one destination, `target`; each frame the
// navigation agent plans a path to it and the brain hands the agent's desired
// velocity to the body (ThirdPersonCharacter), whose animations do the
// walking. Outside an alarm the enemy walks a ring of waypoints, waiting a
// random time at each; a chase (Alarm) or an investigation (MugAlarm,
// AxeAlarm) interrupts the round, and BacktoPatrol resumes it.
//
// There is no state variable: what the enemy is doing follows from `target`,
// `Alarmed`, the agent's speed and which waypoint objects are active. Only
// the waypoint walked to is active, so that its trigger is the one reached.

#include "platform/nav/NavAgent.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <unordered_map>
#include <vector>

namespace platform {
class Animator;
}

namespace game {

class ThirdPersonCharacter;

class AICharacterControl : public platform::Behaviour {
public:
    /// Agent speed during a chase and both investigations (world units/s).
    static constexpr float kAlarmSpeed = 3.0f;

    /// The agent that plans the path; found on the enemy or a child when created.
    platform::Ref<platform::NavAgent> agent;
    /// The body on the same object; found before the first frame.
    platform::Ref<ThirdPersonCharacter> character;
    /// The current destination; may be empty.
    platform::Ref<platform::Transform> target;
    /// The patrol ring in visiting order; each carries a trigger tagged "Waypoint".
    std::vector<platform::Ref<platform::SceneObject>> Waypoints;
    /// The routine of the patrol wait started last; kept after it has ended.
    platform::RoutineHandle MainNextWay;
    /// Index of the waypoint walked to or waited at.
    int WayIndex = 0;
    float WaitTimeMin = 2.0f; ///< shortest wait at a waypoint (seconds)
    float WaitTimeMax = 6.0f; ///< longest wait at a waypoint (seconds)
    /// True while the enemy chases the player.
    bool Alarmed = false;
    /// The agent's patrol speed as the scene set it, read when created.
    float NormalSpeed = 0.0f;

    // Property access to the two collaborators.
    platform::NavAgent* GetAgent() const { return agent; }
    void SetAgent(platform::NavAgent* a) { agent = a; }
    ThirdPersonCharacter* GetCharacter() const { return character; }
    void SetCharacter(ThirdPersonCharacter* c);

    /// Finds the agent, switches every waypoint off, remembers the patrol speed.
    void onCreated() override;
    /// Finds the body, lets the body turn the enemy, starts the first wait.
    void onFirstFrame() override;
    /// Follows the target and steers the body.
    void onFrame() override;
    /// A "Waypoint" trigger reached: switch it off (unless chasing) and wait.
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

    /// Starts a chase; the caller has pointed `target` at the player.
    void Alarm();
    /// Sends the enemy to the object tagged "AlarmPoint" (a broken mug).
    void MugAlarm();
    /// Sends the enemy to the object tagged "SafeEnemyTarget" (a pickaxe blow).
    void AxeAlarm();
    /// Ends an investigation and heads for the next waypoint at once.
    void BacktoPatrol();
    void SetTarget(platform::Transform* t) { target = t; }
    /// Heads for the next waypoint of the ring at once.
    void NextWayForward();
    /// A random wait, then NextWayForward.
    platform::Routine NextWayDelay();
    /// Stops the patrol wait and switches every waypoint off.
    void StopCoroutineNextWay();

    static void Reflect(platform::TypeBuilder<AICharacterControl>& t);

private:
    /// The animator on the enemy object (layer 1 is the patrol layer).
    platform::Animator* EnemyAnimator() const;
    void SetPatrolLayerWeight(float weight) const;
    /// The transform of the first active object with `tag`, or null (logged).
    platform::Transform* TaggedTarget(const char* tag, const char* caller) const;
    /// The start both investigations share: run at the alarm speed to the
    /// object with the tag, leaving the patrol wait. False when there is none.
    bool InvestigateSpot(const char* tag, const char* caller);

    /// How many of the enemy's colliders overlap each waypoint trigger: the
    /// capsule and the trigger zone both report, but the enemy reaches a
    /// waypoint once. Keyed by the trigger's identity, which no collider made
    /// after a destroyed one can take.
    std::unordered_map<platform::HandleId, int, platform::HandleIdHash> waypointOverlaps_;
};

} // namespace game
