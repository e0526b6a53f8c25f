// The animator's state machine on its own: conditions, exit times, blends,
// cross-fades, event passes and root motion over loops.

#include "platform/anim/AnimatorPlayback.h"
#include "platform/reflect/FieldCodec.h"

#include <gtest/gtest.h>

#include <map>

using namespace platform;
using nlohmann::json;

namespace {

/// Clips by name from JSON text, and controllers that use them.
class Content {
public:
    // Parses straight away and stores the clip under its name; adding the same name again replaces
    // the map's entry. The name with ".json" added is passed on as the file name.
    void AddClip(const std::string& name, const char* text) {
        clips_[name] =
            std::make_shared<const AnimationClip>(ParseClip(json::parse(text), name, name + ".json"));
    }
    // Add the clips a controller names before calling this. The lookup throws ContentError for an
    // unknown name rather than handing back null, so a misspelt clip ends the test at the parse
    // instead of showing up later as a wrong pose or weight.
    std::shared_ptr<const AnimatorController> Controller(const std::string& text) {
        return ParseController(json::parse(text), "test", "test.json",
                               [this](const std::string& n) -> std::shared_ptr<const AnimationClip> {
                                   auto it = clips_.find(n);
                                   if (it == clips_.end()) {
                                       throw ContentError(n + ".json: missing");
                                   }
                                   return it->second;
                               });
    }

private:
    std::map<std::string, std::shared_ptr<const AnimationClip>> clips_;
};

// Keeps the order and the repeats of the step's event list, so comparing the result with a vector
// checks sequence and count as well as names.
std::vector<std::string> EventNames(const PlaybackStep& s) {
    std::vector<std::string> out;
    for (const AnimationEvent* e : s.events) {
        out.push_back(e->operation);
    }
    return out;
}

TEST(AnimatorPlaybackTest, ConditionModesDecideTransitions) {
    Content content;
    auto c = content.Controller(R"({
        "parameters": [{"name": "F", "type": "float"}, {"name": "I", "type": "int"}, {"name": "B", "type": "bool"}],
        "layers": [{"name": "Base", "states": [{"name": "A"}, {"name": "B"}], "transitions": [
            {"from": "A", "to": "B", "conditions": [{"parameter": "F", "mode": "Greater", "threshold": 0.5},
                                                     {"parameter": "I", "mode": "NotEqual", "threshold": 3},
                                                     {"parameter": "B", "mode": "IfNot"}]},
            {"from": "B", "to": "A", "conditions": [{"parameter": "F", "mode": "Less", "threshold": 0.5}]},
            {"from": "B", "to": "A", "conditions": [{"parameter": "I", "mode": "Equals", "threshold": 7}]}]}]})");
    struct Case {
        float f;
        int i;
        bool b;
        const char* after; // state after one advance from A
    };
    // Only the first row meets the three conditions: 0.6 > 0.5, 0 is not 3, and B is false. Each
    // of the other rows breaks exactly one of them.
    const Case cases[] = {
        {0.6f, 0, false, "B"},
        {0.5f, 0, false, "A"}, // Greater is strict
        {0.6f, 3, false, "A"},
        {0.6f, 0, true, "A"}, // every condition must hold
    };
    for (const Case& k : cases) {
        // A fresh playback for each case starts in A, the first state listed, with nothing left
        // over from the case before.
        AnimatorPlayback p(c);
        p.SetFloat(0, k.f);
        p.SetInt(1, k.i);
        p.SetBool(2, k.b);
        PlaybackStep s;
        p.Advance(0.1f, s);
        EXPECT_EQ(c->layers[0].states[static_cast<std::size_t>(p.CurrentState(0))].name, k.after)
            << k.f << " " << k.i << " " << k.b;
    }
    // From B: the first transition that holds wins; the second one is reached by Equals.
    AnimatorPlayback p(c);
    // Layer 0, state index 1 (B), from normalised time 0.
    p.Play(0, 1, 0.0f);
    // 0.7 is not below 0.5, so the Less transition fails and I = 7 lets the Equals one through.
    // The same values also satisfy A's transition to B (0.7 > 0.5, 7 is not 3, B is false), so
    // ending in A shows too that one advance does not chain a second transition.
    p.SetFloat(0, 0.7f);
    p.SetInt(1, 7);
    PlaybackStep s;
    p.Advance(0.1f, s);
    EXPECT_EQ(p.CurrentState(0), 0);
}

