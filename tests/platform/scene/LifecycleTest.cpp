// The scene's lifecycle: hook order at a scene load, activation inside a
// creation hook, lookups, spawning, destruction and scene reloads.

#include "tests/support/EngineFixture.h"
#include "tests/support/TestBehaviours.h"

#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;
using testing_support::Journal;

namespace {

// A plain struct, not a behaviour, so that Holder also has a reference one level down inside a
// field.
struct Aim {
    Ref<Transform> at;
    static void Reflect(TypeBuilder<Aim>& t) { t.Field("at", &Aim::at); }
};
UNHOOKED_REGISTER(Aim);

/// Holds every kind of reference a behaviour can hold.
class Holder : public Behaviour {
public:
    Ref<SceneObject> object;
    Ref<Transform> point;
    Ref<testing_support::HookRecorder> recorder;
    // The vector and the array below get a mix of living and doomed targets, to show that each
    // element is judged on its own.
    std::vector<Ref<SceneObject>> list;
    std::array<Ref<Transform>, 2> pair{};
    Aim aim;
    static void Reflect(TypeBuilder<Holder>& t) {
        t.Field("object", &Holder::object)
            .Field("point", &Holder::point)
            .Field("recorder", &Holder::recorder)
            .Field("list", &Holder::list)
            .Field("pair", &Holder::pair)
            .Field("aim", &Holder::aim);
    }
};
UNHOOKED_REGISTER(Holder);

// Gives the position of the first matching journal line, or -1 if there is none. Since -1 is below
// every real position, an order check alone does not show that the earlier line was written.
std::ptrdiff_t IndexOf(const std::string& line) {
    auto& j = Journal();
    auto it = std::find(j.begin(), j.end(), line);
    return it == j.end() ? -1 : it - j.begin();
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal is shared by all tests in the process, so lines left by an earlier test
        // would shift the positions and counts checked here.
        Journal().clear();
        engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    }
    std::unique_ptr<Engine> engine;
};

TEST_F(LifecycleTest, SceneLoadRunsCreationThenFirstFrameThenFrame) {
    engine->LoadSceneNow("GameScene");
    // All creation hooks of the load ran; no first-frame hook yet.
    EXPECT_EQ(IndexOf("a:first"), -1);
    // The priority type is created before everything else, whatever its place in the file.
    EXPECT_EQ(Journal().front(), "priority:created");
    // File order, depth first.
    EXPECT_LT(IndexOf("early-a:created"), IndexOf("a:created"));
    // A parent's creation hook runs before its child's, and the next check shows that on one
    // object creation comes before enabling.
    EXPECT_LT(IndexOf("a:created"), IndexOf("a/child:created"));
    EXPECT_LT(IndexOf("a:created"), IndexOf("a:enabled"));

    engine->RunFrame(0.02f);
    // Covers a plain object, a nested one and one woken during the load. For each, the first-frame
    // hook waits until the activator's creation hook has ended and still comes before the object's
    // own frame hook.
    for (const char* label : {"early-a", "a", "a/child", "sleeper"}) {
        std::string l(label);
        EXPECT_GT(IndexOf(l + ":first"), IndexOf("activator:created-end")) << l;
        EXPECT_LT(IndexOf(l + ":first"), IndexOf(l + ":frame")) << l;
    }
    // Every first-frame hook of the frame runs before any frame hook.
    EXPECT_LT(IndexOf("sleeper:first"), IndexOf("early-a:frame"));
}

TEST_F(LifecycleTest, ObjectActivatedInsideACreationHookIsCreatedInsideThatCall) {
    engine->LoadSceneNow("GameScene");
    // The activator writes one line on entering its creation hook and another on leaving it.
    // Sleeper's creation and enabling must fall between the two, which shows that activation runs
    // them at once inside the call and does not queue them.
    std::ptrdiff_t start = IndexOf("activator:created");
    std::ptrdiff_t created = IndexOf("sleeper:created");
    std::ptrdiff_t end = IndexOf("activator:created-end");
    ASSERT_NE(created, -1);
    EXPECT_LT(start, created);
    EXPECT_LT(created, end);
    EXPECT_LT(IndexOf("sleeper:enabled"), end);
    // Its creation hook ran once, not again when the load reached it.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "sleeper:created"), 1);
    engine->RunFrame(0.02f);
    EXPECT_NE(IndexOf("sleeper:first"), -1);
    EXPECT_LT(IndexOf("sleeper:first"), IndexOf("sleeper:frame"));
}

TEST_F(LifecycleTest, ComponentEnabledDuringAFrameStartsOnTheNextFrame) {
    SceneObject& o = engine->CreateObject("Late");
    auto& rec = o.AddComponent<testing_support::HookRecorder>();
    rec.label = "late";
    // Disabled before any frame has run, so the first-frame hook is held back and not used up.
    rec.SetEnabled(false);
    engine->RunFrame(0.02f);
    EXPECT_EQ(IndexOf("late:first"), -1);
    rec.SetEnabled(true);
    engine->RunFrame(0.02f);
    EXPECT_LT(IndexOf("late:first"), IndexOf("late:frame"));
    // Two frames ran, but the component was enabled only for the second, so exactly one frame line
    // is expected.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "late:frame"), 1);
}

