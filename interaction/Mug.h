#pragma once
// The mug: thrown, it breaks on its first contact at speed, leaves a broken
// mug and an alarm point on the ground, and sends the enemy there unless it
// is already alarmed. Its tag carries its motion: "Throwing" below speed 1
// (the look ray can grab it), "Mug" at speed 1 or more (only then it breaks).

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class SceneObject;
}

namespace game {

class Mug : public platform::Behaviour {
public:
    static constexpr float kFlyingSpeed = 1.0f;

    void onFrame() override;
    void onCollisionEnter(const platform::Collision& collision) override;

    /// Started by the break: after 0.1 s the alarm point's agent stops and the mug goes away.
    platform::Routine AgentOff();

    bool broken() const { return Broken; }
    platform::SceneObject* spawnedAlarmPoint() const { return alarmPoint; }

    static void Reflect(platform::TypeBuilder<Mug>& t);

private:
    bool Broken = false;
    platform::Ref<platform::SceneObject> alarmPoint;
};

} // namespace game
