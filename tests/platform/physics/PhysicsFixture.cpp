/*
 * Builds the boxes, the floor and the player that the physics tests share, and fills the records
 * they read back. Walker makes one move per physics step and stores its flags and the position it
 * led to under the same index. ContactLog looks up the StepCount service for each report to note
 * the step.
 */
#include "tests/platform/physics/PhysicsFixture.h"

#include <algorithm>

namespace physics_test {

void ContactLog::Add(std::string text) {
    // Without a StepCount service the step is noted as 0.
    StepCount* c = engine().Service<StepCount>();
    entries.push_back({std::move(text), c ? c->steps : 0});
}

int ContactLog::Count(const std::string& text) const {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.text == text; }));
}

std::vector<std::string> ContactLog::Texts() const {
    std::vector<std::string> out;
    for (const Entry& e : entries) {
        out.push_back(e.text);
    }
    return out;
}

void Walker::onPhysicsStep() {
    auto* mover = object().GetComponent<CharacterMover>();
    float dt = engine().time().fixedDeltaTime;
    if (gravity) {
        // Grounded, a steady -1 keeps pressing the mover onto the floor so that the next move
        // touches it again; airborne, the downward speed grows by 9.81 * dt per step.
        fall = mover->isGrounded() ? -1.0f : fall - 9.81f * dt;
    }
    Vec3 motion = walk * dt + Vec3(0.0f, gravity ? fall * dt : 0.0f, 0.0f);
    flags.push_back(mover->Move(motion));
    positions.push_back(transform().position());
}

SceneObject& MakeBox(Engine& e, const std::string& name, Vec3 position, Vec3 size, bool trigger,
                     Transform* parent) {
    SceneObject& o = e.CreateObject(name, parent);
    o.transform().SetPosition(position);
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.SetTrigger(trigger);
    return o;
}

SceneObject& MakeFloor(Engine& e) {
    return MakeBox(e, "Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
}

SceneObject& MakePlayer(Engine& e, Vec3 position) {
    SceneObject& o = e.CreateObject("Player");
    o.transform().SetPosition(position);
    o.AddComponent<CharacterMover>();
    o.AddComponent<Walker>();
    o.AddComponent<ContactLog>();
    return o;
}

UNHOOKED_REGISTER(ContactLog);
UNHOOKED_REGISTER(Walker);

} // namespace physics_test
