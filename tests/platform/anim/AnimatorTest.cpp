// Animators through the engine: events calling operations, triggers, playing
// at a normalised time, rebinding, layer weights, damped floats and root
// motion reaching the object's hook.

#include "tests/support/EngineFixture.h"

#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;
using nlohmann::json;

namespace {

/// Records the operations animation events call on it.
class AnimEventReceiver : public Behaviour {
public:
    // One entry per call, in call order, with the argument as part of the text.
    std::vector<std::string> calls;
    void Hit() { calls.push_back("Hit"); }
    void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
    // Even a wait of zero seconds suspends the routine, so the two entries land in different
    // frames and show both that it was started and that it was resumed.
    Routine Delayed() {
        calls.push_back("Delayed start");
        co_await WaitSeconds(0.0f);
        calls.push_back("Delayed end");
    }
    // Compares whole entries: "Count 7" matches only a call made with 7.
    int CountOf(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // Animation events find their target through these names, so a method has to be registered
    // here before an event can call it.
    static void Reflect(TypeBuilder<AnimEventReceiver>& t) {
        t.Operation("Hit", &AnimEventReceiver::Hit);
        t.Operation("Count", &AnimEventReceiver::Count);
        t.Operation("Delayed", &AnimEventReceiver::Delayed);
    }
};
UNHOOKED_REGISTER(AnimEventReceiver);

/// A component without the events' operations, placed before the receiver.
class AnimBystander : public Behaviour {
public:
    // Stays 0 as long as events are matched by operation name and not handed to the first
    // component on the object.
    int hits = 0;
    void Other() { ++hits; }
    static void Reflect(TypeBuilder<AnimBystander>& t) { t.Operation("Other", &AnimBystander::Other); }
};
UNHOOKED_REGISTER(AnimBystander);

/// Takes over root motion, like the enemy's body: eases "Forward" towards a
/// target each frame and records the motion the animator hands it.
class AnimWalker : public Behaviour {
public:
    float targetForward = 0.0f;
    // Both lists grow by one entry per call of the hook, so their size also tells how often it
    // ran.
    std::vector<Vec3> deltas;
    std::vector<float> yaws;
    void onFrame() override {
        // A damped SetFloat moves only part of the way per call, so it has to be repeated each
        // frame with that frame's time; 0.1 is the damping time.
        animator()->SetFloat("Forward", targetForward, 0.1f, engine().time().deltaTime);
    }
    // Only records and leaves the transform alone. With this hook present the animator does not
    // move the object either, so the object stays where it is.
    void onRootMotion() override {
        deltas.push_back(animator()->deltaPosition());
        // The angle of a quaternion has no sign: this tells how far the object turned, not which
        // way.
        yaws.push_back(glm::degrees(glm::angle(animator()->deltaRotation())));
    }
    // Looked up on each use because the test adds this component before the animator. The result
    // is dereferenced unchecked, so an Animator must be on the object by the first frame.
    Animator* animator() const { return object().GetComponent<Animator>(); }
    static void Reflect(TypeBuilder<AnimWalker>&) {}
};
UNHOOKED_REGISTER(AnimWalker);

class AnimatorTest : public ::testing::Test {
protected:
    // Clips go in before the tests add controllers that name them. The Rig > Door > Lamp hierarchy
    // matches the curve paths "Door" and "Door/Lamp", which are relative to the object carrying
    // the animator.
    void SetUp() override {
        engine = testing_support::MakeEngine();
        lib = &engine->Require<AnimationLibrary>();
        lib->AddClip("Knock", json::parse(R"({"length": 1, "events": [
            {"time": 0.5, "operation": "Hit"}, {"time": 0.9, "operation": "Count", "int": 7}]})"));
        lib->AddClip(
            "Tick",
            json::parse(R"({"length": 1, "loop": true, "events": [{"time": 0.5, "operation": "Hit"}]})"));
        // Single keys hold the door at its origin. The clip has no curve for the lamp, which the
        // rebind test relies on.
        lib->AddClip("Closed", json::parse(R"({"length": 1, "curves": [
            {"path": "Door", "property": "position", "keys": [[0, [0, 0, 0]]]},
            {"path": "Door", "property": "rotation", "keys": [[0, [0, 0, 0]]]}]})"));
        // Over 2 s the door rises 2 units and turns 90 degrees, so 1 s, normalised 0.5, is 1 unit
        // and 45 degrees. The lamp goes off at 1 s.
        lib->AddClip("Open", json::parse(R"({"length": 2, "curves": [
            {"path": "Door", "property": "position", "keys": [[0, [0, 0, 0]], [2, [0, 2, 0]]]},
            {"path": "Door", "property": "rotation", "keys": [[0, [0, 0, 0]], [2, [0, 90, 0]]]},
            {"path": "Door/Lamp", "property": "active", "keys": [[0, true], [1, false]]}]})"));
        rig = &engine->CreateObject("Rig");
        door = &engine->CreateObject("Door", &rig->transform());
        lamp = &engine->CreateObject("Lamp", &door->transform());
    }

    // Registers the controller under the given name and hands it to a new animator on the object.
    // The clips named in the text must already be in the library. The object keeps the component;
    // the caller gets a reference.
    Animator& AddAnimator(SceneObject& o, const std::string& controller, const char* text) {
        auto& a = o.AddComponent<Animator>();
        a.SetController(lib->AddController(controller, json::parse(text)));
        return a;
    }

    // The raw pointers below refer to things obtained from this engine and must not be used once
    // it is gone.
    std::unique_ptr<Engine> engine;
    AnimationLibrary* lib = nullptr;
    SceneObject* rig = nullptr;
    SceneObject* door = nullptr;
    SceneObject* lamp = nullptr;
};