// Exit times are fractions of the state's length. Both clips last 1 s, so here seconds and
// normalised time are the same number. State indices: Once 0, Cycle 1, End 2.
TEST(AnimatorPlaybackTest, ExitTimeWaitsForTheStateAndRepeatsOnLoops) {
    Content content;
    content.AddClip("Once", R"({"length": 1})");
    content.AddClip("Cycle", R"({"length": 1, "loop": true})");
    auto c = content.Controller(R"({
        "parameters": [{"name": "Go", "type": "bool"}],
        "layers": [{"name": "Base", "states": [{"name": "Once", "clip": "Once"}, {"name": "Cycle", "clip": "Cycle"},
                                               {"name": "End"}],
            "transitions": [
                {"from": "Once", "to": "End", "exitTime": 0.75, "conditions": [{"parameter": "Go", "mode": "If"}]},
                {"from": "Cycle", "to": "End", "exitTime": 0.5, "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})");
    PlaybackStep s;
    // A state that does not loop: the exit time stays reached once passed.
    AnimatorPlayback once(c);
    once.Advance(0.7f, s);
    once.SetBool(0, true);
    // Setting a parameter changes no state by itself; transitions are decided inside Advance.
    EXPECT_EQ(once.CurrentState(0), 0);
    // 0.7 -> 1.2 passes 0.75 with Go already true, so both requirements are met in this advance.
    once.Advance(0.5f, s);
    EXPECT_EQ(once.CurrentState(0), 2);
    AnimatorPlayback late(c);
    late.Advance(3.0f, s); // long past its end, holding the last pose
    EXPECT_EQ(late.CurrentState(0), 0);
    late.SetBool(0, true);
    // However small the step, the exit time of 0.75 lies behind, so Go alone was still holding the
    // transition back.
    late.Advance(0.01f, s);
    EXPECT_EQ(late.CurrentState(0), 2);

    // A looping state offers its exit time on each pass, not in between.
    AnimatorPlayback cycle(c);
    cycle.Play(0, 1, 0.0f);
    // A step of zero runs the first advance after Play at the asked time, so the passes below are
    // counted from 0 and the next step ends at 0.6.
    cycle.Advance(0.0f, s);
    cycle.Advance(0.6f, s); // passes 0.5 while Go is false
    cycle.SetBool(0, true);
    cycle.Advance(0.6f, s); // 0.6 -> 1.2: no pass of x.5
    EXPECT_EQ(cycle.CurrentState(0), 1);
    cycle.Advance(0.4f, s); // 1.2 -> 1.6 passes 1.5
    EXPECT_EQ(cycle.CurrentState(0), 2);
}

TEST(AnimatorPlaybackTest, BlendWeightsFollowTheirParameters) {
    Content content;
    for (const char* n : {"Idle", "Walk", "Run", "Left", "Right", "Back"}) {
        content.AddClip(n, R"({"length": 1, "loop": true})");
    }
    // The plane lists Turn before Forward, so a child's position reads [Turn, Forward]: Walk at
    // [0, 1] is full forward and Right at [1, 0] is full turn. The parameter indices run the other
    // way: Forward is 0, Turn is 1.
    auto c = content.Controller(R"({
        "parameters": [{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"}],
        "layers": [{"name": "Base", "states": [
            {"name": "Line", "blend": {"parameter": "Forward", "children": [
                {"threshold": 0, "clip": "Idle"}, {"threshold": 0.5, "clip": "Walk"}, {"threshold": 1, "clip": "Run"}]}},
            {"name": "Plane", "blend": {"parameters": ["Turn", "Forward"], "children": [
                {"position": [0, 0], "clip": "Idle"}, {"position": [0, 1], "clip": "Walk"},
                {"position": [-1, 0], "clip": "Left"}, {"position": [1, 0], "clip": "Right"},
                {"position": [0, -1], "clip": "Back"}]}}]}]})");
    // Plays the state in a new playback and advances by zero, which yields the samples for the
    // given parameters without moving time. Returns the weight per clip name; a clip that has no
    // sample is absent from the map.
    auto weights = [&](int state, float forward, float turn) {
        AnimatorPlayback p(c);
        p.Play(0, state, 0.0f);
        p.SetFloat(0, forward);
        p.SetFloat(1, turn);
        PlaybackStep s;
        p.Advance(0.0f, s);
        std::map<std::string, float> w;
        for (const ClipSample& cs : s.layers[0].samples) {
            // Adds up rather than assigns, so a clip that appears in several samples counts with
            // its whole weight.
            w[cs.clip->name] += cs.weight;
        }
        return w;
    };
    struct Case {
        int state;
        float forward, turn;
        std::map<std::string, float> expected;
    };
    // On the line, values outside the thresholds clamp to the end child: -1 gives Idle, 2 gives
    // Run. Between two thresholds the share is linear: 0.875 lies (0.875 - 0.5) / 0.5 = 0.75 of
    // the way from Walk to Run.
    const Case cases[] = {
        {0, -1.0f, 0.0f, {{"Idle", 1.0f}}},
        {0, 0.25f, 0.0f, {{"Idle", 0.5f}, {"Walk", 0.5f}}},
        {0, 0.875f, 0.0f, {{"Walk", 0.25f}, {"Run", 0.75f}}},
        {0, 2.0f, 0.0f, {{"Run", 1.0f}}},
        {1, 1.0f, 0.0f, {{"Walk", 1.0f}}}, // on a child: that child alone
        {1, 0.0f, 0.0f, {{"Idle", 1.0f}}},
        {1, 0.5f, 0.0f, {{"Idle", 0.5f}, {"Walk", 0.5f}}}, // half-way between two
        {1, 0.0f, 0.5f, {{"Idle", 0.5f}, {"Right", 0.5f}}},
    };
    for (const Case& k : cases) {
        auto w = weights(k.state, k.forward, k.turn);
        for (const auto& [name, expected] : k.expected) {
            // Indexing inserts 0 for a clip that was not sampled, so an absent clip fails the
            // comparison like any wrong weight.
            EXPECT_NEAR(w[name], expected, 1e-4f)
                << name << " at forward " << k.forward << " turn " << k.turn;
        }
        // The expected weights of each case sum to 1, so a total of 1 leaves no net weight for
        // clips the case does not list.
        float total = 0.0f;
        for (const auto& [name, v] : w) {
            total += v;
        }
        EXPECT_NEAR(total, 1.0f, 1e-4f);
    }
    // Between several children the weights still sum to 1 and favour the near ones.
    auto mixed = weights(1, 0.5f, 0.5f);
    // The point (0.5, 0.5) is about 0.71 away from Walk and Right but about 1.58 from Back and
    // Left.
    EXPECT_GT(mixed["Walk"], mixed["Back"]);
    EXPECT_GT(mixed["Right"], mixed["Left"]);
}

// An advance covers the time after the previous end up to and including its own end. Neighbouring
// advances therefore neither skip nor repeat an event that lies on their boundary. The first
// advance also includes its start, or an event at time 0 would be lost.
TEST(AnimatorPlaybackTest, EventsFireOncePerPassEvenWhenOneAdvanceCoversSeveral) {
    Content content;
    content.AddClip("Step", R"({"length": 1, "loop": true, "events": [
        {"time": 0, "operation": "Start"}, {"time": 0.25, "operation": "Left"}, {"time": 0.75, "operation": "Right"}]})");
    auto c =
        content.Controller(R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "Step"}]}]})");
    AnimatorPlayback p(c);
    PlaybackStep s;
    p.Advance(0.2f, s); // [0, 0.2]: the start of the first pass counts
    EXPECT_EQ(EventNames(s), (std::vector<std::string>{"Start"}));
    p.Advance(0.05f, s); // (0.2, 0.25]
    EXPECT_EQ(EventNames(s), (std::vector<std::string>{"Left"}));
    // The playback still stands exactly on Left's time, but that moment belongs to the advance
    // before, so nothing fires again.
    p.Advance(0.0f, s);
    EXPECT_TRUE(s.events.empty());
    p.Advance(2.0f, s); // (0.25, 2.25]: two passes in one advance, in time order
    EXPECT_EQ(EventNames(s), (std::vector<std::string>{"Right", "Start", "Left", "Right", "Start", "Left"}));
}

