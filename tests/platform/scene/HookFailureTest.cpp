// A behaviour's hook that throws: the log names the object's path, the type
// and the hook, that behaviour stops (no more hooks, routines or delayed
// calls), and the rest of the game plays on. A broken scene's content error
// still ends what it ends.

#include "tests/support/EngineFixture.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace platform;

namespace {

class Faulty : public Behaviour {
public:
    std::string failIn;
    bool failPlainly = false; // throws something that is not a std::exception
    std::map<std::string, int> runs;
    int ticks = 0;   // frames its routine saw
    int repeats = 0; // its repeating delayed call

    void onCreated() override { Run("onCreated"); }
    void onEnabled() override { Run("onEnabled"); }
    void onFirstFrame() override {
        Run("onFirstFrame");
        StartRoutine(Tick());
        InvokeRepeating("Repeat", 0.0f, 0.02f);
    }
    void onFrame() override { Run("onFrame"); }
    void onPhysicsStep() override { Run("onPhysicsStep"); }
    void onTriggerEnter(Collider&) override { Run("onTriggerEnter"); }
    void Repeat() { ++repeats; }
    static void Reflect(TypeBuilder<Faulty>& t) { t.Operation("Repeat", &Faulty::Repeat); }

private:
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    void Run(const std::string& hook) {
        ++runs[hook];
        if (hook != failIn) {
            return;
        }
        if (failPlainly) {
            throw 42;
        }
        throw std::runtime_error("broken on purpose");
    }
};
UNHOOKED_REGISTER(Faulty);

// A trigger zone under a room, with a faulty behaviour set to fail in one
// hook, overlapping a loose crate; and a healthy behaviour of the same type
// elsewhere.
struct Room {
    std::unique_ptr<Engine> engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    Faulty* faulty = nullptr;
    Faulty* healthy = nullptr;

    explicit Room(const std::string& failIn, bool plainly = false) {
        SceneObject& room = engine->CreateObject("Room");
        SceneObject& zone = engine->CreateObject("Zone", &room.transform());
        zone.SetActive(false); // so that the failing hook is set before its creation
        zone.AddComponent<BoxCollider>().SetTrigger(true);
        faulty = &zone.AddComponent<Faulty>();
        faulty->failIn = failIn;
        faulty->failPlainly = plainly;
        SceneObject& crate = engine->CreateObject("Crate");
        crate.AddComponent<BoxCollider>();
        crate.AddComponent<Rigidbody>().SetUseGravity(false);
        healthy = &engine->CreateObject("Clock").AddComponent<Faulty>();
        zone.SetActive(true);
    }
};

TEST(HookFailure, AThrowingHookIsLoggedWithItsPathAndStopsOnlyItsBehaviour) {
    struct Case {
        const char* hook;
        // How often each hook ran in 5 frames of one physics step each.
        // Contacts come in the first frame's step, before its first-frame
        // hooks; the physics-step hook starts with the frame after them.
        int created, enabled, triggerEnter, firstFrame, frame, physicsStep;
    };
    const Case cases[] = {
        {"onCreated", 1, 0, 0, 0, 0, 0},      {"onEnabled", 1, 1, 0, 0, 0, 0},
        {"onTriggerEnter", 1, 1, 1, 0, 0, 0}, {"onFirstFrame", 1, 1, 1, 1, 0, 0},
        {"onFrame", 1, 1, 1, 1, 1, 0},        {"onPhysicsStep", 1, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        LogCapture log;
        Room room(c.hook);
        testing_support::RunFrames(*room.engine, 5);
        EXPECT_TRUE(log.Contains(std::string("Room/Zone: Faulty.") + c.hook +
                                 " failed: broken on purpose; the behaviour stops"));
        EXPECT_EQ(log.Count("failed"), 1);
        Faulty& f = *room.faulty;
        EXPECT_FALSE(f.enabled());
        EXPECT_EQ(f.runs["onCreated"], c.created);
        EXPECT_EQ(f.runs["onEnabled"], c.enabled);
        EXPECT_EQ(f.runs["onTriggerEnter"], c.triggerEnter);
        EXPECT_EQ(f.runs["onFirstFrame"], c.firstFrame);
        EXPECT_EQ(f.runs["onFrame"], c.frame);
        EXPECT_EQ(f.runs["onPhysicsStep"], c.physicsStep);
        // Its routine and delayed call ended with it: at most the frame of
        // its first-frame hook.
        EXPECT_LE(f.ticks, 1);
        EXPECT_LE(f.repeats, 1);
        // The other behaviour of the same type played every frame.
        Faulty& h = *room.healthy;
        EXPECT_EQ(h.runs["onFirstFrame"], 1);
        EXPECT_EQ(h.runs["onFrame"], 5);
        EXPECT_EQ(h.runs["onPhysicsStep"], 4);
        EXPECT_EQ(h.ticks, 5);
    }
}

TEST(HookFailure, SomethingThrownThatIsNoErrorIsLoggedAsAnUnknownOne) {
    LogCapture log;
    Room room("onFrame", true);
    testing_support::RunFrames(*room.engine, 3);
    EXPECT_TRUE(log.Contains("Room/Zone: Faulty.onFrame failed: an unknown error; the behaviour stops"));
    EXPECT_EQ(room.faulty->runs["onFrame"], 1);
    EXPECT_EQ(room.healthy->runs["onFrame"], 3);
}

TEST(HookFailure, AStoppedBehaviourEnabledAgainRunsFromItsEnabledHook) {
    Room room("onFrame");
    testing_support::RunFrames(*room.engine, 2);
    ASSERT_FALSE(room.faulty->enabled());
    room.faulty->failIn.clear();
    room.faulty->SetEnabled(true);
    EXPECT_EQ(room.faulty->runs["onEnabled"], 2);
    testing_support::RunFrames(*room.engine, 2);
    EXPECT_EQ(room.faulty->runs["onFrame"], 3);
}

class BrokenContent : public Behaviour {
public:
    void onFrame() override { throw ContentError("Broken.json: Lamp: no such template"); }
    static void Reflect(TypeBuilder<BrokenContent>&) {}
};
UNHOOKED_REGISTER(BrokenContent);

TEST(HookFailure, AContentErrorIsNotSwallowed) {
    // A broken file is reported as a broken file (exit 2 naming it), not
    // played around.
    auto engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    engine->CreateObject("Lamp").AddComponent<BrokenContent>();
    EXPECT_THROW(engine->RunFrame(0.02f), ContentError);
}

} // namespace
