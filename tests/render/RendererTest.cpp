// The renderer on hand-made frames, drawn by Mesa's software renderer under
// Xvfb and read back: where things land, how lights, fog, the overlay and
// see-through materials change the pixels, how a lamp's shadows fall, and
// that labels are drawn with the system font and with the built-in fallback,
// and that a view drawn at a lower render scale still fills the window under
// an interface drawn at the window's own size.

#include "platform/render/Renderer.h"
#include "platform/graphics/Mesh.h"
#include "platform/render/SceneView.h"
#include "platform/window/Window.h"
#include "tests/render/WindowedTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace platform;

constexpr int kW = 320;
constexpr int kH = 240;

struct Rgb {
    int r, g, b;
    int sum() const { return r + g + b; }
};

class RendererTest : public render_tests::WindowedTest<kW, kH> {
protected:
    // A camera at the origin looking along +z at a red unit box 3 units away.
    static FrameView BoxScene(Color colour = {0.9f, 0.1f, 0.1f, 1.0f}) {
        FrameView f;
        f.hasCamera = true;
        f.camera.background = {0.0f, 0.0f, 0.0f, 1.0f};
        f.look.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        f.meshes.push_back({&Box(), Compose({0, 0, 3}, Identity(), Vec3(1.0f)), colour, {}});
        return f;
    }
    static const Mesh& Box() {
        static Mesh box = meshes::Box();
        return box;
    }
    void Draw(const FrameView& f) {
        target_->Bind();
        renderer_->Render(f, kW, kH);
        pixels_ = Renderer::ReadPixels(kW, kH);
    }
    // x from the left, y from the bottom.
    Rgb At(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    Rgb Centre() const { return At(kW / 2, kH / 2); }
    int CountNear(ScreenRect r, Rgb c, int tolerance) const {
        int n = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
                Rgb p = At(x, y);
                n += std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) <= tolerance ? 1 : 0;
            }
        }
        return n;
    }

    std::vector<std::uint8_t> pixels_;
};

TEST_F(RendererTest, ObjectAppearsWhereTheCameraLooksAndNowhereElse) {
    Draw(BoxScene());
    Rgb c = Centre();
    EXPECT_GT(c.r, 100);
    EXPECT_LT(c.g, c.r / 3);
    EXPECT_EQ(At(2, 2).sum(), 0) << "the corner shows the background";

    // Turned to look the other way, the box is out of sight.
    FrameView away = BoxScene();
    away.camera.rotation = Euler(0, 180, 0);
    Draw(away);
    EXPECT_EQ(Centre().sum(), 0);

    // Turned right by 20 degrees, the box moves to the left half.
    FrameView right = BoxScene();
    right.camera.rotation = Euler(0, 20, 0);
    Draw(right);
    EXPECT_LT(Centre().r, 20);
    EXPECT_GT(At(kW / 4, kH / 2).r, 100);
}

TEST_F(RendererTest, MeshesOutsideTheViewAreSkippedAndOnesReachingIntoItAreDrawn) {
    FrameView f = BoxScene();
    // Behind the camera, far off to the left, and beyond the far clip: culled.
    f.meshes.push_back({&Box(), Compose({0, 0, -3}, Identity(), Vec3(1.0f)), {0, 1, 0, 1}, {}});
    f.meshes.push_back({&Box(), Compose({-40, 0, 3}, Identity(), Vec3(1.0f)), {0, 1, 0, 1}, {}});
    f.meshes.push_back({&Box(), Compose({0, 0, 900}, Identity(), Vec3(1.0f)), {0, 1, 0, 1}, {}});
    // A long wall whose centre is out of view but whose end reaches into it.
    f.meshes.push_back({&Box(), Compose({-12, -1.2f, 6}, Identity(), Vec3(24.0f, 0.5f, 0.5f)), {0, 0, 1, 1}, {}});
    Draw(f);
    EXPECT_EQ(renderer_->lastDrawCount(), 2);
    EXPECT_GT(Centre().r, 100) << "the box ahead is drawn";
    int wall = 0;
    for (int x = 0; x < kW / 2; ++x) {
        wall += At(x, kH / 2 - 40).b > 40 ? 1 : 0;
    }
    EXPECT_GT(wall, 20) << "the wall reaching in from the left shows";
}