TEST(AnimatorPlaybackTest, RootMotionUnrollsOverLoopsAndBlendsWithWeights) {
    Content content;
    content.AddClip("Walk", R"({"length": 1, "loop": true,
        "rootMotion": {"position": [[0, [0, 0, 0]], [1, [0, 0, 1]]], "yaw": [[0, 0], [1, 30]]}})");
    content.AddClip(
        "Run",
        R"({"length": 0.5, "loop": true, "rootMotion": {"position": [[0, [0, 0, 0]], [0.5, [0, 0, 1.5]]]}})");
    auto c = content.Controller(R"({
        "parameters": [{"name": "Forward", "type": "float"}],
        "layers": [{"name": "Base", "states": [
            {"name": "Move", "blend": {"parameter": "Forward", "children": [{"threshold": 0, "clip": "Walk"}, {"threshold": 1, "clip": "Run"}]}}]}]})");
    AnimatorPlayback p(c);
    PlaybackStep s;
    p.Advance(0.8f, s);
    // 0.2 s up to the end of the cycle and 0.2 s from its start: 0.4 units and 0.4 x 30 = 12
    // degrees. Subtracting the start sample from the end sample without unrolling the loop would
    // give a jump backwards.
    p.Advance(0.4f, s); // 0.8 -> 1.2 crosses the end of the cycle
    EXPECT_NEAR(s.rootPosition.z, 0.4f, 1e-4f);
    EXPECT_NEAR(s.rootYaw, 12.0f, 1e-3f);
    // The root motion in a step belongs to that advance alone: 2.5 here, not the sum since the
    // start.
    p.Advance(2.5f, s); // two and a half passes at once
    EXPECT_NEAR(s.rootPosition.z, 2.5f, 1e-4f);

    // Half walk, half run: the blend lasts 0.75 s a pass and moves 1.25 units a pass.
    AnimatorPlayback blend(c);
    blend.SetFloat(0, 0.5f);
    // Length is 0.5 x 1 + 0.5 x 0.5 = 0.75 s and distance 0.5 x 1 + 0.5 x 1.5 = 1.25 units, so
    // 0.375 s is half a pass and moves 0.625.
    blend.Advance(0.375f, s);
    EXPECT_NEAR(blend.NormalizedTime(0), 0.5, 1e-5);
    EXPECT_NEAR(s.rootPosition.z, 0.625f, 1e-4f);
}

