// Timed routines and delayed calls: game-time waits, the time scale, stops
// through handles, and what ends them (deactivation, destruction) and what
// does not (disabling).

#include "tests/support/EngineFixture.h"
#include "tests/support/TestBehaviours.h"

#include "platform/system/Log.h"
#include "platform/time/RoutineScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

// Its log tells how far Steps has come: one entry up to the first wait, two after it, three at the
// end. Forever and Tick both add to calls, so a test that needs to tell them apart uses Count with
// counters of its own.
class Stepper : public Behaviour {
public:
    std::vector<std::string> log;
    int calls = 0;
    Routine Steps(float wait) {
        log.push_back("start");
        co_await WaitSeconds(wait);
        log.push_back("after-wait");
        co_await NextFrame();
        log.push_back("after-frame");
    }
    Routine Forever() {
        for (;;) {
            ++calls;
            co_await NextFrame();
        }
    }
    // The counter is held by reference across the waits, so it has to outlive the routine.
    Routine Count(int& n) {
        for (;;) {
            ++n;
            co_await NextFrame();
        }
    }
    void Tick() { ++calls; }
    void Once() { log.push_back("once"); }
    static void Reflect(TypeBuilder<Stepper>& t) {
        // Invoke and InvokeRepeating find these functions by the names given here.
        t.Operation("Tick", &Stepper::Tick);
        t.Operation("Once", &Stepper::Once);
    }
};
UNHOOKED_REGISTER(Stepper);

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = testing_support::MakeEngine(testing_support::CoreFixtures());
        obj = &engine->CreateObject("Stepper");
        s = &obj->AddComponent<Stepper>();
    }
    std::unique_ptr<Engine> engine;
    // Both pointers refer to things the engine holds; after Destroy on the object they are not to
    // be used again.
    SceneObject* obj = nullptr;
    Stepper* s = nullptr;
};

TEST_F(RoutineTest, RunsToItsFirstWaitAtOnceThenWaitsGameTime) {
    struct Case {
        float wait;
        // The wait divided by 0.1, rounded up and at least 1: 0.25 s is not over after two frames
        // (0.2) and ends in the third (0.3). A wait of 0 still takes a frame.
        int framesBeforeResume; // at 0.1 s per frame
    };
    for (Case c : {Case{0.0f, 1}, Case{0.1f, 1}, Case{0.25f, 3}, Case{1.0f, 10}}) {
        // The checks count entries from zero, so each case starts with an empty log; the case
        // before has run to its end by then.
        s->log.clear();
        s->StartRoutine(s->Steps(c.wait));
        ASSERT_EQ(s->log.size(), 1u) << c.wait;
        for (int i = 1; i < c.framesBeforeResume; ++i) {
            engine->RunFrame(0.1f);
            EXPECT_EQ(s->log.size(), 1u) << "wait " << c.wait << " frame " << i;
        }
        engine->RunFrame(0.1f);
        EXPECT_EQ(s->log.size(), 2u) << c.wait;
        // One more frame for the NextFrame that follows the timed wait.
        engine->RunFrame(0.1f);
        EXPECT_EQ(s->log.size(), 3u) << c.wait;
    }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesGameTimeWaitsButNotFrames) {
    s->StartRoutine(s->Steps(0.5f));
    engine->time().timeScale = 0.0f;
    testing_support::RunFrames(*engine, 100, 0.1f);
    EXPECT_EQ(s->log.size(), 1u);
    // Frames are counted at scale zero too. The exact 100 relies on a new engine on which no frame
    // has run yet.
    EXPECT_EQ(engine->time().frameCount, 100u);
    engine->time().timeScale = 1.0f;
    // Five frames of 0.1 make up the 0.5 s, none of which passed while the scale was zero; the
    // sixth serves NextFrame.
    testing_support::RunFrames(*engine, 6, 0.1f);
    EXPECT_EQ(s->log.size(), 3u);
}

TEST_F(RoutineTest, StoppingThroughHandlesIsSafeAfterTheRoutineEnded) {
    RoutineHandle h = s->StartRoutine(s->Steps(0.0f));
    // The wait of 0 and NextFrame take a frame each, so the routine is over before the third.
    testing_support::RunFrames(*engine, 3);
    EXPECT_FALSE(engine->routines().IsRunning(h));
    s->StopRoutine(h); // ended already: harmless
    s->StopRoutine(RoutineHandle());
    RoutineHandle f = s->StartRoutine(s->Forever());
    testing_support::RunFrames(*engine, 3);
    EXPECT_TRUE(engine->routines().IsRunning(f));
    s->StopRoutine(f);
    int calls = s->calls;
    testing_support::RunFrames(*engine, 3);
    EXPECT_EQ(s->calls, calls);
}

TEST_F(RoutineTest, DeactivationAndDestructionEndRoutinesDisablingDoesNot) {
    s->StartRoutine(s->Forever());
    s->SetEnabled(false);
    testing_support::RunFrames(*engine, 3);
    EXPECT_EQ(s->calls, 4); // first part plus three frames
    s->SetEnabled(true);

    obj->SetActive(false);
    testing_support::RunFrames(*engine, 3);
    EXPECT_EQ(s->calls, 4);
    EXPECT_EQ(engine->routines().CountRunning(*s), 0);
    obj->SetActive(true);
    testing_support::RunFrames(*engine, 3);
    EXPECT_EQ(s->calls, 4); // a deactivation ends them for good

    s->StartRoutine(s->Forever());
    // Destroyed with a routine still waiting, which must not be resumed on a behaviour that is
    // gone.
    engine->Destroy(*obj);
    testing_support::RunFrames(*engine, 3);
    EXPECT_EQ(engine->Find("Stepper"), nullptr);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectGivesAnEmptyHandle) {
    platform::LogCapture log;
    obj->SetActive(false);
    RoutineHandle h = s->StartRoutine(s->Forever());
    EXPECT_FALSE(h);
    // Calling Forever just creates the routine; its body starts in StartRoutine. That is why a
    // refused start leaves the count at 0 and not at 1.
    EXPECT_EQ(s->calls, 0);
    EXPECT_TRUE(log.Contains("inactive"));
}

