// Checked references: a Ref to an object, its transform or a component
// resolves until the engine frees its target and never to whatever takes
// the freed slot; the engine's own lists and the scene's roots hold their
// order through destroys made in any order.

#include "tests/support/EngineFixture.h"
#include "tests/support/TestBehaviours.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

/// Counts its frames.
class Ticker : public Behaviour {
public:
    int frames = 0;
    void onFrame() override { ++frames; }
    static void Reflect(TypeBuilder<Ticker>&) {}
};
UNHOOKED_REGISTER(Ticker);

TEST(HandleTest, ARefResolvesUntilItsTargetIsFreedAndNeverToWhatTakesItsSlot) {
    auto engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    SceneObject& doomed = engine->CreateObject("Doomed");
    SceneObject& child = engine->CreateObject("Child", &doomed.transform());
    auto& recorder = child.AddComponent<testing_support::HookRecorder>();
    Ref<SceneObject> object(&doomed);
    Ref<Transform> point(&child.transform());
    Ref<testing_support::HookRecorder> component(&recorder);
    Ref<Component> base = component;

    engine->Destroy(doomed);
    EXPECT_EQ(object.get(), &doomed) << "asked for, not freed before the end of the frame";
    engine->RunFrame(0.02f);
    EXPECT_EQ(object.get(), nullptr);
    EXPECT_EQ(point.get(), nullptr);
    EXPECT_EQ(component.get(), nullptr);
    EXPECT_EQ(base.get(), nullptr);

    // New objects take the freed slots (and perhaps the freed memory).
    std::vector<Ref<SceneObject>> fresh;
    for (int i = 0; i < 4; ++i) {
        fresh.push_back(&engine->CreateObject("New"));
        fresh.back()->AddComponent<Ticker>();
    }
    bool reused = std::any_of(fresh.begin(), fresh.end(),
                              [&](const Ref<SceneObject>& f) { return f.id().index == object.id().index; });
    EXPECT_TRUE(reused) << "the test means to show a reused slot";
    EXPECT_FALSE(object);
    EXPECT_FALSE(point);
    EXPECT_FALSE(component);
    for (const Ref<SceneObject>& f : fresh) {
        EXPECT_TRUE(f);
        EXPECT_FALSE(f.Same(object));
    }

    // A component destroyed on its own: refs to it go, refs to its object stay.
    SceneObject& keep = engine->CreateObject("Keep");
    Ref<Ticker> ticker(&keep.AddComponent<Ticker>());
    Ref<SceneObject> keepRef(&keep);
    engine->Destroy(*ticker);
    engine->RunFrame(0.02f);
    EXPECT_FALSE(ticker);
    EXPECT_EQ(keepRef.get(), &keep);
    EXPECT_EQ(keep.GetComponent<Ticker>(), nullptr);
}

TEST(HandleTest, RootsAndComponentListsKeepTheirOrderThroughDestroys) {
    auto engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    std::vector<SceneObject*> roots;
    std::vector<Ticker*> tickers; // creation order: the order lookups find them in
    for (int i = 0; i < 60; ++i) {
        SceneObject& o = engine->CreateObject("R" + std::to_string(i));
        tickers.push_back(&o.AddComponent<Ticker>());
        tickers.push_back(&o.AddComponent<Ticker>());
        roots.push_back(&o);
    }
    engine->RunFrame(0.02f);
    std::vector<SceneObject*> expectRoots = roots;
    auto forget = [&tickers](SceneObject& o) {
        for (Ticker* t : o.GetComponentsInChildren<Ticker>(true)) {
            std::erase(tickers, t);
        }
    };
    // Destroys over several frames, so that the lists are compacted after
    // some of them and still hold gone entries during others.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = round; i < 60; i += 4) {
            if (std::find(expectRoots.begin(), expectRoots.end(), roots[i]) != expectRoots.end()) {
                forget(*roots[i]);
                engine->Destroy(*roots[i]);
                std::erase(expectRoots, roots[i]);
            }
        }
        // One root's second ticker goes on its own; one root moves under another.
        Ticker* single = expectRoots[static_cast<std::size_t>(round) * 3]->GetComponents<Ticker>()[1];
        std::erase(tickers, single);
        engine->Destroy(*single);
        SceneObject* moved = expectRoots[1];
        moved->transform().SetParent(&expectRoots[0]->transform());
        std::erase(expectRoots, moved);
        engine->RunFrame(0.02f);

        EXPECT_EQ(engine->roots(), expectRoots);
        EXPECT_EQ(engine->FindComponents<Ticker>(), tickers);
        std::vector<int> before;
        for (Ticker* t : tickers) {
            before.push_back(t->frames);
        }
        engine->RunFrame(0.02f);
        for (std::size_t i = 0; i < tickers.size(); ++i) {
            EXPECT_EQ(tickers[i]->frames, before[i] + 1) << "each live ticker runs once a frame";
        }
        EXPECT_EQ(engine->liveHandles(), engine->AllObjects().size() + tickers.size())
            << "no slot is left taken";
    }
}

} // namespace