TEST_F(RendererTest, LightsBrightenOnlyWhatTheyReach) {
    struct Case {
        const char* name;
        LightDraw::Kind kind;
        Vec3 position;
        Vec3 direction;
        float range;
        bool brighter;
    };
    const Case cases[] = {
        {"point in range", LightDraw::Kind::Point, {0, 0, 1}, {0, 0, 1}, 5.0f, true},
        {"point out of range", LightDraw::Kind::Point, {0, 0, -5}, {0, 0, 1}, 3.0f, false},
        {"spot aimed at the box", LightDraw::Kind::Spot, {0, 0, 0.5f}, {0, 0, 1}, 6.0f, true},
        {"spot aimed away", LightDraw::Kind::Spot, {0, 0, 0.5f}, {0, 0, -1}, 6.0f, false},
        {"directional", LightDraw::Kind::Directional, {0, 0, 0}, {0, 0, 1}, 1.0f, true},
    };
    FrameView dark = BoxScene({0.6f, 0.6f, 0.6f, 1.0f});
    dark.look.ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    Draw(dark);
    int unlit = Centre().sum();
    for (const Case& c : cases) {
        FrameView f = dark;
        LightDraw l;
        l.kind = c.kind;
        l.position = c.position;
        l.direction = c.direction;
        l.range = c.range;
        l.intensity = 2.0f;
        f.lights.push_back(l);
        Draw(f);
        if (c.brighter) {
            EXPECT_GT(Centre().sum(), unlit + 60) << c.name;
        } else {
            EXPECT_NEAR(Centre().sum(), unlit, 3) << c.name;
        }
    }
    // Intensity set each frame (lightning): more is brighter, 0 is unlit.
    int previous = -1;
    for (float intensity : {0.0f, 1.0f, 4.0f}) {
        FrameView f = dark;
        LightDraw l;
        l.position = {0, 0, 1};
        l.range = 5.0f;
        l.intensity = intensity;
        f.lights.push_back(l);
        Draw(f);
        EXPECT_GT(Centre().sum(), previous) << "intensity " << intensity;
        previous = Centre().sum();
    }
}

// A lamp 3 units above a floor, a box hanging 1 unit over the floor under
// it, seen from the side and above. Brightness (r + g + b, averaged over a
// few pixels) where world points land on the screen.
class ShadowTest : public RendererTest {
protected:
    static FrameView LampOverBox(Vec3 box, bool boxCasts = true) {
        FrameView f;
        f.hasCamera = true;
        f.camera.position = {0.0f, 3.0f, -3.2f};
        f.camera.rotation = LookRotation(Vec3(0.0f, 0.0f, 0.2f) - f.camera.position);
        f.camera.background = {0.0f, 0.0f, 0.0f, 1.0f};
        f.look.ambient = {0.05f, 0.05f, 0.05f, 1.0f};
        f.look.shadows = true;
        Color grey{0.7f, 0.7f, 0.7f, 1.0f};
        f.meshes.push_back({&Box(), Compose({0, -0.1f, 0}, Identity(), Vec3(8.0f, 0.2f, 8.0f)), grey, {}});
        MeshDraw hung{&Box(), Compose(box, Identity(), Vec3(0.6f)), grey, {}};
        hung.castShadows = boxCasts;
        f.meshes.push_back(hung);
        LightDraw lamp;
        lamp.position = {0.0f, 3.0f, 0.0f};
        lamp.range = 9.0f;
        lamp.intensity = 3.0f;
        lamp.shadows = true;
        f.lights.push_back(lamp);
        return f;
    }
    int BrightnessAt(const FrameView& f, Vec3 world) const {
        Vec3 s = ProjectToScreen(f.camera, world, kW, kH);
        int sum = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                sum += At(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy).sum();
            }
        }
        return sum / 25;
    }
};