// There are no transitions: Knock, listed first, is where playback starts, and Tick is reached
// only through Play.
constexpr const char* kKnockController = R"({"layers": [{"name": "Base", "states": [
    {"name": "Knock", "clip": "Knock"}, {"name": "Tick", "clip": "Tick"}]}]})";

TEST_F(AnimatorTest, EventCallsItsOperationOncePerPassAndAgainOnlyAfterARebindPassesIt) {
    // Added first, so the search for an operation has to pass over a component that lacks it.
    rig->AddComponent<AnimBystander>();
    auto& receiver = rig->AddComponent<AnimEventReceiver>();
    auto& second = rig->AddComponent<AnimEventReceiver>(); // only the first one with the operation is called
    Animator& a = AddAnimator(*rig, "Knocker", kKnockController);

    engine->RunFrame(0.3f);
    EXPECT_EQ(receiver.CountOf("Hit"), 0);
    engine->RunFrame(0.3f); // 0.3 -> 0.6 steps over the event at 0.5
    EXPECT_EQ(receiver.CountOf("Hit"), 1);
    testing_support::RunFrames(*engine, 5, 0.3f); // past the end: the clip holds, nothing repeats
    EXPECT_EQ(receiver.CountOf("Hit"), 1);
    EXPECT_EQ(receiver.CountOf("Count 7"), 1); // the argument reaches the operation

    // Rebinding returns the clip to its start and the zero update evaluates it there. The next two
    // frames then cover 0 to 0.3 and 0.3 to 0.6, and only the second one passes 0.5.
    a.Rebind();
    a.Update(0.0f);
    engine->RunFrame(0.3f);
    EXPECT_EQ(receiver.CountOf("Hit"), 1); // not again until the clip passes 0.5 anew
    engine->RunFrame(0.3f);
    EXPECT_EQ(receiver.CountOf("Hit"), 2);

    // A looping clip calls once per pass: 3 s of 0.3 s frames pass 0.5 three times.
    receiver.calls.clear();
    // The first of the ten frames shows the clip's start; the other nine reach 2.7 s and pass 0.5,
    // 1.5 and 2.5.
    a.Play("Tick");
    testing_support::RunFrames(*engine, 10, 0.3f);
    EXPECT_EQ(receiver.CountOf("Hit"), 3);
    EXPECT_EQ(rig->GetComponent<AnimBystander>()->hits, 0);
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(AnimatorTest, EventOperationReturningARoutineHasItStarted) {
    lib->AddClip("Late", json::parse(R"({"length": 1, "events": [{"time": 0.1, "operation": "Delayed"}]})"));
    auto& receiver = rig->AddComponent<AnimEventReceiver>();
    AddAnimator(*rig, "LateController",
                R"({"layers": [{"name": "Base", "states": [{"name": "Late", "clip": "Late"}]}]})");
    // Steps over the event at 0.1. The routine runs up to its wait within this same frame and
    // resumes in the next.
    engine->RunFrame(0.2f);
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Delayed start"}));
    engine->RunFrame(0.02f);
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Delayed start", "Delayed end"}));
}

TEST_F(AnimatorTest, EventWithoutReceiverIsLoggedOnce) {
    AddAnimator(*rig, "Knocker", kKnockController);
    // Captures from before the first frame, so the message cannot slip by unseen.
    LogCapture log;
    testing_support::RunFrames(*engine, 5, 0.3f);
    int lines = 0;
    for (const LogLine& l : log.Lines()) {
        // Each match adds 1. Asking for both the operation and the object's name keeps out the
        // message about "Count", whose event at 0.9 also passes in these 1.5 s without a receiver.
        lines += l.text.find("\"Hit\"") != std::string::npos && l.text.find("\"Rig\"") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(AnimatorTest, TriggerFiresOneTransitionAndIsConsumed) {
    // Both transitions wait for the same trigger. If it were not cleared on use, the object would
    // walk on from B to C in the following frame.
    Animator& a = AddAnimator(*rig, "Steps", R"({
        "parameters": [{"name": "Do", "type": "trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "A"}, {"name": "B"}, {"name": "C"}], "transitions": [
            {"from": "A", "to": "B", "conditions": [{"parameter": "Do", "mode": "If"}]},
            {"from": "B", "to": "C", "conditions": [{"parameter": "Do", "mode": "If"}]}]}]})");
    engine->RunFrame(0.02f);
    EXPECT_TRUE(a.IsInState("A"));
    a.SetTrigger("Do");
    // A pending trigger reads as true until a transition uses it up or it is reset.
    EXPECT_TRUE(a.GetBool("Do"));
    engine->RunFrame(0.02f);
    EXPECT_EQ(a.GetCurrentStateName(0), "B");
    EXPECT_FALSE(a.GetBool("Do"));
    engine->RunFrame(0.02f);
    EXPECT_EQ(a.GetCurrentStateName(0), "B"); // the spent trigger does not carry on to C
    // Set and reset before a frame runs: no transition gets to see the trigger.
    a.SetTrigger("Do");
    a.ResetTrigger("Do");
    engine->RunFrame(0.02f);
    EXPECT_EQ(a.GetCurrentStateName(0), "B");
    a.SetBool("Do", true); // a trigger set as a bool fires once too
    a.SetBool("Do", false);
    engine->RunFrame(0.02f);
    EXPECT_EQ(a.GetCurrentStateName(0), "B");
    a.SetBool("Do", true);
    engine->RunFrame(0.02f);
    EXPECT_EQ(a.GetCurrentStateName(0), "C");
    EXPECT_FALSE(a.GetBool("Do"));
}

// Nothing leads back from Open, so a test returns to Closed only through Rebind or Play. The
// parameter "Speed" drives no transition and is separate from the animator's own speed member; its
// default of 0.5 lets a reset to the default be told apart from a reset to zero.
constexpr const char* kDoorController = R"({
    "parameters": [{"name": "Open", "type": "bool"}, {"name": "Speed", "type": "float", "default": 0.5}],
    "layers": [{"name": "Base", "defaultState": "Closed", "states": [
        {"name": "Closed", "clip": "Closed"}, {"name": "Open", "clip": "Open"}],
        "transitions": [{"from": "Closed", "to": "Open", "conditions": [{"parameter": "Open", "mode": "If"}]}]}]})";