TEST_F(LifecycleTest, InactiveObjectsAreNeverFound) {
    SceneObject& parent = engine->CreateObject("Parent");
    SceneObject& child = engine->CreateObject("Hidden", &parent.transform());
    child.SetTag("Found");
    child.AddComponent<testing_support::HookRecorder>();
    // These checks first show that every lookup works while the child is active, so a null result
    // later can only come from hiding it.
    ASSERT_EQ(engine->FindWithTag("Found"), &child);
    ASSERT_EQ(engine->Find("Hidden"), &child);
    ASSERT_EQ(engine->Find("Parent/Hidden"), &child);
    ASSERT_NE(engine->FindComponent<testing_support::HookRecorder>(), nullptr);

    // Each case hides the child in its own way and then undoes it, so the next case starts with
    // everything active again.
    struct Case {
        const char* what;
        std::function<void()> hide;
        std::function<void()> show;
    };
    std::vector<Case> cases{
        {"object itself", [&] { child.SetActive(false); }, [&] { child.SetActive(true); }},
        {"its parent", [&] { parent.SetActive(false); }, [&] { parent.SetActive(true); }},
    };
    // Hiding the parent must have the same effect as hiding the child, although the child's own
    // active flag is never touched in that case.
    for (auto& c : cases) {
        c.hide();
        EXPECT_EQ(engine->FindWithTag("Found"), nullptr) << c.what;
        EXPECT_TRUE(engine->FindAllWithTag("Found").empty()) << c.what;
        EXPECT_EQ(engine->Find("Hidden"), nullptr) << c.what;
        EXPECT_EQ(engine->Find("Parent/Hidden"), nullptr) << c.what;
        EXPECT_EQ(engine->FindComponent<testing_support::HookRecorder>(), nullptr) << c.what;
        // A path below a known object still finds it (references to panels).
        EXPECT_EQ(parent.transform().Find("Hidden"), &child.transform()) << c.what;
        c.show();
        EXPECT_EQ(engine->FindWithTag("Found"), &child) << c.what;
    }
}

TEST_F(LifecycleTest, SpawnedCopiesAreNamedCloneAndResolveTheirOwnReferences) {
    SceneObject& a = engine->Spawn("Crate", Vec3(1, 2, 3), Euler(0, 90, 0));
    SceneObject& b = engine->Spawn("Crate", Vec3(0), Identity());
    EXPECT_EQ(a.name(), "Crate(Clone)");
    EXPECT_EQ(b.name(), "Crate(Clone)");
    EXPECT_EQ(a.tag(), "Found");
    EXPECT_NEAR(a.transform().position().x, 1.0f, 1e-5f);
    auto* ra = a.GetComponent<testing_support::HookRecorder>();
    auto* rb = b.GetComponent<testing_support::HookRecorder>();
    ASSERT_TRUE(ra && rb);
    // The copy's reference must be filled in before it is followed below, so a null one ends the
    // test here.
    ASSERT_NE(ra->buddy, nullptr);
    // Each copy's reference points into its own copy.
    EXPECT_EQ(ra->buddy->transform().parent(), &a.transform());
    EXPECT_EQ(rb->buddy->transform().parent(), &b.transform());
    // The child's pose follows the spawn pose (rotated 90 degrees about y).
    EXPECT_NEAR(ra->buddy->transform().position().y, 2.5f, 1e-5f);
    EXPECT_NE(IndexOf("crate:created"), -1);
}

TEST_F(LifecycleTest, DestroyHappensAtTheEndOfTheFrameAndAfterADelay) {
    SceneObject& now = engine->CreateObject("Now");
    now.AddComponent<testing_support::HookRecorder>().label = "now";
    SceneObject& later = engine->CreateObject("Later");
    later.AddComponent<testing_support::HookRecorder>().label = "later";
    engine->Destroy(now);
    // The delay is counted in game seconds. After the first frame and 0.9 more, 0.92 seconds have
    // passed and the object is still found; another 0.2 makes 1.12, past the delay. Neither check
    // sits close to the limit, so the exact frame does not matter.
    engine->Destroy(later, 1.0f);
    EXPECT_EQ(engine->Find("Now"), nullptr); // asked for: no longer found
    engine->RunFrame(0.02f);
    // The disabled hook comes before the destroyed hook, and both have run by the time the frame
    // returns.
    EXPECT_LT(IndexOf("now:disabled"), IndexOf("now:destroyed"));
    EXPECT_EQ(IndexOf("later:destroyed"), -1);
    testing_support::RunSeconds(*engine, 0.9f);
    EXPECT_NE(engine->Find("Later"), nullptr);
    testing_support::RunSeconds(*engine, 0.2f);
    EXPECT_EQ(engine->Find("Later"), nullptr);
    EXPECT_NE(IndexOf("later:destroyed"), -1);
}