TEST(AnimatorPlaybackTest, CrossFadeShiftsWeightOverItsDuration) {
    Content content;
    content.AddClip("A", R"({"length": 1, "loop": true})");
    content.AddClip("B", R"({"length": 1, "loop": true})");
    auto c = content.Controller(R"({
        "parameters": [{"name": "Go", "type": "trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "B"}],
            "transitions": [{"from": "A", "to": "B", "duration": 0.4, "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})");
    AnimatorPlayback p(c);
    PlaybackStep s;
    p.SetBool(0, true);
    // The fade begins in this advance at progress 0: the current state is already the target B,
    // while A still carries the full weight.
    p.Advance(0.1f, s);
    EXPECT_EQ(p.CurrentState(0), 1);
    EXPECT_TRUE(p.InTransition(0));
    // Captures the step by reference, so each call reads the latest advance. The samples of the
    // outgoing and the incoming state stand in the same list of the layer.
    auto weightOf = [&](const char* clip) {
        float w = 0.0f;
        for (const ClipSample& cs : s.layers[0].samples) {
            if (cs.clip->name == clip) {
                w += cs.weight;
            }
        }
        return w;
    };
    EXPECT_NEAR(weightOf("A"), 1.0f, 1e-5f);
    // 0.1 of 0.4 s: a quarter of the weight has moved to B.
    p.Advance(0.1f, s);
    EXPECT_NEAR(weightOf("B"), 0.25f, 1e-5f);
    EXPECT_NEAR(weightOf("A"), 0.75f, 1e-5f);
    // 0.1 + 0.3 reaches the duration of 0.4 s, which ends the transition.
    p.Advance(0.3f, s);
    EXPECT_NEAR(weightOf("B"), 1.0f, 1e-5f);
    EXPECT_FALSE(p.InTransition(0));
}

} // namespace
