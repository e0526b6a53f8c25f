// The interface's event system through the engine: buttons calling their
// bound operations, presses routed to the element under each finger with
// live positions, the top-first hit test, sliders, number labels.

#include "tests/support/EngineFixture.h"

#include "platform/input/Input.h"
#include "platform/reflect/Reflect.h"
#include "platform/system/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InterfaceSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace {

/// The game side of a binding: counts its calls and keeps the argument.
class UiProbe : public Component {
public:
    int hits = 0;
    int routineSteps = 0;
    OperationArg lastArg;
    void Hit() { ++hits; }
    void HitWith(int n) {
        ++hits;
        lastArg = n;
    }
    void Level(float v) { lastArg = v; }
    Routine Delayed() {
        ++routineSteps;
        co_await WaitSeconds(0.1f);
        ++routineSteps;
    }
    static void Reflect(TypeBuilder<UiProbe>& t) {
        t.Operation("Hit", &UiProbe::Hit);
        t.Operation("HitWith", &UiProbe::HitWith);
        t.Operation("Level", &UiProbe::Level);
        t.Operation("Delayed", &UiProbe::Delayed);
    }
};
UNHOOKED_REGISTER(UiProbe);

/// A touch area that records what reaches it, like the joystick does.
class UiDragRecorder : public Component,
                       public PointerDownHandler,
                       public DragHandler,
                       public PointerUpHandler {
public:
    struct Seen {
        char kind;
        int id;
        Vec2 position;
        Vec2 live;
    };
    std::vector<Seen> seen;
    PointerRef pointer;
    void onPointerDown(const PointerEventData& e) override {
        pointer = e.pointer;
        seen.push_back({'d', e.pointerId, e.position, e.pointer.position()});
    }
    void onDrag(const PointerEventData& e) override {
        seen.push_back({'m', e.pointerId, e.position, pointer.position()});
    }
    void onPointerUp(const PointerEventData& e) override {
        seen.push_back({'u', e.pointerId, e.position, pointer.position()});
    }
    static void Reflect(TypeBuilder<UiDragRecorder>&) {}
};
UNHOOKED_REGISTER(UiDragRecorder);

class InterfaceEvents : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        std::filesystem::path p = dir.path() / "ui.json";
        std::ofstream(p) << text;
        return p.string();
    }
    /// An element with an image covering [min, max] of the 1280 x 720 canvas.
    SceneObject& Element(const char* name, Vec2 min, Vec2 max, Transform* parent = nullptr) {
        SceneObject& o = engine->CreateObject(name, parent ? parent : &canvas->transform());
        RectTransform& r = o.AddComponent<RectTransform>();
        r.anchorMin = r.anchorMax = Vec2(0);
        r.pivot = Vec2(0);
        Vec2 parentMin(0);
        if (parent) {
            parentMin = parent->object().GetComponent<RectTransform>()->canvasRect().min;
        }
        r.anchoredPosition = min - parentMin;
        r.sizeDelta = max - min;
        o.AddComponent<Image>();
        return o;
    }
    void Frame() { engine->RunFrame(0.02f); }
    Input& input() { return engine->input(); }

    testing_support::TempDir dir;
    std::unique_ptr<Engine> engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    SceneObject* canvas = nullptr;

    void SetUp() override {
        canvas = &engine->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
};