TEST_F(LifecycleTest, ReferencesToADestroyedObjectAreClearedNotLeftDangling) {
    SceneObject& keep = engine->CreateObject("Keep");
    SceneObject& doomed = engine->CreateObject("Doomed");
    SceneObject& child = engine->CreateObject("Child", &doomed.transform());
    auto& rec = child.AddComponent<testing_support::HookRecorder>();
    auto& h = engine->CreateObject("Holder").AddComponent<Holder>();
    // Only the parent will be destroyed by name. The child, its transform and its recorder must go
    // with it, so the references aim at different parts of that small tree.
    h.object = &child;
    h.point = &doomed.transform();
    h.recorder = &rec;
    h.list = {&keep, &child};
    h.pair = {&keep.transform(), &child.transform()};
    h.aim.at = &child.transform();
    engine->Destroy(doomed);
    engine->RunFrame(0.02f);
    EXPECT_EQ(h.object, nullptr);
    EXPECT_EQ(h.point, nullptr);
    EXPECT_EQ(h.recorder, nullptr);
    // The list keeps its length: a dead target turns its element null in place, so the other
    // indices stay valid.
    ASSERT_EQ(h.list.size(), 2u);
    EXPECT_EQ(h.list[0], &keep);
    EXPECT_EQ(h.list[1], nullptr);
    EXPECT_EQ(h.pair[0], &keep.transform());
    EXPECT_EQ(h.pair[1], nullptr);
    EXPECT_EQ(h.aim.at, nullptr);
    // A component destroyed on its own clears references to it only.
    auto& other = keep.AddComponent<testing_support::HookRecorder>();
    h.recorder = &other;
    h.object = &keep;
    // This time only the component goes. The reference to its object, set just above, has to
    // survive the same frame.
    engine->Destroy(other);
    engine->RunFrame(0.02f);
    EXPECT_EQ(h.recorder, nullptr);
    EXPECT_EQ(h.object, &keep);
}

TEST_F(LifecycleTest, SceneReloadKeepsOnlySurvivorsAndTheTimeScale) {
    engine->LoadSceneNow("GameScene");
    SceneObject& keeper = engine->CreateObject("Ads");
    keeper.KeepOnLoad();
    keeper.AddComponent<testing_support::HookRecorder>().label = "keeper";
    // A value other than the usual 1, so that a reset during the load would be noticed.
    engine->time().timeScale = 0.5f;
    int loaded = 0;
    // The listener runs after the switch, so the engine already reports the new scene's name
    // inside it. The counter checks that it is called exactly once.
    engine->AddSceneLoadedListener([&](Engine& e) {
        ++loaded;
        EXPECT_EQ(e.sceneName(), "Menu");
    });
    // Only asks for the scene at index 0, which is Menu; the switch itself happens at the end of
    // the next frame, and until then the old scene stays current.
    EXPECT_TRUE(engine->LoadScene(0));
    EXPECT_EQ(engine->sceneName(), "GameScene"); // not before the end of the frame
    engine->RunFrame(0.02f);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(engine->sceneName(), "Menu");
    EXPECT_EQ(engine->sceneIndex(), 0);
    EXPECT_EQ(engine->Find("First"), nullptr);
    // Compares addresses: the survivor is the same object carried over, not a new one with the
    // same name. Its destroyed hook must not have run, while that of the old scene's object has.
    EXPECT_EQ(engine->Find("Ads"), &keeper);
    EXPECT_NE(engine->Find("Camera"), nullptr);
    EXPECT_EQ(IndexOf("keeper:destroyed"), -1);
    EXPECT_NE(IndexOf("a:destroyed"), -1);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.5f);
    // An unknown scene name is answered with false and does not throw.
    EXPECT_FALSE(engine->LoadScene("NoSuchScene"));
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPose) {
    SceneObject& a = engine->CreateObject("A");
    a.transform().SetPosition(Vec3(10, 0, 0));
    a.transform().SetRotation(Euler(0, 90, 0));
    a.transform().SetLocalScale(Vec3(2));
    SceneObject& b = engine->CreateObject("B");
    b.transform().SetPosition(Vec3(11, 1, 0));
    // The parent is moved, turned and doubled in size, so keeping the world pose means that all of
    // the child's local values have to be worked out anew. To stay at a world scale of 1 under a
    // parent scaled by 2, its local scale becomes 0.5.
    b.transform().SetParent(&a.transform());
    EXPECT_NEAR(glm::distance(b.transform().position(), Vec3(11, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(b.transform().lossyScale().x, 1.0f, 1e-5f);
    // Now the child follows its parent: a move of -10 along x takes it from (11, 1, 0) to (1, 1,
    // 0).
    a.transform().SetPosition(Vec3(0));
    EXPECT_NEAR(glm::distance(b.transform().position(), Vec3(1, 1, 0)), 0.0f, 1e-5f);
    // Detaching keeps the world pose as well, so the position must not jump back to where the
    // child was before it had a parent.
    b.transform().SetParent(nullptr);
    EXPECT_NEAR(glm::distance(b.transform().position(), Vec3(1, 1, 0)), 0.0f, 1e-5f);
    EXPECT_EQ(engine->Find("B"), &b);
}

} // namespace