TEST_F(AnimatorTest, PlayAtHalfTimeShowsTheHalfWayPose) {
    Animator& a = AddAnimator(*rig, "Door", kDoorController);
    // Layer -1 names no particular layer; the state is found on layer 0. The time is normalised:
    // 0.5 of the 2 s clip is 1 s.
    a.Play("Open", -1, 0.5f);
    // Applies the pose at once, without running a frame and without moving time.
    a.Update(0.0f);
    EXPECT_NEAR(door->transform().localPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(door->transform().localEulerAngles().y, 45.0f, 1e-3f);
    EXPECT_EQ(a.GetCurrentStateName(0), "Open");
    EXPECT_FLOAT_EQ(a.GetNormalizedTime(0), 0.5f);

    // Through a frame: the frame after Play shows exactly the asked time,
    // and time runs on from there.
    a.Play("Open", -1, 0.25f);
    // The 0.1 s of this frame are not added: 0.25 x 2 s = 0.5 s gives a height of 0.5. The next
    // frame adds its 0.2 s, which makes 0.7 s, or 0.35 normalised.
    engine->RunFrame(0.1f);
    EXPECT_NEAR(door->transform().localPosition().y, 0.5f, 1e-5f);
    engine->RunFrame(0.2f);
    EXPECT_NEAR(door->transform().localPosition().y, 0.7f, 1e-5f);
    EXPECT_NEAR(a.GetNormalizedTime(0), 0.35f, 1e-5f);
}

TEST_F(AnimatorTest, RebindAndAdvanceByZeroGivesTheInitialPose) {
    Animator& a = AddAnimator(*rig, "Door", kDoorController);
    engine->RunFrame(0.02f);
    a.SetBool("Open", true);
    a.SetFloat("Speed", 3.0f);
    testing_support::RunFrames(*engine, 10, 0.15f); // 1.5 s into opening
    // These three make sure that state, pose and lamp have really left their initial values,
    // otherwise the checks after Rebind would prove nothing.
    ASSERT_EQ(a.GetCurrentStateName(0), "Open");
    ASSERT_GT(door->transform().localPosition().y, 1.0f);
    ASSERT_FALSE(lamp->activeSelf());

    // Puts back the start state, the parameter defaults and the rest pose. The zero update then
    // evaluates "Closed" on top of that.
    a.Rebind();
    a.Update(0.0f);
    EXPECT_EQ(a.GetCurrentStateName(0), "Closed");
    EXPECT_FLOAT_EQ(a.GetNormalizedTime(0), 0.0f);
    EXPECT_FALSE(a.GetBool("Open"));
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.5f);
    EXPECT_NEAR(door->transform().localPosition().y, 0.0f, 1e-6f);
    EXPECT_NEAR(Angle(door->transform().localRotation(), Identity()), 0.0f, 1e-3f);
    EXPECT_TRUE(lamp->activeSelf()); // back to its rest flag, though "Closed" does not animate it
}

