// The prison's look on the real level: GameScene collected as the game
// collects it and drawn by Mesa's software renderer.
// - The view put in the cell facing its stone wall: the wall must show its
//   texture (the blocks, the mortar, the relief), not one flat colour; drawn
//   again with the textures taken away, the same region is smooth, so the
//   detail is the texture's and not the lamp's falloff or the grain.
// - The enemy under a hall lamp and the bars of the cell's window under the
//   cell's lamp: the floor where their shadows must fall is dark, and lit
//   when the frame is drawn without shadows.
// - The hook holder seen from the hook at the hanging start: drawn with and
//   without it, the pixels it covers differ from the wall behind it by far
//   more than the wall's own texture does, so a new player can make it out.

#include "platform/graphics/Screen.h"
#include "platform/render/PngWriter.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/window/Window.h"
#include "tests/render/WindowedTest.h"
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

// A hidden window, a renderer and GameScene as the free player finds it.
class GameSceneLook : public render_tests::WindowedTest<kW, kH> {
protected:
    void SetUp() override {
        render_tests::WindowedTest<kW, kH>::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        Start(true);
    }
    // The level past the intro, with the player free or still on the hook.
    void Start(bool free) {
        engine_ = testing_support::MakeEngine();
        engine_->prefs().SetInt("Intro", 1);
        engine_->prefs().SetInt("hookFree", free ? 1 : 0);
        engine_->Require<Screen>().SetSize(kW, kH);
        engine_->LoadSceneNow("GameScene");
        testing_support::RunFrames(*engine_, 5);
    }
    std::vector<std::uint8_t> Draw(const FrameView& f) {
        target_->Bind();
        renderer_->Render(f, kW, kH);
        return Renderer::ReadPixels(kW, kH);
    }
    // The frame as the game collects it, without the interface, the noise and
    // the corners' darkening (they would pass for texture or shadow).
    FrameView Collect() {
        FrameView frame = CollectFrame(*engine_);
        frame.ui.clear();
        frame.look.grain = 0.0f;
        frame.look.vignette = 0.0f;
        return frame;
    }
    Vec3 WorldPosition(const std::string& path) {
        SceneObject* o = testing_support::FindPath(*engine_, path);
        EXPECT_TRUE(o) << path;
        return o ? o->transform().position() : Vec3(0.0f);
    }

    std::unique_ptr<Engine> engine_;
};

