// What animators cost per frame: the scene's worth of them (one walking
// enemy with a 2D locomotion blend and root motion, and 40 props such as
// doors, buttons and tools, each with a two-curve clip), against the same
// frames with the animators disabled.

#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"

#include <benchmark/benchmark.h>

namespace {

using nlohmann::json;
using namespace platform;

/// Receives the walk's footstep event.
class StepCounter : public Behaviour {
public:
    int steps = 0;
    // Called by name: the Walk clip's event at 0.5 s carries the operation "Nothing", so that
    // string and the one registered in Reflect must stay the same.
    void Nothing() { ++steps; }
    static void Reflect(TypeBuilder<StepCounter>& t) { t.Operation("Nothing", &StepCounter::Nothing); }
};
UNHOOKED_REGISTER(StepCounter);

// Fills the engine with 41 animated objects, the enemy first, and appends their animators to the
// caller's vector. The pointers are borrowed from the scene's objects, so use them only while the
// engine and those objects live.
void BuildScene(Engine& engine, std::vector<Animator*>& animators) {
    AnimationLibrary& lib = engine.Require<AnimationLibrary>();
    lib.AddClip("Idle", json::parse(R"({"length": 1, "loop": true})"));
    // The first and last leg keys are equal, so the loop closes without a jump; the root moves 1.2
    // units in each one-second cycle.
    lib.AddClip("Walk",
                json::parse(R"({"length": 1, "loop": true, "events": [{"time": 0.5, "operation": "Nothing"}],
        "rootMotion": {"position": [[0, [0, 0, 0]], [1, [0, 0, 1.2]]]},
        "curves": [{"path": "Legs", "property": "rotation", "keys": [[0, [20, 0, 0]], [0.5, [-20, 0, 0]], [1, [20, 0, 0]]]}]})"));
    // Covers 2 units in 0.6 s, about 3.3 units a second against Walk's 1.2.
    lib.AddClip("Run", json::parse(R"({"length": 0.6, "loop": true,
        "rootMotion": {"position": [[0, [0, 0, 0]], [0.6, [0, 0, 2]]]},
        "curves": [{"path": "Legs", "property": "rotation", "keys": [[0, [40, 0, 0]], [0.3, [-40, 0, 0]], [0.6, [40, 0, 0]]]}]})"));
    lib.AddClip("TurnRight",
                json::parse(R"({"length": 1, "loop": true, "rootMotion": {"yaw": [[0, 0], [1, 90]]}})"));
    // Both curves drive the same child and end on their starting values, so the two-second loop is
    // seamless.
    lib.AddClip("Swing", json::parse(R"({"length": 2, "loop": true, "curves": [
        {"path": "Leaf", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]], [2, [0, 0, 0]]]},
        {"path": "Leaf", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0.1, 0, 0]], [2, [0, 0, 0]]]}]})"));
    // Child positions follow the order of "parameters", Turn then Forward. The defaults put the
    // blend at (0.2, 0.7): between Walk at (0, 0.5) and Run at (0, 1), shifted towards TurnRight
    // at (1, 0). Nothing here changes them later.
    auto enemy = lib.AddController("Enemy", json::parse(R"({
        "parameters": [{"name": "Forward", "type": "float", "default": 0.7}, {"name": "Turn", "type": "float", "default": 0.2}],
        "layers": [{"name": "Base", "states": [{"name": "Grounded", "blend": {"parameters": ["Turn", "Forward"], "children": [
            {"position": [0, 0], "clip": "Idle"}, {"position": [0, 0.5], "clip": "Walk"},
            {"position": [0, 1], "clip": "Run"}, {"position": [1, 0], "clip": "TurnRight"}]}}]}]})"));
    auto door = lib.AddController(
        "Door",
        json::parse(R"({"layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}]})"));

    SceneObject& e = engine.CreateObject("Enemy");
    // The name has to match the "Legs" path in the Walk and Run curves; "Leaf" below does the same
    // for Swing.
    engine.CreateObject("Legs", &e.transform());
    e.AddComponent<StepCounter>();
    auto& a = e.AddComponent<Animator>();
    a.SetController(enemy);
    a.applyRootMotion = true;
    animators.push_back(&a);
    for (int i = 0; i < 40; ++i) {
        SceneObject& o = engine.CreateObject("Door" + std::to_string(i));
        engine.CreateObject("Leaf", &o.transform());
        auto& d = o.AddComponent<Animator>();
        d.SetController(door);
        animators.push_back(&d);
    }
}

void BM_FramesWithAnimators(benchmark::State& state) {
    Engine engine;
    std::vector<Animator*> animators;
    BuildScene(engine, animators);
    bool on = state.range(0) != 0;
    // Only the animators are switched; objects, clips and controllers are the same in both runs,
    // so the difference in time is what the animators cost.
    for (Animator* a : animators) {
        a->SetEnabled(on);
    }
    for (auto _ : state) {
        engine.RunFrame(1.0f / 60.0f);
    }
    state.SetLabel(on ? "animators on" : "animators off (frame overhead)");
}
// The argument arrives as range(0): 1 runs with the animators enabled, 0 gives the baseline.
BENCHMARK(BM_FramesWithAnimators)->Arg(1)->Arg(0);

} // namespace