TEST_F(AnimatorTest, ChildAttachedAfterBindingRestsAtItsOwnPose) {
    // Animates a child that does not exist when the animator starts.
    lib->AddClip("Grow", json::parse(R"({"length": 1, "loop": true, "curves": [
        {"path": "Held", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [2, 2, 2]]]}]})"));
    Animator& a = AddAnimator(*rig, "Holder",
                              R"({"layers": [{"name": "Base", "states": [{"name": "G", "clip": "Grow"}]}]})");
    LogCapture log;
    engine->RunFrame(0.1f); // nothing to animate yet: logged once
    engine->RunFrame(0.1f);
    EXPECT_EQ(log.Count("no child at \"Held\""), 1);
    SceneObject& held = engine->CreateObject("Held", &rig->transform());
    // A scale that the clip never produces, so the rest value can be told from an animated one.
    held.transform().SetLocalScale(Vec3(3.0f));
    // Time ran on while the child was absent: 0.1 + 0.1 + 0.3 = 0.5 s, half-way from scale 1 to 2.
    engine->RunFrame(0.3f);
    EXPECT_NEAR(held.transform().localScale().x, 1.5f, 1e-5f);
    // No update follows, so this reads the bare rest pose. It is the child's own scale of 3, which
    // the animator can only have noted after the child appeared.
    a.Rebind();
    EXPECT_EQ(held.transform().localScale(), Vec3(3.0f));
}