TEST_F(ShadowTest, ABoxUnderALampShadowsTheFloorBelowItAndFollowsTheBox) {
    // Where the box's shadow falls from under the lamp, and from 1.6 aside
    // (the lamp is 3 above the floor, the box 1: its shadow lands 1.5 times
    // as far out).
    const Vec3 underLamp{0.0f, 0.0f, 0.0f};
    const Vec3 aside{2.4f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        Vec3 box;
        bool boxCasts;
        bool lampCasts;
        bool underLampDark;
        bool asideDark;
    };
    // One renderer for all rows, in this order: a box that moves or stops
    // casting must not leave its old shadow in the lamp's cached maps.
    const Case cases[] = {
        {"box under the lamp", {0, 1, 0}, true, true, true, false},
        {"the box moved aside", {1.6f, 1, 0}, true, true, false, true},
        {"back under the lamp", {0, 1, 0}, true, true, true, false},
        {"a box that casts no shadow", {0, 1, 0}, false, true, false, false},
        {"a lamp that casts no shadow", {0, 1, 0}, true, false, false, false},
    };
    FrameView unshadowed = LampOverBox({0, 1, 0});
    unshadowed.look.shadows = false;
    Draw(unshadowed);
    const int litUnder = BrightnessAt(unshadowed, underLamp);
    const int litAside = BrightnessAt(unshadowed, aside);
    ASSERT_GT(litUnder, 150) << "the lamp lights the floor";
    for (const Case& c : cases) {
        FrameView f = LampOverBox(c.box, c.boxCasts);
        f.lights[0].shadows = c.lampCasts;
        Draw(f);
        int under = BrightnessAt(f, underLamp);
        int side = BrightnessAt(f, aside);
        if (c.underLampDark) {
            EXPECT_LT(under, litUnder / 3) << c.name << ": the floor under the box is in its shadow";
        } else {
            EXPECT_GT(under, litUnder * 9 / 10) << c.name << ": the floor under the lamp is lit";
        }
        if (c.asideDark) {
            EXPECT_LT(side, litAside / 3) << c.name << ": the floor beyond the box is in its shadow";
        } else {
            EXPECT_GT(side, litAside * 9 / 10) << c.name << ": the floor aside is lit (no acne, no stale shadow)";
        }
        EXPECT_EQ(renderer_->lastShadowLights(), c.lampCasts ? 1 : 0) << c.name;
    }
}

