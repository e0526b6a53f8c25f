// Interface rectangles: anchors, pivot and size inside the parent, the
// canvas's scaling to the screen, and moving an element to a screen point.

#include "tests/support/EngineFixture.h"

#include "platform/graphics/Screen.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class RectLayout : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject& c = engine->CreateObject("Canvas");
        canvas = &c.AddComponent<Canvas>();
        canvas->referenceResolution = Vec2(1280, 720);
        canvasObject = &c;
    }
    RectTransform& Element(const char* name, Transform* parent) {
        return engine->CreateObject(name, parent).AddComponent<RectTransform>();
    }
    void ExpectRect(const ScreenRect& r, Vec2 min, Vec2 max) {
        EXPECT_NEAR(r.min.x, min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, max.y, 1e-3f);
    }
    std::unique_ptr<Engine> engine = testing_support::MakeEngine(testing_support::CoreFixtures());
    Canvas* canvas = nullptr;
    SceneObject* canvasObject = nullptr;
};

TEST_F(RectLayout, AnchorsPivotAndSizeThroughParents) {
    // A panel stretched over the right half, 20 units in from each edge.
    RectTransform& panel = Element("Panel", &canvasObject->transform());
    panel.anchorMin = Vec2(0.5f, 0.0f);
    panel.anchorMax = Vec2(1.0f, 1.0f);
    panel.pivot = Vec2(0.5f, 0.5f);
    panel.sizeDelta = Vec2(-40, -40);
    ExpectRect(panel.screenRect(), Vec2(660, 20), Vec2(1260, 700));

    // A 100 x 50 button tied to the panel's top-left corner, pivot at its
    // own top-left, 10 right and 10 down.
    RectTransform& button = Element("Button", &panel.object().transform());
    button.anchorMin = button.anchorMax = Vec2(0, 1);
    button.pivot = Vec2(0, 1);
    button.anchoredPosition = Vec2(10, -10);
    button.sizeDelta = Vec2(100, 50);
    ExpectRect(button.screenRect(), Vec2(670, 640), Vec2(770, 690));
    EXPECT_TRUE(button.ContainsScreenPoint(Vec2(700, 660)));
    EXPECT_FALSE(button.ContainsScreenPoint(Vec2(700, 630)));
    EXPECT_EQ(button.size(), Vec2(100, 50));
    EXPECT_EQ(button.canvas(), canvas);
    EXPECT_EQ(button.parentRect(), &panel);
}

TEST_F(RectLayout, CanvasScalesUnitsToTheScreen) {
    RectTransform& centre = Element("Centre", &canvasObject->transform());
    centre.sizeDelta = Vec2(200, 100);

    struct Case {
        int w, h;
        float match;
        float scale;
    } cases[] = {
        {1280, 720, 0.5f, 1.0f},        // the reference resolution
        {2560, 1440, 0.5f, 2.0f},       // twice as big both ways
        {2560, 720, 0.0f, 2.0f},        // follows the width
        {2560, 720, 1.0f, 1.0f},        // follows the height
        {2560, 720, 0.5f, 1.41421356f}, // between, in log space
    };
    for (const Case& c : cases) {
        engine->Require<Screen>().SetSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(centre.scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h;
        ScreenRect r = centre.screenRect();
        EXPECT_NEAR(r.max.x - r.min.x, 200 * c.scale, 1e-2f);
        EXPECT_NEAR((r.min.x + r.max.x) / 2, c.w / 2.0f, 1e-2f); // still centred
    }
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas->scaleFactor = 1.5f;
    EXPECT_NEAR(centre.scaleFactor(), 1.5f, 1e-6f);
}

TEST_F(RectLayout, SetScreenPositionPutsThePivotUnderTheFinger) {
    engine->Require<Screen>().SetSize(2560, 1440); // scale 2
    RectTransform& area = Element("TouchArea", &canvasObject->transform());
    area.anchorMin = Vec2(0, 0);
    area.anchorMax = Vec2(0.5f, 1);
    area.sizeDelta = Vec2(0);
    RectTransform& base = Element("Background", &area.object().transform());
    base.sizeDelta = Vec2(200, 200);
    base.SetScreenPosition(Vec2(300, 500));
    EXPECT_NEAR(base.screenPosition().x, 300, 1e-3f);
    EXPECT_NEAR(base.screenPosition().y, 500, 1e-3f);
    ExpectRect(base.screenRect(), Vec2(100, 300), Vec2(500, 700));
    // The knob placed by its offset from the base's centre.
    RectTransform& knob = Element("Handle", &base.object().transform());
    knob.sizeDelta = Vec2(50, 50);
    knob.anchoredPosition = Vec2(25, 0);
    EXPECT_NEAR(knob.screenPosition().x, 350, 1e-3f);
}

TEST_F(RectLayout, WithoutACanvasTheScreenIsTheParent) {
    RectTransform& loose = engine->CreateObject("Loose").AddComponent<RectTransform>();
    loose.anchorMin = loose.anchorMax = Vec2(1, 1);
    loose.pivot = Vec2(1, 1);
    loose.sizeDelta = Vec2(10, 10);
    ExpectRect(loose.screenRect(), Vec2(1270, 710), Vec2(1280, 720));
    EXPECT_EQ(loose.canvas(), nullptr);
}

} // namespace