TEST_F(AnimatorTest, ClipsDriveChildActiveFlags) {
    Animator& a = AddAnimator(*rig, "Door", kDoorController);
    a.Play("Open");
    engine->RunFrame(0.02f); // shows time 0
    // At 0.9 s the flag still has the value of the key at 0: flags switch at a key and do not
    // blend towards it. The next 0.2 s pass the key at 1 s.
    engine->RunFrame(0.9f);
    EXPECT_TRUE(lamp->activeSelf());
    engine->RunFrame(0.2f);
    EXPECT_FALSE(lamp->activeSelf());
}

/// A stand-in for a light: an intensity and a colour that clips may animate.
class AnimLamp : public Behaviour {
public:
    float intensity = 1.0f;
    Color color{1, 1, 1, 1};
    static void Reflect(TypeBuilder<AnimLamp>& t) {
        // A field curve addresses its target by component type and by the field name registered
        // here, so renaming either breaks the clips that use it.
        t.Field("intensity", &AnimLamp::intensity);
        t.Field("color", &AnimLamp::color);
    }
};
UNHOOKED_REGISTER(AnimLamp);

TEST_F(AnimatorTest, ClipsDriveReflectedFieldsOfComponents) {
    auto& light = lamp->AddComponent<AnimLamp>();
    lib->AddClip("Flicker", json::parse(R"({"length": 1, "curves": [
        {"path": "Door/Lamp", "property": "field", "component": "AnimLamp", "field": "intensity", "keys": [[0, 0], [1, 4]]},
        {"path": "Door/Lamp", "property": "field", "component": "AnimLamp", "field": "color",
         "keys": [[0, [1, 0, 0, 1]], [1, [0, 0, 1, 0]]]}]})"));
    Animator& a =
        AddAnimator(*rig, "Flickering",
                    R"({"layers": [{"name": "Base", "states": [{"name": "F", "clip": "Flicker"}]}]})");
    // A quarter of the way between the keys: intensity 0.25 x 4 = 1, red 1 -> 0 gives 0.75, blue 0
    // -> 1 gives 0.25, and alpha fades like red.
    engine->RunFrame(0.25f);
    EXPECT_NEAR(light.intensity, 1.0f, 1e-5f);
    EXPECT_NEAR(light.color.x, 0.75f, 1e-5f);
    EXPECT_NEAR(light.color.z, 0.25f, 1e-5f);
    EXPECT_NEAR(light.color.w, 0.75f, 1e-5f);
    a.Rebind(); // back to the values the lamp had when the animator bound
    EXPECT_FLOAT_EQ(light.intensity, 1.0f);
    EXPECT_EQ(light.color, Color(1, 1, 1, 1));
}

TEST_F(AnimatorTest, LayerWeightBlendsTheUpperLayerOverTheBase) {
    lib->AddClip("Low", json::parse(R"({"length": 1, "loop": true, "curves": [
        {"path": "Door", "property": "position", "keys": [[0, [0, 0, 0]]]}]})"));
    lib->AddClip("High", json::parse(R"({"length": 1, "loop": true, "curves": [
        {"path": "Door", "property": "position", "keys": [[0, [2, 0, 4]]]}],
        "events": [{"time": 0.5, "operation": "Hit"}]})"));
    auto& receiver = rig->AddComponent<AnimEventReceiver>();
    Animator& a = AddAnimator(*rig, "Layered", R"({"layers": [
        {"name": "Base", "states": [{"name": "Low", "clip": "Low"}]},
        {"name": "Upper", "weight": 0, "states": [{"name": "High", "clip": "High"}]}]})");
    struct Case {
        float weight;
        float x;
    };
    // The base puts the door at the origin and the upper layer at (2, 0, 4), so x is 2 x weight
    // and z is 4 x weight, twice x. A weight of 0.25 gives 0.5 and 1.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.5f, 1.0f}, Case{0.25f, 0.5f}, Case{1.0f, 2.0f}}) {
        a.SetLayerWeight(a.GetLayerIndex("Upper"), c.weight);
        engine->RunFrame(0.02f);
        EXPECT_FLOAT_EQ(a.GetLayerWeight(1), c.weight);
        EXPECT_NEAR(door->transform().localPosition().x, c.x, 1e-5f) << "weight " << c.weight;
        EXPECT_NEAR(door->transform().localPosition().z, 2.0f * c.x, 1e-5f) << "weight " << c.weight;
    }
    // A layer at weight 0 plays on silently: its events do not fire.
    a.SetLayerWeight(1, 0.0f);
    // The four frames above took 0.08 s, so these run from 0.08 to 1.58 s and pass the event
    // twice, at 0.5 and 1.5, without a call.
    testing_support::RunFrames(*engine, 5, 0.3f);
    EXPECT_EQ(receiver.CountOf("Hit"), 0);
    a.SetLayerWeight(1, 0.5f);
    // Runs from 1.58 to 2.78 s and passes only 2.5. One call shows that the time went on under
    // weight 0 and that the silent events are not made up for later.
    testing_support::RunFrames(*engine, 4, 0.3f);
    EXPECT_EQ(receiver.CountOf("Hit"), 1);
}