TEST_F(ShadowTest, AMovingCasterIsDrawnOverTheStillRoomWithoutLeavingItsOldShadow) {
    // A still box under the lamp and a second one that walks from one side
    // to the other, each followed by its source from frame to frame.
    const int stillBox = 0;
    const int walker = 0;
    const Vec3 underLamp{0.0f, 0.0f, 0.0f};
    const Vec3 right{2.4f, 0.0f, 0.0f};
    const Vec3 left{-2.4f, 0.0f, 0.0f};
    auto frameWith = [&](Vec3 walkerAt) {
        FrameView f = LampOverBox({0, 1, 0});
        f.meshes[0].source = &f; // the floor: a source that stays the same
        f.meshes[1].source = &stillBox;
        MeshDraw w = f.meshes[1];
        w.model = Compose(walkerAt, Identity(), Vec3(0.6f));
        w.source = &walker;
        f.meshes.push_back(w);
        return f;
    };
    FrameView unshadowed = frameWith({1.6f, 1, 0});
    unshadowed.look.shadows = false;
    Draw(unshadowed);
    const int litLeft = BrightnessAt(unshadowed, left);
    const int litRight = BrightnessAt(unshadowed, right);
    const int litUnder = BrightnessAt(unshadowed, underLamp);

    Draw(frameWith({1.6f, 1, 0}));
    EXPECT_LT(BrightnessAt(frameWith({}), right), litRight / 3) << "the walker's shadow on the right";
    Draw(frameWith({1.5f, 1, 0})); // he starts to move: the still room is drawn without him

    Draw(frameWith({-1.6f, 1, 0}));
    EXPECT_GT(renderer_->lastShadowRedraws(), 0) << "the faces he walks through are drawn again";
    EXPECT_EQ(renderer_->lastShadowStillRedraws(), 0) << "over a copy of the still room";
    EXPECT_LT(BrightnessAt(frameWith({}), left), litLeft / 3) << "his shadow follows him";
    EXPECT_GT(BrightnessAt(frameWith({}), right), litRight * 9 / 10) << "none left where he was";
    EXPECT_LT(BrightnessAt(frameWith({}), underLamp), litUnder / 3) << "the still box still casts";

    // A body at rest wavers by millionths from one physics step to the next:
    // that draws nothing again.
    Draw(frameWith({-1.6f + 1e-6f, 1, 0}));
    EXPECT_EQ(renderer_->lastShadowRedraws(), 0);

    // Once he has stood still long enough he is part of the still room: one
    // more drawing of it, then nothing, and the shadows stay where they are.
    int stillRedraws = 0;
    for (int i = 0; i < ShadowMaps::kRestFrames + 2; ++i) {
        Draw(frameWith({-1.6f, 1, 0}));
        stillRedraws += renderer_->lastShadowStillRedraws();
    }
    EXPECT_GT(stillRedraws, 0);
    EXPECT_EQ(renderer_->lastShadowRedraws(), 0);
    EXPECT_LT(BrightnessAt(frameWith({}), left), litLeft / 3);
    EXPECT_GT(BrightnessAt(frameWith({}), right), litRight * 9 / 10);
}

TEST_F(ShadowTest, TheLitTopOfTheCasterIsNotShadowedByItself) {
    // The box's top faces the lamp: with shadows it is as bright as without.
    const Vec3 top{0.0f, 1.3f, -0.15f};
    FrameView plain = LampOverBox({0, 1, 0});
    plain.look.shadows = false;
    Draw(plain);
    int lit = BrightnessAt(plain, top);
    FrameView f = LampOverBox({0, 1, 0});
    Draw(f);
    EXPECT_GT(BrightnessAt(f, top), lit * 9 / 10);
    EXPECT_GT(lit, 150);
}

TEST_F(RendererTest, FogOverlayAndSeeThroughMaterialsChangeThePixels) {
    FrameView plain = BoxScene();
    Draw(plain);
    Rgb base = Centre();

    FrameView fogged = plain;
    fogged.look.fog = true;
    fogged.look.fogColor = {0.0f, 0.0f, 1.0f, 1.0f};
    fogged.look.fogStart = 0.0f;
    fogged.look.fogEnd = 4.0f;
    Draw(fogged);
    EXPECT_LT(Centre().r, base.r);
    EXPECT_GT(Centre().b, base.b + 50) << "the fog's blue shows at 2.5 units of 4";

    FrameView overlaid = plain;
    overlaid.look.overlay = {0.0f, 0.0f, 0.0f, 0.6f};
    Draw(overlaid);
    EXPECT_NEAR(Centre().r, base.r * 0.4, 3.0);
    EXPECT_EQ(At(2, 2).sum(), 0);

    // A half see-through blue box in front of the red one: both show.
    FrameView glass = plain;
    glass.meshes.push_back(
        {&Box(), Compose({0, 0, 1.5f}, Identity(), Vec3(0.5f)), {0.1f, 0.1f, 0.9f, 0.5f}, {}});
    Draw(glass);
    Rgb mixed = Centre();
    EXPECT_GT(mixed.r, 40);
    EXPECT_GT(mixed.b, 40);
    EXPECT_LT(mixed.r, base.r);
}