TEST_F(InterfaceEvents, ButtonPressCallsItsBoundOperation) {
    engine->LoadSceneNow(Write(R"({"objects": [
      {"name": "GameManager", "components": [{"type": "UiProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Pause", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
           "anchoredPosition": [100, 100], "sizeDelta": [200, 80]},
          {"type": "Image", "color": [0.2, 0.2, 0.2, 1]},
          {"type": "Button", "onClick": [
            {"object": "GameManager", "behaviour": "UiProbe", "operation": "Hit"},
            {"object": "GameManager", "behaviour": "UiProbe", "operation": "HitWith", "argument": 7},
            {"object": "GameManager", "behaviour": "UiProbe", "operation": "Delayed"}]}],
         "children": [{"name": "Label", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Text", "text": "Pause", "raycastTarget": true}]}]}]}]})"));
    auto* probe = engine->FindComponent<UiProbe>();
    auto* button = engine->FindComponent<Button>();
    ASSERT_TRUE(probe && button);
    int codeClicks = 0;
    button->clicked.Add([&] { ++codeClicks; });

    // Pressed on the label (a child of the button): the click reaches the button.
    input().PointerDown(1, Vec2(150, 130));
    Frame();
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(probe->hits, 0); // a click needs the lift
    input().PointerUp(1, Vec2(160, 135));
    Frame();
    EXPECT_EQ(probe->hits, 2);
    EXPECT_EQ(std::get<int>(probe->lastArg), 7);
    EXPECT_EQ(probe->routineSteps, 1); // the returned routine was started
    EXPECT_EQ(codeClicks, 1);
    EXPECT_FALSE(button->pressed());
    testing_support::RunSeconds(*engine, 0.2f);
    EXPECT_EQ(probe->routineSteps, 2);

    // Lifted elsewhere: no click. Not interactable: no click.
    input().PointerDown(1, Vec2(150, 130));
    Frame();
    input().PointerUp(1, Vec2(600, 600));
    Frame();
    button->interactable = false;
    input().PointerDown(1, Vec2(150, 130));
    input().PointerUp(1, Vec2(150, 130));
    Frame();
    EXPECT_EQ(probe->hits, 2);
    EXPECT_EQ(codeClicks, 1);
}

TEST_F(InterfaceEvents, BindingsAreCheckedWhenTheSceneLoads) {
    const char* bad[][2] = {
        {R"({"object": "GameManager", "behaviour": "UiProbe", "operation": "Missing"})", "Missing"},
        {R"({"object": "Nowhere", "behaviour": "UiProbe", "operation": "Hit"})", "Nowhere"},
        {R"({"object": "GameManager", "behaviour": "NoSuchType", "operation": "Hit"})", "NoSuchType"},
        {R"({"object": "Canvas", "behaviour": "UiProbe", "operation": "Hit"})", "UiProbe"},
        {R"({"object": "GameManager", "behaviour": "UiProbe", "operation": "Hit", "argument": 1})",
         "argument"},
        {R"({"object": "GameManager", "operation": "Hit"})", "behaviour"},
    };
    for (auto& b : bad) {
        std::string scene = std::string(R"({"objects": [
          {"name": "GameManager", "components": [{"type": "UiProbe"}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "Button", "onClick": [)") +
                            b[0] + "]}]}]}";
        try {
            engine->LoadSceneNow(Write(scene));
            ADD_FAILURE() << "no error for " << b[0];
        } catch (const ContentError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("onClick"), std::string::npos) << what;
            EXPECT_NE(what.find(b[1]), std::string::npos) << what;
        }
    }
}

TEST_F(InterfaceEvents, DragFollowsTheFirstFingerAndASecondFingerStaysApart) {
    SceneObject& left = Element("MoveArea", Vec2(0, 0), Vec2(640, 720));
    SceneObject& right = Element("LookArea", Vec2(640, 0), Vec2(1280, 720));
    auto& move = left.AddComponent<UiDragRecorder>();
    auto& look = right.AddComponent<UiDragRecorder>();

    input().PointerDown(1, Vec2(100, 100));
    Frame();
    input().PointerMove(1, Vec2(120, 110));
    input().PointerDown(2, Vec2(900, 300)); // a second finger on the other area
    Frame();
    // The first finger leaves its area: its drags still go to the move area.
    input().PointerMove(1, Vec2(800, 140));
    input().PointerMove(2, Vec2(910, 320));
    Frame();
    EXPECT_EQ(move.pointer.position(), Vec2(800, 140)); // live between events
    input().PointerUp(1, Vec2(810, 150));
    Frame();
    EXPECT_FALSE(move.pointer.down());
    input().PointerUp(2, Vec2(915, 325));
    Frame();

    ASSERT_EQ(move.seen.size(), 4u);
    const char kinds[] = {'d', 'm', 'm', 'u'};
    const Vec2 at[] = {{100, 100}, {120, 110}, {800, 140}, {810, 150}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(move.seen[i].kind, kinds[i]) << i;
        EXPECT_EQ(move.seen[i].id, 1) << i;
        EXPECT_EQ(move.seen[i].position, at[i]) << i;
        EXPECT_EQ(move.seen[i].live, at[i]) << i;
    }
    ASSERT_EQ(look.seen.size(), 3u);
    for (const auto& s : look.seen) {
        EXPECT_EQ(s.id, 2);
    }
    EXPECT_EQ(look.seen[1].position, Vec2(910, 320));
    EXPECT_EQ(look.seen[2].kind, 'u');
}

TEST_F(InterfaceEvents, TopElementWinsAndDisabledOrInactiveOnesGetNothing) {
    SceneObject& back = Element("Back", Vec2(0, 0), Vec2(400, 400));
    SceneObject& front = Element("Front", Vec2(100, 100), Vec2(300, 300)); // later sibling: above
    SceneObject& child = Element("Child", Vec2(150, 150), Vec2(200, 200), &back.transform()); // under Front
    auto& backRec = back.AddComponent<UiDragRecorder>();
    auto& frontRec = front.AddComponent<UiDragRecorder>();
    auto& childRec = child.AddComponent<UiDragRecorder>();
    auto& system = engine->Require<InterfaceSystem>();

    EXPECT_EQ(&system.HitTest(Vec2(160, 160))->object(), &front);
    EXPECT_EQ(&system.HitTest(Vec2(50, 50))->object(), &back);
    EXPECT_EQ(system.HitTest(Vec2(500, 500)), nullptr);
    // The draw list runs back to front.
    std::vector<Graphic*> drawn = system.DrawList();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(&drawn[0]->object(), &back);
    EXPECT_EQ(&drawn[1]->object(), &child);
    EXPECT_EQ(&drawn[2]->object(), &front);

    // The front image stops catching fingers: the child below is hit.
    front.GetComponent<Image>()->raycastTarget = false;
    input().PointerDown(1, Vec2(160, 160));
    input().PointerUp(1, Vec2(160, 160));
    Frame();
    EXPECT_EQ(childRec.seen.size(), 2u);
    EXPECT_TRUE(frontRec.seen.empty());

    // A disabled handler gets nothing, and the event does not fall through
    // to the handler below it.
    childRec.SetEnabled(false);
    input().PointerDown(1, Vec2(160, 160));
    Frame();
    EXPECT_EQ(childRec.seen.size(), 2u);
    EXPECT_EQ(backRec.seen.size(), 1u); // the child's parent is the nearest enabled handler
    // Deactivated while pressed: the lift is not delivered.
    back.SetActive(false);
    input().PointerUp(1, Vec2(160, 160));
    Frame();
    EXPECT_EQ(backRec.seen.size(), 1u);
}

TEST_F(InterfaceEvents, WhatAPressHeldIsGoneAndThePressCallsNothing) {
    SceneObject& manager = engine->CreateObject("GameManager");
    auto& probe = manager.AddComponent<UiProbe>();
    auto button = [&](const char* name) -> Button& {
        auto& b = Element(name, Vec2(100, 100), Vec2(300, 200)).AddComponent<Button>();
        b.onClick.push_back(OperationBinding::To(manager, "UiProbe", "Hit"));
        return b;
    };
    // The pressed button is destroyed and a new one takes its place (and
    // perhaps its memory) before the lift: the lift clicks neither.
    SceneObject& first = button("First").object();
    input().PointerDown(1, Vec2(150, 150));
    Frame();
    engine->Destroy(first);
    Frame();
    Button& second = button("Second");
    input().PointerUp(1, Vec2(150, 150));
    Frame();
    EXPECT_EQ(probe.hits, 0);
    // A click on the new button calls the operation.
    input().PointerDown(1, Vec2(150, 150));
    input().PointerUp(1, Vec2(150, 150));
    Frame();
    EXPECT_EQ(probe.hits, 1);
    // The binding's object is destroyed: the click says so and calls nothing.
    LogCapture log;
    engine->Destroy(manager);
    Frame();
    input().PointerDown(1, Vec2(150, 150));
    input().PointerUp(1, Vec2(150, 150));
    Frame();
    EXPECT_TRUE(log.Contains("binding UiProbe.Hit on \"GameManager\": the object is gone"));
    EXPECT_TRUE(second.isActiveAndEnabled());
}

TEST_F(InterfaceEvents, EventTriggerCallsPointerDownAndUpBindings) {
    SceneObject& gm = engine->CreateObject("GameManager");
    auto& probe = gm.AddComponent<UiProbe>();
    SceneObject& action = Element("ActionButton", Vec2(1000, 100), Vec2(1200, 300));
    auto& trigger = action.AddComponent<EventTrigger>();
    trigger.onPointerDownBindings.push_back(OperationBinding::To(gm, "UiProbe", "Hit"));
    trigger.onPointerUpBindings.push_back(OperationBinding::To(gm, "UiProbe", "HitWith", 5));
    std::vector<Vec2> drags;
    trigger.drag.Add([&](const PointerEventData& e) { drags.push_back(e.position); });

    input().PointerDown(3, Vec2(1100, 200));
    Frame();
    EXPECT_EQ(probe.hits, 1);
    input().PointerMove(3, Vec2(1110, 210));
    Frame();
    EXPECT_EQ(drags, (std::vector<Vec2>{Vec2(1110, 210)}));
    // Released off the button: pointer-up still goes to the pressed element.
    input().PointerUp(3, Vec2(10, 10));
    Frame();
    EXPECT_EQ(probe.hits, 2);
    EXPECT_EQ(std::get<int>(probe.lastArg), 5);

    // A finger that vanishes without a lift (focus lost) ends its press.
    input().PointerDown(3, Vec2(1100, 200));
    Frame();
    input().ReleaseAll();
    Frame();
    EXPECT_EQ(probe.hits, 4);
}

TEST_F(InterfaceEvents, AButtonAndAnEventTriggerOnOneObjectBothHearTheFinger) {
    // The phone's action button: the trigger starts the hold on the press,
    // the button's click comes when the finger lifts over it.
    SceneObject& gm = engine->CreateObject("GameManager");
    auto& probe = gm.AddComponent<UiProbe>();
    SceneObject& action = Element("ActionButton", Vec2(1000, 100), Vec2(1200, 300));
    auto& button = action.AddComponent<Button>();
    auto& trigger = action.AddComponent<EventTrigger>();
    trigger.onPointerDownBindings.push_back(OperationBinding::To(gm, "UiProbe", "HitWith", 7));
    int clicks = 0;
    button.clicked.Add([&] { ++clicks; });
    input().PointerDown(1, Vec2(1100, 200));
    Frame();
    EXPECT_EQ(probe.hits, 1);
    EXPECT_EQ(std::get<int>(probe.lastArg), 7);
    EXPECT_EQ(clicks, 0);
    input().PointerUp(1, Vec2(1110, 210));
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(probe.hits, 1);
}

TEST_F(InterfaceEvents, SliderRangeValueAndDragging) {
    SceneObject& gm = engine->CreateObject("GameManager");
    auto& probe = gm.AddComponent<UiProbe>();
    SceneObject& o = Element("SensSlider", Vec2(100, 100), Vec2(500, 140));
    auto& slider = o.AddComponent<Slider>();
    SceneObject& fill = engine->CreateObject("Fill", &o.transform());
    slider.fillRect = &fill.AddComponent<RectTransform>();
    std::vector<float> changes;
    slider.valueChanged.Add([&](float v) { changes.push_back(v); });
    slider.onValueChangedBindings.push_back(OperationBinding::To(gm, "UiProbe", "Level"));

    slider.SetRange(10, 200);
    EXPECT_EQ(slider.value(), 10.0f); // pulled into the range
    struct Case {
        float set, expected;
    } cases[] = {{50, 50}, {-5, 10}, {250, 200}, {123.4f, 123.4f}};
    for (const Case& c : cases) {
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expected);
    }
    slider.SetWholeNumbers(true);
    EXPECT_EQ(slider.value(), 123.0f);
    slider.SetValue(150.6f);
    EXPECT_EQ(slider.value(), 151.0f);
    EXPECT_FLOAT_EQ(std::get<float>(probe.lastArg), 151.0f); // the binding got the new value
    std::size_t before = changes.size();
    slider.SetValue(151.2f); // rounds to the same value: no change reported
    EXPECT_EQ(changes.size(), before);
    slider.SetWholeNumbers(false);

    // Dragging along the bar sets the value from the finger's place.
    slider.SetRange(0, 100);
    input().PointerDown(1, Vec2(200, 120)); // a quarter of the way along
    Frame();
    EXPECT_NEAR(slider.value(), 25.0f, 1e-4f);
    EXPECT_NEAR(slider.fillRect->anchorMax.x, 0.25f, 1e-6f);
    input().PointerMove(1, Vec2(900, 500)); // beyond the end, off the bar
    Frame();
    EXPECT_EQ(slider.value(), 100.0f);
    input().PointerUp(1, Vec2(900, 500));
    Frame();
    slider.interactable = false;
    input().PointerDown(1, Vec2(200, 120));
    Frame();
    EXPECT_EQ(slider.value(), 100.0f);
}

TEST_F(InterfaceEvents, SliderFromSceneDataIsClampedWhateverTheFieldOrder) {
    engine->LoadSceneNow(Write(R"({"objects": [{"name": "S", "components": [
        {"type": "Slider", "value": 500, "minValue": 1, "maxValue": 300, "wholeNumbers": true}]}]})"));
    auto* s = engine->FindComponent<Slider>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value(), 300.0f);
    EXPECT_EQ(s->minValue(), 1.0f);
    EXPECT_TRUE(s->wholeNumbers());
}

TEST(NumberText, ShortestPlainForm) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {{0.5f, "0.5"},     {12.0f, "12"},         {-3.25f, "-3.25"}, {0.1f, "0.1"},
                 {0.013f, "0.013"}, {100000.0f, "100000"}, {1e20f, "1E+20"},  {1e-7f, "1E-07"},
                 {0.0f, "0"},       {2.5e-5f, "0.000025"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumber(c.v), c.text) << c.v;
    }
    EXPECT_EQ(FormatNumber(42), "42");
    Text label;
    label.SetNumber(0.65f);
    EXPECT_EQ(label.text, "0.65");
}

} // namespace