// Child positions read [Turn, Forward]. With both parameters at 0 the blend is Idle alone, which
// has no root motion.
constexpr const char* kLocomotion = R"({
    "parameters": [{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"}],
    "layers": [{"name": "Base", "defaultState": "Grounded", "states": [
        {"name": "Grounded", "blend": {"parameters": ["Turn", "Forward"], "children": [
            {"position": [0, 0], "clip": "Idle"}, {"position": [0, 1], "clip": "Run"},
            {"position": [1, 0], "clip": "TurnRight"}, {"position": [-1, 0], "clip": "TurnLeft"}]}}]}]})";

class LocomotionTest : public AnimatorTest {
protected:
    void SetUp() override {
        // Must come first: it creates the engine and sets the library the clips below are added
        // to.
        AnimatorTest::SetUp();
        lib->AddClip("Idle", json::parse(R"({"length": 1, "loop": true})"));
        // 1.5 units in 0.5 s is 3 units a second, or 0.06 per frame of 0.02 s. The turning clips
        // make 90 degrees a second, to either side.
        lib->AddClip("Run", json::parse(R"({"length": 0.5, "loop": true,
            "rootMotion": {"position": [[0, [0, 0, 0]], [0.5, [0, 0, 1.5]]]}})"));
        lib->AddClip("TurnRight",
                     json::parse(R"({"length": 1, "loop": true, "rootMotion": {"yaw": [[0, 0], [1, 90]]}})"));
        lib->AddClip(
            "TurnLeft",
            json::parse(R"({"length": 1, "loop": true, "rootMotion": {"yaw": [[0, 0], [1, -90]]}})"));
    }
};

TEST_F(LocomotionTest, RootMotionOfTheBlendReachesTheHookAndFollowsTheDampedParameter) {
    // The clip moves along its own z. With the object turned by 90 degrees that has to arrive as
    // motion along world x.
    rig->transform().SetEulerAngles(Vec3(0, 90, 0)); // facing +x
    auto& walker = rig->AddComponent<AnimWalker>();
    Animator& a = AddAnimator(*rig, "Enemy", kLocomotion);
    a.applyRootMotion = true; // the hook takes over all the same

    engine->RunFrame(0.02f);
    ASSERT_EQ(walker.deltas.size(), 1u);
    EXPECT_EQ(walker.deltas[0], Vec3(0.0f)); // standing

    walker.targetForward = 1.0f;
    testing_support::RunFrames(*engine, 100, 0.02f);
    // One call per frame, the standing one included: 1 + 100.
    ASSERT_EQ(walker.deltas.size(), 101u);
    // The damped parameter eases up: the motion grows frame by frame, never
    // past the run's 3 units a second, and reaches it.
    for (std::size_t i = 2; i < walker.deltas.size(); ++i) {
        EXPECT_GE(walker.deltas[i].x + 1e-6f, walker.deltas[i - 1].x) << i;
    }
    EXPECT_GT(walker.deltas[1].x, 0.0f);
    // The third frame after the target changed: still under half of the full 0.06 a frame, so the
    // parameter is eased and not set in one go.
    EXPECT_LT(walker.deltas[3].x, 0.06f * 0.5f);
    EXPECT_NEAR(walker.deltas.back().x, 3.0f * 0.02f, 1e-4f);
    EXPECT_NEAR(walker.deltas.back().z, 0.0f, 1e-5f); // turned into world space
    EXPECT_NEAR(a.GetFloat("Forward"), 1.0f, 1e-3f);
    // The hook applies the motion itself: the animator left the transform alone.
    EXPECT_NEAR(glm::length(rig->transform().position()), 0.0f, 1e-6f);
}