TEST_F(RoutineTest, OperationsByNameStartTheRoutineTheyReturn) {
    auto& rec = obj->AddComponent<testing_support::HookRecorder>();
    rec.label = "r";
    testing_support::Journal().clear();
    EXPECT_TRUE(rec.CallOperation("Blink"));
    // The call itself runs the routine up to its first wait, so the entry is there before a frame
    // has run.
    EXPECT_EQ(testing_support::Journal().back(), "r:blink-start");
    // The pause lies between 0.4 and 0.6 s: it has not ended after this run and has after the
    // next.
    testing_support::RunSeconds(*engine, 0.4f);
    auto& j = testing_support::Journal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "r:blink-end"), 0);
    testing_support::RunSeconds(*engine, 0.2f);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r:blink-end"), 1);
    EXPECT_TRUE(CallOperation(rec, "Add", 5));
    EXPECT_EQ(rec.calls, 5);
    platform::LogCapture log;
    EXPECT_FALSE(rec.CallOperation("NoSuchThing"));
    EXPECT_TRUE(log.Contains("NoSuchThing"));
}

TEST_F(RoutineTest, DelayedCallsOnceRepeatingAndCancelled) {
    s->Invoke("Once", 0.5f);
    // The first number is the delay before the first call, the second the time between calls.
    s->InvokeRepeating("Tick", 0.2f, 0.2f);
    EXPECT_TRUE(s->IsInvoking("Once"));
    testing_support::RunFrames(*engine, 4, 0.1f); // t = 0.4
    EXPECT_TRUE(s->log.empty());
    EXPECT_EQ(s->calls, 2);                       // 0.2, 0.4
    testing_support::RunFrames(*engine, 1, 0.1f); // t = 0.5
    EXPECT_EQ(s->log, std::vector<std::string>{"once"});
    EXPECT_FALSE(s->IsInvoking("Once"));
    s->CancelInvoke("Tick");
    int calls = s->calls;
    testing_support::RunFrames(*engine, 10, 0.1f);
    EXPECT_EQ(s->calls, calls);

    // They run while the behaviour is disabled, and stop with its destruction.
    s->SetEnabled(false);
    s->Invoke("Once", 0.1f);
    testing_support::RunFrames(*engine, 2, 0.1f);
    // One entry from the first half of the test and one made while disabled.
    EXPECT_EQ(s->log.size(), 2u);
    s->InvokeRepeating("Tick", 0.1f, 0.1f);
    engine->Destroy(*obj);
    testing_support::RunFrames(*engine, 5, 0.1f); // nothing left to call: no crash
}

// Each behaviour's routines and calls are stopped on their own: stopping one
// routine, one operation's calls or a whole neighbour leaves the rest going.
TEST_F(RoutineTest, StoppingSomeLeavesTheOthersRunning) {
    int n[3] = {};
    RoutineHandle h[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = s->StartRoutine(s->Count(n[i]));
    }
    SceneObject& otherObj = engine->CreateObject("Other");
    auto& other = otherObj.AddComponent<Stepper>();
    other.StartRoutine(other.Forever());
    other.InvokeRepeating("Tick", 0.1f, 0.1f);
    // Due in the fourth frame, at 0.4. The three steps before CancelInvoke reach 0.3, so the call
    // is still pending when it is cancelled, and the frames after that would show it in the log.
    s->Invoke("Once", 0.35f);
    s->InvokeRepeating("Tick", 0.1f, 0.1f);
    // Runs one frame and checks that exactly the listed routines moved on. Tick repeats at the
    // length of a frame, so it must add to calls each time; the routines of s count in n and
    // cannot hide a missing Tick.
    auto advances = [&](std::vector<int> which) {
        int before[3] = {n[0], n[1], n[2]};
        int calls = s->calls;
        testing_support::RunFrames(*engine, 1, 0.1f);
        for (int i = 0; i < 3; ++i) {
            bool expected = std::find(which.begin(), which.end(), i) != which.end();
            EXPECT_EQ(n[i] > before[i], expected) << "routine " << i;
        }
        EXPECT_GT(s->calls, calls) << "the repeating call goes on";
    };
    advances({0, 1, 2});
    s->StopRoutine(h[0]); // the first of the list: the last takes its place
    advances({1, 2});
    // This is the routine that was moved when the first one stopped, so its handle must still find
    // it at its new place.
    s->StopRoutine(h[2]);
    advances({1});
    EXPECT_EQ(engine->routines().CountRunning(*s), 1);
    EXPECT_TRUE(engine->routines().IsRunning(h[1]));
    EXPECT_FALSE(engine->routines().IsRunning(h[2]));

    s->CancelInvoke("Once");
    EXPECT_FALSE(s->IsInvoking("Once"));
    EXPECT_TRUE(s->IsInvoking("Tick"));
    // The neighbour goes while its own routine and repeating call are active; those of s must
    // carry on in the next two frames.
    engine->Destroy(otherObj);
    advances({1});
    advances({1});
    EXPECT_TRUE(s->log.empty()) << "the cancelled call was made";

    s->StopAllRoutines();
    // An empty list: none of the three may move, while Tick still has to.
    advances({});
    EXPECT_EQ(engine->routines().CountRunning(*s), 0);
    EXPECT_TRUE(s->IsInvoking("Tick")) << "stopping routines leaves delayed calls";
}

} // namespace
