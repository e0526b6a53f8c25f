// The prison's look on the real level: GameScene collected as the game
// collects it and drawn by Mesa's software renderer, with the view put in
// the cell facing its stone wall. The wall must show its texture (the
// blocks, the mortar, the relief), not one flat colour; drawn again with
// the textures taken away, the same region is smooth, so the detail is the
// texture's and not the lamp's falloff or the grain.

#include "platform/graphics/Screen.h"
#include "platform/render/PngWriter.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"
#include "platform/scene/Engine.h"
#include "platform/window/Window.h"
#include "tests/render/XvfbDisplay.h"
#include "tests/support/EngineFixture.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace platform;

constexpr int kW = 640;
constexpr int kH = 360;

struct Region {
    int x0, y0, x1, y1; // pixels, y from the bottom
};

// Standard deviation of the brightness inside the region.
double Spread(const std::vector<std::uint8_t>& pixels, Region r) {
    double sum = 0.0;
    double squares = 0.0;
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
            double v = 0.3 * pixels[i] + 0.59 * pixels[i + 1] + 0.11 * pixels[i + 2];
            sum += v;
            squares += v * v;
            ++n;
        }
    }
    double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

double Mean(const std::vector<std::uint8_t>& pixels, Region r) {
    double sum = 0.0;
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
            sum += 0.3 * pixels[i] + 0.59 * pixels[i + 1] + 0.11 * pixels[i + 2];
            ++n;
        }
    }
    return sum / n;
}

TEST(GameSceneLook, TheCellsStoneWallShowsItsTextureAndNotOneFlatColour) {
    std::string why = render_tests::EnsureDisplay();
    if (!why.empty()) {
        if (render_tests::XvfbMissing()) {
            GTEST_SKIP() << why;
        }
        FAIL() << "no display: " << why;
    }
    WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    o.width = kW;
    o.height = kH;
    Window window(o);
    Renderer renderer;
    OffscreenTarget target(kW, kH);

    auto engine = testing_support::MakeEngine();
    engine->prefs().SetInt("Intro", 1);
    engine->prefs().SetInt("hookFree", 1);
    engine->Require<Screen>().SetSize(kW, kH);
    engine->LoadSceneNow("GameScene");
    testing_support::RunFrames(*engine, 5);

    FrameView frame = CollectFrame(*engine);
    ASSERT_TRUE(frame.hasCamera);
    int textured = 0;
    for (const MeshDraw& m : frame.meshes) {
        textured += m.texture ? 1 : 0;
    }
    EXPECT_GT(textured, 50) << "the level's walls, floors, bars and wood carry textures";

    // In the cell's south-west corner, looking along the cell's west wall
    // to the north-east, close enough to the east wall to see its blocks.
    frame.camera.position = {-5.6f, 1.6f, -3.4f};
    frame.camera.rotation = glm::angleAxis(50.0f * kDegToRad, Vec3(0, 1, 0)) *
                            glm::angleAxis(8.0f * kDegToRad, Vec3(1, 0, 0));
    frame.ui.clear();
    frame.look.grain = 0.0f; // noise and the corners' darkening would pass for texture
    frame.look.vignette = 0.0f;
    const Region wall{kW * 86 / 100, kH * 58 / 100, kW * 96 / 100, kH * 74 / 100};

    auto draw = [&](const FrameView& f) {
        target.Bind();
        renderer.Render(f, kW, kH);
        return Renderer::ReadPixels(kW, kH);
    };
    std::vector<std::uint8_t> withTexture = draw(frame);
    FrameView plain = frame;
    for (MeshDraw& m : plain.meshes) {
        m.texture = nullptr;
    }
    std::vector<std::uint8_t> without = draw(plain);
    if (const char* dump = std::getenv("LOOK_TEST_DUMP")) {
        WritePng(std::string(dump) + "/textured.png", kW, kH, withTexture, true);
        WritePng(std::string(dump) + "/plain.png", kW, kH, without, true);
    }

    EXPECT_GT(Mean(withTexture, wall), 12.0) << "the wall is lit enough to be seen";
    double texturedSpread = Spread(withTexture, wall);
    double plainSpread = Spread(without, wall);
    RecordProperty("spread", std::to_string(texturedSpread) + " plain " + std::to_string(plainSpread));
    EXPECT_GT(texturedSpread, 7.0) << "the stone wall renders as one flat colour";
    EXPECT_GT(texturedSpread, plainSpread * 2.0)
        << "the detail is not the texture's (plain " << plainSpread << ", textured " << texturedSpread << ")";
}

} // namespace