TEST_F(LocomotionTest, WithoutAHookRootMotionMovesAndTurnsTheObject) {
    Animator& a = AddAnimator(*rig, "Enemy", kLocomotion);
    a.applyRootMotion = true;
    a.SetFloat("Forward", 1.0f);
    testing_support::RunFrames(*engine, 50, 0.02f); // 1 s of running straight ahead
    EXPECT_NEAR(rig->transform().position().z, 3.0f, 1e-3f);
    // Holds the motion of the last frame only, 3 x 0.02, not the distance covered so far.
    EXPECT_NEAR(glm::length(a.deltaPosition()), 0.06f, 1e-4f);

    a.SetFloat("Forward", 0.0f);
    // Turn 1 and Forward 0 lie exactly on TurnRight, so the run adds nothing and z stays at 3.
    a.SetFloat("Turn", 1.0f);
    testing_support::RunFrames(*engine, 50, 0.02f); // 1 s of turning right on the spot
    EXPECT_NEAR(rig->transform().eulerAngles().y, 90.0f, 1e-2f);
    EXPECT_NEAR(rig->transform().position().z, 3.0f, 1e-3f);

    // The object now faces +x. If the motion were still applied, ten frames of running would carry
    // x to about 0.6.
    a.applyRootMotion = false;
    a.SetFloat("Turn", 0.0f);
    a.SetFloat("Forward", 1.0f);
    testing_support::RunFrames(*engine, 10, 0.02f);
    EXPECT_NEAR(rig->transform().position().x, 0.0f, 1e-3f);
    EXPECT_GT(glm::length(a.deltaPosition()), 0.0f); // computed all the same
}

TEST_F(AnimatorTest, FloatDampingEasesTowardsTheTarget) {
    Animator& a = AddAnimator(*rig, "Door", kDoorController);
    // Set without damping, so it takes effect at once and the easing starts from 0 instead of the
    // default 0.5.
    a.SetFloat("Speed", 0.0f);
    float last = 0.0f;
    for (int i = 0; i < 60; ++i) {
        // No frame runs in this test: the easing happens inside SetFloat, from the damping time
        // and the time step it is given. 60 calls of 0.02 s make 1.2 s, twelve damping times.
        a.SetFloat("Speed", 1.0f, 0.1f, 0.02f);
        float v = a.GetFloat("Speed");
        EXPECT_GE(v, last) << i; // rises steadily and never overshoots
        EXPECT_LE(v, 1.0f) << i;
        // A strict rise is asked only of the early calls; close to the target the steps become too
        // small for a float to tell apart.
        if (i < 10) {
            EXPECT_GT(v, last) << i;
        }
        if (i == 0) {
            EXPECT_LT(v, 0.2f); // one frame moves only part of the way
        }
        last = v;
    }
    EXPECT_NEAR(last, 1.0f, 1e-3f);
    a.SetFloat("Speed", 0.25f, 0.0f, 0.02f); // no damping time: set at once
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.25f);
}