TEST_F(GameSceneLook, TheCellsStoneWallShowsItsTextureAndNotOneFlatColour) {
    FrameView frame = Collect();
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
    const Region wall{kW * 86 / 100, kH * 58 / 100, kW * 96 / 100, kH * 74 / 100};

    std::vector<std::uint8_t> withTexture = Draw(frame);
    FrameView plain = frame;
    for (MeshDraw& m : plain.meshes) {
        m.texture = nullptr;
    }
    std::vector<std::uint8_t> without = Draw(plain);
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

// Where the lamp's light through `point` meets the floor (y = 0).
Vec3 OnTheFloor(Vec3 lamp, Vec3 point) {
    return lamp + (point - lamp) * (lamp.y / (lamp.y - point.y));
}

TEST_F(GameSceneLook, TheEnemyAndTheBarsCastShadowsFromTheMainLamps) {
    SceneObject* enemy = engine_->FindWithTag("Enemy");
    ASSERT_TRUE(enemy);
    const Vec3 hallLamp = WorldPosition("Lights/HallLampA");
    enemy->transform().SetPosition(Vec3(hallLamp.x, 0.0f, hallLamp.z + 0.8f));
    const Vec3 feet = enemy->transform().position();
    const Vec3 bar = WorldPosition("Escape/Cell/CellWindow/Bar3");
    const Vec3 nextBar = WorldPosition("Escape/Cell/CellWindow/Bar4");

    // The shadow is looked for along the floor where the lamp's light through
    // a segment inside the caster lands (several points, so that the
    // flagstones' joints do not decide), and beside it, where the light
    // through a segment in the open lands.
    struct Case {
        const char* name;
        const char* lamp;
        Vec3 casterFrom, casterTo;
        Vec3 gapFrom, gapTo;
        Vec3 viewFrom; // the camera, from the middle of the shadow
    };
    const Case cases[] = {
        {"enemy", "Lights/HallLampA", feet + Vec3(0, 1.1f, 0), feet + Vec3(0, 1.5f, 0), feet + Vec3(-0.8f, 1.1f, 0),
         feet + Vec3(-0.8f, 1.5f, 0), {1.8f, 1.6f, 0.0f}},
        {"bar", "Lights/CellLamp", Vec3(bar.x, 0.8f, bar.z), Vec3(bar.x, 1.3f, bar.z),
         Vec3((bar.x + nextBar.x) * 0.5f, 0.8f, bar.z), Vec3((bar.x + nextBar.x) * 0.5f, 1.3f, bar.z),
         {1.7f, 1.6f, 0.55f}},
    };
    for (const Case& c : cases) {
        FrameView frame = Collect();
        // Only the case's lamp, so that the shadow is its shadow alone.
        const Vec3 lampAt = WorldPosition(c.lamp);
        std::erase_if(frame.lights, [&](const LightDraw& l) { return glm::length(l.position - lampAt) > 1e-3f; });
        ASSERT_EQ(frame.lights.size(), 1u) << c.name;
        ASSERT_TRUE(frame.lights[0].shadows) << c.name << ": the lamp casts shadows";
        const Vec3 middle = OnTheFloor(lampAt, (c.casterFrom + c.casterTo) * 0.5f);
        frame.camera.position = middle + c.viewFrom;
        frame.camera.rotation = LookRotation(middle - frame.camera.position);
        // Mean brightness of a few pixels around each floor point under a segment.
        auto along = [&](const std::vector<std::uint8_t>& pixels, Vec3 from, Vec3 to) {
            double sum = 0.0;
            for (int i = 0; i < 5; ++i) {
                Vec3 floor = OnTheFloor(lampAt, glm::mix(from, to, static_cast<float>(i) / 4.0f));
                Vec3 p = ProjectToScreen(frame.camera, floor, kW, kH);
                int x = std::clamp(static_cast<int>(p.x), 2, kW - 3);
                int y = std::clamp(static_cast<int>(p.y), 2, kH - 3);
                sum += Mean(pixels, Region{x - 2, y - 2, x + 3, y + 3});
            }
            return sum / 5.0;
        };
        std::vector<std::uint8_t> shaded = Draw(frame);
        FrameView plain = frame;
        plain.look.shadows = false;
        std::vector<std::uint8_t> unshaded = Draw(plain);
        if (const char* dump = std::getenv("LOOK_TEST_DUMP")) {
            WritePng(std::string(dump) + "/shadow-" + c.name + ".png", kW, kH, shaded, true);
            WritePng(std::string(dump) + "/shadow-" + c.name + "-off.png", kW, kH, unshaded, true);
        }
        double inShadow = along(shaded, c.casterFrom, c.casterTo);
        double withoutShadows = along(unshaded, c.casterFrom, c.casterTo);
        double beside = along(shaded, c.gapFrom, c.gapTo);
        double besideWithout = along(unshaded, c.gapFrom, c.gapTo);
        RecordProperty(c.name, std::to_string(inShadow) + " (without shadows " + std::to_string(withoutShadows) +
                                   "), beside " + std::to_string(beside) + " (" + std::to_string(besideWithout) + ")");
        EXPECT_GT(withoutShadows, 5.0) << c.name << ": the lamp lights the floor there";
        EXPECT_LT(inShadow, withoutShadows * 0.5) << c.name << ": its shadow is missing";
        EXPECT_GT(besideWithout, 5.0) << c.name << ": the lamp lights the floor beside";
        EXPECT_GT(beside, besideWithout * 0.85) << c.name << ": the floor beside the shadow is darkened too";
    }
}

// Luminance of pixel i (RGBA8, as drawn).
double Luma(const std::vector<std::uint8_t>& p, std::size_t i) {
    return 0.3 * p[i] + 0.59 * p[i + 1] + 0.11 * p[i + 2];
}

// How strongly coloured pixel i is: its saturation, 0 grey to 1 pure.
double Tint(const std::vector<std::uint8_t>& p, std::size_t i) {
    int hi = std::max({p[i], p[i + 1], p[i + 2]});
    int lo = std::min({p[i], p[i + 1], p[i + 2]});
    return hi > 0 ? static_cast<double>(hi - lo) / hi : 0.0;
}

TEST_F(GameSceneLook, TheHookHolderStandsOutFromTheWallBehindItInTheHangingView) {
    Start(false);
    FrameView frame = Collect();
    ASSERT_TRUE(frame.hasCamera);
    std::vector<std::uint8_t> with = Draw(frame);
    // The same view with the holder's lever, strap and plate taken away
    // (its lamp stays): what the player would see behind it.
    for (const char* part : {"HangHolder/Hook", "HangHolder/Strap", "HangHolder/CeilingPlate"}) {
        SceneObject* o = testing_support::FindPath(*engine_, part);
        ASSERT_NE(o, nullptr) << part;
        o->SetActive(false);
    }
    std::vector<std::uint8_t> behind = Draw(Collect());
    if (const char* dump = std::getenv("LOOK_TEST_DUMP")) {
        WritePng(std::string(dump) + "/holder.png", kW, kH, with, true);
        WritePng(std::string(dump) + "/holder-behind.png", kW, kH, behind, true);
    }

    // Its pixels: where taking it away changed the picture, but not only
    // darker (that is its shadow on the wall).
    int covered = 0;
    double holder = 0.0;
    double wall = 0.0;
    double gap = 0.0;
    double holderTint = 0.0;
    double wallTint = 0.0;
    for (std::size_t i = 0; i < with.size(); i += 4) {
        int moved = 0;
        bool brighter = false;
        for (std::size_t c = 0; c < 3; ++c) {
            moved += std::abs(with[i + c] - behind[i + c]);
            brighter = brighter || with[i + c] > behind[i + c] + 2;
        }
        if (moved <= 6 || !brighter) {
            continue;
        }
        ++covered;
        holder += Luma(with, i);
        wall += Luma(behind, i);
        gap += moved / 3.0;
        holderTint += Tint(with, i);
        wallTint += Tint(behind, i);
    }
    ASSERT_GT(covered, kW * kH / 400) << "the holder is too small to be seen, or out of view";
    holder /= covered;
    wall /= covered;
    gap /= covered;
    holderTint /= covered;
    wallTint /= covered;
    RecordProperty("holder", std::to_string(holder) + " wall " + std::to_string(wall) + " gap " +
                                 std::to_string(gap) + " tint " + std::to_string(holderTint) + " wall tint " +
                                 std::to_string(wallTint) + " pixels " + std::to_string(covered));
    // Contrast of luminance as for print on a page: (brighter + 5%) / (darker + 5%).
    double ratio = (std::max(holder, wall) / 255.0 + 0.05) / (std::min(holder, wall) / 255.0 + 0.05);
    EXPECT_GT(ratio, 1.8) << "the holder (" << holder << ") is lost against the wall (" << wall << ")";
    EXPECT_GT(gap, 40.0) << "its colour hardly differs from the wall's";
    EXPECT_GT(holderTint, wallTint + 0.1) << "it is no more vivid than the stone";
}

} // namespace