TEST_F(RendererTest, AViewAtALowerRenderScaleFillsTheWindowUnderASharpInterface) {
    // The tests' renderer is Mesa's software one: it starts at the lower scale.
    EXPECT_EQ(renderer_->renderScale(), Renderer::kSoftwareRenderScale);
    FrameView f = BoxScene();
    UiDraw panel;
    panel.rect = {{10, 10}, {60, 40}};
    panel.color = {0.0f, 1.0f, 0.0f, 1.0f};
    f.ui.push_back(panel);
    // The box's extent along the middle row and column, in window pixels.
    auto extent = [&](bool across) {
        int first = -1;
        int last = -1;
        for (int i = 0; i < (across ? kW : kH); ++i) {
            if ((across ? At(i, kH / 2) : At(kW / 2, i)).r > 60) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        return std::pair(first, last);
    };
    renderer_->SetRenderScale(1.0f);
    Draw(f);
    const auto across = extent(true);
    const auto up = extent(false);
    ASSERT_GT(across.second - across.first, 40) << "the box shows at full scale";
    for (float scale : {0.5f, 0.25f}) {
        SCOPED_TRACE(scale);
        renderer_->SetRenderScale(scale);
        Draw(f);
        const int slack = static_cast<int>(std::ceil(1.0f / scale)) + 1;
        EXPECT_NEAR(extent(true).first, across.first, slack) << "the view is scaled up to the whole window";
        EXPECT_NEAR(extent(true).second, across.second, slack);
        EXPECT_NEAR(extent(false).first, up.first, slack);
        EXPECT_NEAR(extent(false).second, up.second, slack);
        // The panel's edges are the window's pixels, not the view's.
        EXPECT_EQ(At(9, 25).g, 0);
        EXPECT_GT(At(10, 25).g, 250);
        EXPECT_GT(At(59, 39).g, 250);
        EXPECT_EQ(At(60, 39).g, 0);
    }
}

TEST_F(RendererTest, InterfaceDrawsPanelsRoundImagesAndText) {
    for (bool builtIn : {false, true}) {
        SCOPED_TRACE(builtIn ? "built-in font" : "system font");
        renderer_ = std::make_unique<Renderer>(builtIn ? Font::BuiltIn() : Font::LoadDefault());
        FrameView f;
        UiDraw panel;
        panel.rect = {{10, 10}, {310, 90}};
        panel.color = {0.0f, 0.0f, 0.5f, 1.0f};
        f.ui.push_back(panel);
        UiDraw label;
        label.kind = UiDraw::Kind::Text;
        label.rect = panel.rect;
        label.text = "Escape";
        label.fontSize = 40;
        label.color = {1.0f, 1.0f, 1.0f, 1.0f};
        label.alignX = UiDraw::Align::Middle;
        label.alignY = UiDraw::Align::Middle;
        f.ui.push_back(label);
        UiDraw knob;
        knob.shape = UiDraw::Shape::Circle;
        knob.rect = {{200, 120}, {300, 220}};
        knob.color = {0.0f, 1.0f, 0.0f, 1.0f};
        f.ui.push_back(knob);
        Draw(f);

        int white = CountNear(panel.rect, {255, 255, 255}, 30);
        int blue = CountNear(panel.rect, {0, 0, 128}, 10);
        EXPECT_GT(white, 150) << "the label's letters";
        EXPECT_GT(blue, white) << "the panel around them";
        EXPECT_EQ(CountNear({{10, 10}, {60, 90}}, {255, 255, 255}, 30), 0) << "centred: the left end is bare";
        EXPECT_GT(At(250, 170).g, 250) << "the knob's centre";
        EXPECT_EQ(At(203, 123).g, 0) << "a round image leaves its corners bare";

        label.text.clear();
        f.ui[1] = label;
        Draw(f);
        EXPECT_EQ(CountNear(panel.rect, {255, 255, 255}, 30), 0);
    }
}

} // namespace