TEST_F(AnimatorTest, SpeedEnabledFlagAndInactiveObjectsHoldTheAnimation) {
    Animator& a = AddAnimator(*rig, "Door", kDoorController);
    a.Play("Open");
    // The frame after Play shows time 0, so the measuring starts from there.
    engine->RunFrame(0.02f);
    a.speed = 2.0f;
    // 0.5 s at speed 2 is 1 s of the 2 s clip, normalised 0.5. The three holds below must keep
    // exactly this value, which also shows that enabling or activating again does not restart the
    // state.
    engine->RunFrame(0.5f);
    EXPECT_NEAR(a.GetNormalizedTime(0), 0.5f, 1e-5f);
    a.SetEnabled(false);
    engine->RunFrame(0.5f);
    EXPECT_NEAR(a.GetNormalizedTime(0), 0.5f, 1e-5f);
    a.SetEnabled(true);
    rig->SetActive(false);
    engine->RunFrame(0.5f);
    EXPECT_NEAR(a.GetNormalizedTime(0), 0.5f, 1e-5f);
    rig->SetActive(true);
    a.speed = 0.0f;
    engine->RunFrame(0.5f);
    EXPECT_NEAR(a.GetNormalizedTime(0), 0.5f, 1e-5f);
}

TEST_F(AnimatorTest, UnknownNamesAreLoggedAndIgnored) {
    Animator& a = AddAnimator(*rig, "Door", kDoorController);
    LogCapture log;
    a.SetBool("Opn", true);
    // The repeated call checks that an unknown name is logged once, not on each use.
    a.SetBool("Opn", true);
    a.SetFloat("Open", 1.0f); // a bool, not a float
    a.Play("Ajar");
    EXPECT_EQ(log.Count("no parameter \"Opn\""), 1);
    EXPECT_EQ(log.Count("SetFloat on parameter \"Open\""), 1);
    EXPECT_EQ(log.Count("no state \"Ajar\""), 1);
    // The mismatched SetFloat wrote nothing into the bool, and the unknown state left the current
    // one playing.
    EXPECT_FALSE(a.GetBool("Open"));
    EXPECT_EQ(a.GetCurrentStateName(0), "Closed");
}

TEST(AnimatorSceneTest, SceneFilesNameTheControllerAndBadOnesNameTheFile) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "anim" / "controllers");
    std::filesystem::create_directories(dir.path() / "anim" / "clips");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the engine reads them. The two rotation keys are the same orientation; the
    // quarter turn checked below comes out only if the angles are interpolated, not the
    // orientations.
    std::ofstream(dir.path() / "anim" / "clips" / "Spin.json")
        << R"({"length": 1, "loop": true, "curves": [{"path": "Blade", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 360]]]}]})";
    std::ofstream(dir.path() / "anim" / "controllers" / "Fan.json")
        << R"({"layers": [{"name": "Base", "states": [{"name": "Spin", "clip": "Spin", "speed": 0.5}]}]})";
    std::ofstream(dir.path() / "Good.json") << R"({"name": "Good", "objects": [{"name": "Fan",
        "components": [{"type": "Animator", "controller": "Fan", "speed": 2}], "children": [{"name": "Blade"}]}]})";
    // Names a controller for which no file is written.
    std::ofstream(dir.path() / "Bad.json") << R"({"name": "Bad", "objects": [{"name": "Fan",
        "components": [{"type": "Animator", "controller": "Fen"}]}]})";

    auto engine = testing_support::MakeEngine(dir.path());
    engine->LoadSceneNow((dir.path() / "Good.json").string());
    SceneObject* fan = engine->Find("Fan");
    ASSERT_NE(fan, nullptr);
    auto* a = fan->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 2.0f);
    // No Play came before, so the first frame already moves time. The component's speed and the
    // state's speed multiply.
    engine->RunFrame(0.25f); // 0.25 s at speed 2 x 0.5: a quarter turn
    EXPECT_NEAR(a->GetNormalizedTime(0), 0.25f, 1e-5f);
    EXPECT_NEAR(Angle(fan->transform().Find("Blade")->localRotation(), Euler(0, 0, 90)), 0.0f, 1e-2f);

    // Caught by hand because the message matters: it has to name the scene file, the field and the
    // controller file that was looked for. Loading without an error counts as a failure.
    try {
        engine->LoadSceneNow((dir.path() / "Bad.json").string());
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("Bad.json"), std::string::npos) << m;
        EXPECT_NE(m.find("controller"), std::string::npos) << m;
        EXPECT_NE(m.find("controllers/Fen.json"), std::string::npos) << m;
    }
}

} // namespace
