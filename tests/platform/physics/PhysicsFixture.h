#pragma once
// Small physics scenes built in code, and two components that tests put on
// objects: one that writes down every contact it is told of, one that walks
// a character mover each physics step.

#include "tests/support/EngineFixture.h"

#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_test {

using namespace platform;

/// Writes "enter:Other", "stay:Other", "exit:Other", "collision:Other",
/// "hit:Other" for each report, with the physics step it came in.
class ContactLog : public Behaviour {
public:
    struct Entry {
        std::string text;
        int step = 0;
    };
    std::vector<Entry> entries;
    std::vector<Collision> collisions;
    std::vector<MoverHit> hits;

    void onTriggerEnter(Collider& other) override { Add("enter:" + other.object().name()); }
    void onTriggerStay(Collider& other) override { Add("stay:" + other.object().name()); }
    void onTriggerExit(Collider& other) override { Add("exit:" + other.object().name()); }
    void onCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        Add("collision:" + c.collider->object().name());
    }
    void onMoverHit(const MoverHit& h) override {
        hits.push_back(h);
        Add("hit:" + h.collider->object().name());
    }
    int Count(const std::string& text) const;
    std::vector<std::string> Texts() const;
    static void Reflect(TypeBuilder<ContactLog>&) {}

private:
    void Add(std::string text);
};

/// Moves its object's character mover by `walk` (units/s) each physics
/// step, with gravity added while it is airborne, and keeps what happened.
class Walker : public Behaviour {
public:
    Vec3 walk{0.0f};
    bool gravity = true;
    float fall = 0.0f;
    std::vector<int> flags;
    std::vector<Vec3> positions;

    void onPhysicsStep() override;
    static void Reflect(TypeBuilder<Walker>&) {}
};

/// Counts the physics steps (added after the physics world, so a report
/// carries the number of the step it came in).
class StepCount : public EngineSystem {
public:
    int steps = 0;
    void onWorldStep(float) override { ++steps; }
};

SceneObject& MakeBox(Engine& e, const std::string& name, Vec3 position, Vec3 size, bool trigger = false,
                     Transform* parent = nullptr);
/// A floor 40 x 40 whose top is at y = 0.
SceneObject& MakeFloor(Engine& e);
/// A player object carrying a mover 2 high and 0.5 in radius, centred on
/// its position, and a Walker.
SceneObject& MakePlayer(Engine& e, Vec3 position);

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = testing_support::MakeEngine(testing_support::CoreFixtures());
        world = &engine->Require<PhysicsWorld>();
        counter = &engine->AddService(std::make_unique<StepCount>());
    }
    void Steps(int n) { testing_support::RunFrames(*engine, n, engine->time().fixedDeltaTime); }
    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;
    StepCount* counter = nullptr;
};

} // namespace physics_test
