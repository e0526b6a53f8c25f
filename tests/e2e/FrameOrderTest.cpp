// The frame runs the same systems in the same order in the game and in the
// tests: the engine makes its core systems itself, so a test that asks for
// them lazily (or never) cannot reorder navigation and the animators.

#include "app/Runners.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testing_support::MakeEngine;
using testing_support::RunSeconds;
using testing_support::TempDir;

const std::vector<std::string> kFrame = {
    "input: Input",
    "physics: components' physics steps",
    "physics: PhysicsWorld",
    "interface: InterfaceSystem",
    "audio: Mixer",
    "first frame: components' first-frame hooks",
    "frame: components' frame hooks",
    "routines: RoutineScheduler",
    "animation: AnimatorSystem",
    "navigation: Navigation",
    "end of frame: destruction, scene load",
};

// A service added after the engine was made: its hooks come after the core
// system of their phase.
class Probe : public platform::EngineSystem {
public:
    int worldSteps = 0;
    std::vector<std::string>* heard = nullptr;
    void onWorldStep(float) override {
        ++worldSteps;
        if (heard) {
            heard->push_back("physics: (anonymous namespace)::Probe");
        }
    }
    void onCallbacks() override {
        if (heard) {
            heard->push_back("callbacks: (anonymous namespace)::Probe");
        }
    }
};

// Says which phase each of its hooks ran in, by the frame order's names.
class PhaseRecorder : public platform::Behaviour {
public:
    std::vector<std::string> heard;
    void onPhysicsStep() override { heard.push_back("physics: components' physics steps"); }
    void onFirstFrame() override {
        heard.push_back("first frame: components' first-frame hooks");
        StartRoutine(Waits());
    }
    void onFrame() override { heard.push_back("frame: components' frame hooks"); }
    platform::Routine Waits() {
        for (;;) {
            co_await platform::NextFrame();
            heard.push_back("routines: RoutineScheduler");
        }
    }
    static void Reflect(platform::TypeBuilder<PhaseRecorder>&) {}
};
UNHOOKED_REGISTER(PhaseRecorder);

TEST(FrameOrder, TheGameAndTheTestsRunTheSameSystemsInTheSameOrderThroughTheLevel) {
    TempDir data;
    app::AppOptions options;
    options.dataDir = data.path().string();
    std::unique_ptr<platform::Engine> game = app::MakeEngine(options);
    std::unique_ptr<platform::Engine> test = MakeEngine();
    EXPECT_EQ(game->FrameOrder(), kFrame);
    EXPECT_EQ(test->FrameOrder(), kFrame);

    // The test asks for the systems in another order than the game ever
    // did, then both play the level a while: nothing moves.
    test->Require<platform::Navigation>();
    test->Require<platform::AnimatorSystem>();
    test->Require<platform::PhysicsWorld>();
    // Services the level adds as it plays (the ad services, as the options
    // allow them) come after the core; the core stays as it was.
    for (platform::Engine* e : {game.get(), test.get()}) {
        e->LoadSceneNow("GameScene");
        RunSeconds(*e, 1.0f);
        std::vector<std::string> core = e->FrameOrder();
        std::erase_if(core, [](const std::string& s) {
            return std::find(kFrame.begin(), kFrame.end(), s) == kFrame.end();
        });
        EXPECT_EQ(core, kFrame);
    }
}

TEST(FrameOrder, AnAddedServiceRunsAfterTheCoreSystemOfItsPhase) {
    std::unique_ptr<platform::Engine> e = MakeEngine();
    Probe& probe = e->AddService(std::make_unique<Probe>());
    std::vector<std::string> expected = kFrame;
    expected.insert(expected.begin() + 3, "physics: (anonymous namespace)::Probe");
    expected.insert(expected.begin() + 6, "callbacks: (anonymous namespace)::Probe");
    EXPECT_EQ(e->FrameOrder(), expected);
    RunSeconds(*e, 0.1f);
    EXPECT_EQ(probe.worldSteps, 5);
}

// The order the engine lists is the order its hooks really run in: what a
// behaviour and an added service hear in two frames, and nothing else.
TEST(FrameOrder, HooksRunInTheListedOrder) {
    std::unique_ptr<platform::Engine> e = MakeEngine();
    Probe& probe = e->AddService(std::make_unique<Probe>());
    auto& recorder = e->CreateObject("Recorder").AddComponent<PhaseRecorder>();
    probe.heard = &recorder.heard;
    const std::vector<std::string> order = e->FrameOrder();
    const std::vector<std::string> steps = {"physics: components' physics steps",
                                            "physics: (anonymous namespace)::Probe",
                                            "callbacks: (anonymous namespace)::Probe"};
    // A behaviour's physics steps start once it has had its first frame.
    std::vector<std::string> first(steps.begin() + 1, steps.end());
    first.insert(first.end(),
                 {"first frame: components' first-frame hooks", "frame: components' frame hooks"});
    std::vector<std::string> second = steps;
    second.insert(second.end(), {"frame: components' frame hooks", "routines: RoutineScheduler"});
    for (const auto& heard : {first, second}) {
        recorder.heard.clear();
        e->RunFrame(0.02f); // one physics step
        EXPECT_EQ(recorder.heard, heard);
        std::size_t at = 0;
        for (const std::string& phase : heard) {
            auto it = std::find(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), phase);
            ASSERT_NE(it, order.end()) << phase << " ran out of the listed order";
            at = static_cast<std::size_t>(it - order.begin()) + 1;
        }
    }
}

} // namespace
