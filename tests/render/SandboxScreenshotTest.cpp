// The game's screenshot mode on the sandbox scene, as a user runs it:
// `unhooked --scene Sandbox --screenshot out.png --frames N` under Xvfb.
// The picture must not be blank, the coloured objects that the scene's
// camera sees must show their colour where they stand, and the interface's
// labels must be drawn.

#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Screen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/SceneView.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/render/XvfbDisplay.h"
#include "tests/support/EngineFixture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>

namespace {

using namespace platform;

// The same size goes to the program through --size and to the in-process engine's Screen, so a
// pixel computed by the engine can be looked up directly in the PNG.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 20;
constexpr float kDt = 1.0f / 60.0f; // the screenshot mode's default frame time

struct Image {
    int width = 0;
    int height = 0;
    // Four bytes a pixel, top row first as stb_image delivers them; empty when the file could not
    // be loaded.
    std::vector<std::uint8_t> rgba;
    // x from the left, y from the bottom (the game's screen convention).
    Vec3 At(int x, int y) const {
        // Flips y, since the stored rows run downwards: in a 1280 x 720 picture At(0, 0) reads row
        // 719, from byte 719 * 1280 * 4 = 3681280. There is no range check here, so callers keep x
        // and y inside the picture.
        std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Averages a square of 2 * half + 1 pixels a side, so half = 2 gives 25. Pixels off the
    // picture are left out of both sum and count: around (0, 0) only 9 remain.
    Vec3 Mean(Vec2 centre, int half) const {
        Vec3 sum(0.0f);
        int n = 0;
        for (int y = static_cast<int>(centre.y) - half; y <= static_cast<int>(centre.y) + half; ++y) {
            for (int x = static_cast<int>(centre.x) - half; x <= static_cast<int>(centre.x) + half; ++x) {
                if (x >= 0 && y >= 0 && x < width && y < height) {
                    sum += At(x, y);
                    ++n;
                }
            }
        }
        // With no pixel inside the picture the result is black rather than a division by zero.
        return n ? sum / static_cast<float>(n) : sum;
    }
};

// A missing file leaves width and height at 0, which the size check in SetUp turns into a failure.
Image LoadPng(const std::string& file) {
    Image image;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file stores, which is what At's stride relies on;
    // channels only receives the file's own count.
    stbi_uc* data = stbi_load(file.c_str(), &image.width, &image.height, &channels, 4);
    if (data) {
        image.rgba.assign(data, data + static_cast<std::ptrdiff_t>(image.width) * image.height * 4);
        stbi_image_free(data);
    }
    return image;
}

// The same scene, run headless for the same frames: where things are when
// the screenshot is taken.
std::unique_ptr<Engine> SandboxAfterFrames() {
    // Seed, size, frame count and content must match what SetUp's program run uses, or objects
    // could stand elsewhere than in the picture.
    auto engine = testing_support::MakeEngine(UNHOOKED_CONTENT_DIR, 7);
    engine->Require<Screen>().SetSize(kWidth, kHeight);
    engine->LoadSceneNow("Sandbox");
    testing_support::RunFrames(*engine, kFrames, kDt);
    return engine;
}

// Each test runs the program afresh and gets its own picture. A fatal failure or skip in SetUp
// keeps the test body from running, so the bodies may index image_ up to kWidth and kHeight.
class SandboxScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        // The macro skips or fails by returning from the enclosing function, so it has to stand in
        // SetUp itself, not in a helper.
        RENDER_TESTS_REQUIRE_DISPLAY();
        std::string png = (dir_.path() / "sandbox.png").string();
        std::string output;
        int code = render_tests::RunProgram(UNHOOKED_BINARY,
                                            {"--scene", "Sandbox", "--screenshot", png, "--frames",
                                             std::to_string(kFrames), "--size",
                                             std::to_string(kWidth) + "x" + std::to_string(kHeight), "--seed",
                                             "7", "--data-dir", (dir_.path() / "data").string()},
                                            &output);
        ASSERT_EQ(code, 0) << output;
        image_ = LoadPng(png);
        ASSERT_EQ(image_.width, kWidth) << "no readable PNG at " << png;
        ASSERT_EQ(image_.height, kHeight);
    }

    // Holds the PNG and the run's data folder, and is deleted with the fixture; image_ keeps its
    // own copy of the pixels.
    testing_support::TempDir dir_;
    Image image_;
};

// Samples every fourth pixel both ways, 320 * 180 = 57600 in all, and judges the number of
// distinct colours and the mean and spread of brightness.
TEST_F(SandboxScreenshot, IsNotBlank) {
    std::set<std::uint32_t> colours;
    double sum = 0.0;
    double sumSquares = 0.0;
    for (int y = 0; y < kHeight; y += 4) {
        for (int x = 0; x < kWidth; x += 4) {
            Vec3 p = image_.At(x, y);
            // Packs the three 8-bit channels into one integer so the set counts exact colours:
            // (255, 128, 0) becomes 0xFF8000.
            colours.insert(static_cast<std::uint32_t>(p.x) << 16 | static_cast<std::uint32_t>(p.y) << 8 |
                           static_cast<std::uint32_t>(p.z));
            double l = (p.x + p.y + p.z) / 3.0;
            sum += l;
            sumSquares += l * l;
        }
    }
    // Equals the number of loop passes only because both sides are multiples of 4; keep that when
    // changing the size.
    double n = (kWidth / 4.0) * (kHeight / 4.0);
    // Standard deviation as the root of the mean square less the squared mean: samples half 0 and
    // half 20 give sqrt(200 - 100) = 10, enough for the limit of 8.
    double spread = std::sqrt(sumSquares / n - (sum / n) * (sum / n));
    EXPECT_GT(colours.size(), 200u) << "a lit scene has many shades";
    EXPECT_GT(spread, 8.0) << "light and shadow differ";
    EXPECT_GT(sum / n, 8.0) << "not black";
}

// The strongly coloured objects that the camera sees unhidden: the centre is
// on the screen and a ray from the camera to it meets the object first.
struct Seen {
    // Borrowed from the engine's scene, so the engine must outlive the list.
    MeshRenderer* renderer;
    Vec2 pixel;
    float distance;
};

// Index of the strongest channel, ties going to the earlier one: (0, 3, 3) gives 1. Scale does not
// matter, so 0..1 materials compare with 0..255 pixels.
int Dominant(Vec3 c) {
    return c.x >= c.y && c.x >= c.z ? 0 : c.y >= c.z ? 1 : 2;
}

std::vector<Seen> ColouredObjectsInView(Engine& engine, const CameraView& camera) {
    std::vector<Seen> seen;
    auto* physics = engine.Service<PhysicsWorld>();
    if (!physics) {
        return seen;
    }
    for (MeshRenderer* r : engine.FindComponents<MeshRenderer>()) {
        Vec3 c(r->drawColor());
        float lo = std::min({c.x, c.y, c.z});
        float hi = std::max({c.x, c.y, c.z});
        // Keeps visible, opaque colours whose strongest channel is at least 0.4 and twice the
        // weakest: (0.8, 0.3, 0.2) stays, (0.5, 0.4, 0.3) goes since 0.5 < 0.6. The collider is
        // needed because the ray below can only meet colliders.
        if (!r->visible() || r->drawColor().w < 1.0f || hi < 0.4f || hi < 2.0f * lo ||
            !r->object().GetComponent<Collider>()) {
            continue;
        }
        Vec3 centre = r->transform().position();
        Vec3 at = ProjectToScreen(camera, centre, kWidth, kHeight);
        // Drops centres nearer than the near plane or behind the camera; the 20 pixel margin keeps
        // the averaged square wholly on the picture.
        if (at.z <= camera.nearClip || at.x < 20 || at.y < 20 || at.x > kWidth - 20 || at.y > kHeight - 20) {
            continue;
        }
        Vec3 toCentre = centre - camera.position;
        // Reaches one unit past the centre, so a surface slightly behind it still counts. Anything
        // in front is hit first, and the object comparison then drops the hidden one.
        auto hit = physics->Raycast(camera.position, glm::normalize(toCentre), glm::length(toCentre) + 1.0f);
        if (hit && hit->collider && &hit->collider->object() == &r->object()) {
            seen.push_back({r, Vec2(at), glm::length(toCentre)});
        }
    }
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.distance < b.distance; });
    return seen;
}

TEST_F(SandboxScreenshot, ColouredObjectIsWhereTheCameraSeesIt) {
    auto engine = SandboxAfterFrames();
    FrameView frame = CollectFrame(*engine);
    ASSERT_TRUE(frame.hasCamera);
    std::vector<Seen> seen = ColouredObjectsInView(*engine, frame.camera);
    ASSERT_FALSE(seen.empty()) << "the sandbox's camera sees a strongly coloured object";
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.renderer->object().path());
        Vec3 material(s.renderer->drawColor());
        // A 5 x 5 average, so one odd pixel does not decide the hue.
        Vec3 pixel = image_.Mean(s.pixel, 2);
        EXPECT_GT(pixel.x + pixel.y + pixel.z, 40.0f) << "lit, not lost in the dark";
        EXPECT_EQ(Dominant(pixel), Dominant(material)) << "the material's hue at its place on the screen";
        float lo = std::min({pixel.x, pixel.y, pixel.z});
        // The factor asks for a real tint and the added 2 matters in dark pixels: a weakest
        // channel of 50 needs a strongest above 67.
        EXPECT_GT(pixel[Dominant(pixel)], 1.3f * lo + 2.0f) << "coloured, not grey";
    }
}

TEST_F(SandboxScreenshot, InterfaceLabelsAreDrawn) {
    auto engine = SandboxAfterFrames();
    std::vector<Text*> labels;
    for (Text* t : engine->FindComponents<Text>()) {
        // Fainter labels are left out, as their ink would be hard to tell from the background.
        if (t->enabled() && !t->text.empty() && t->color.w > 0.5f && t->rect()) {
            labels.push_back(t);
        }
    }
    ASSERT_FALSE(labels.empty()) << "the sandbox shows a label";
    for (Text* label : labels) {
        SCOPED_TRACE(label->object().path() + ": \"" + label->text + "\"");
        ScreenRect r = label->rect()->screenRect();
        std::vector<Vec3> pixels;
        // Clamped to the picture because At does not check its range; a label wholly outside
        // yields no pixels and fails the count below.
        for (int y = std::max(0, static_cast<int>(r.min.y)); y < std::min(kHeight, static_cast<int>(r.max.y));
             ++y) {
            for (int x = std::max(0, static_cast<int>(r.min.x));
                 x < std::min(kWidth, static_cast<int>(r.max.x)); ++x) {
                pixels.push_back(image_.At(x, y));
            }
        }
        ASSERT_GT(pixels.size(), 100u) << "the label is on the screen";
        // What lies under the letters: the rectangle's median colour. The
        // letters show as the label's colour laid over it with its alpha.
        Vec3 under;
        // The median is taken per channel. It gives the background as long as letters cover less
        // than half of the rectangle.
        for (int k = 0; k < 3; ++k) {
            std::vector<float> channel;
            for (const Vec3& p : pixels) {
                channel.push_back(p[k]);
            }
            std::nth_element(channel.begin(),
                             channel.begin() + static_cast<std::ptrdiff_t>(channel.size() / 2),
                             channel.end());
            under[k] = channel[channel.size() / 2];
        }
        float alpha = label->color.w;
        // White at alpha 0.8 over a grey of 50 gives 50 * 0.2 + 255 * 0.8 = 214 in each channel.
        Vec3 ink = under * (1.0f - alpha) + Vec3(label->color) * 255.0f * alpha;
        Vec3 contrast = glm::abs(ink - under);
        // This limit must stay above the 60 used for inked pixels: a pixel of the plain background
        // is then too far from the ink to be counted as a letter.
        ASSERT_GT(contrast.x + contrast.y + contrast.z, 90.0f)
            << "the label stands out from what is under it";
        int inked = 0;
        for (const Vec3& p : pixels) {
            Vec3 d = glm::abs(p - ink);
            inked += d.x + d.y + d.z < 60.0f ? 1 : 0;
        }
        EXPECT_GT(inked, 40) << "letters in the label's colour";
        EXPECT_LT(inked, static_cast<int>(pixels.size()) / 2) << "letters, not a filled block";
    }
}

// Without --frames the screenshot is taken after as many frames as --help
// says it is.
TEST(ScreenshotMode, RendersTheFramesHelpNamesByDefault) {
    // This test does not use the fixture, so it asks for the display itself.
    RENDER_TESTS_REQUIRE_DISPLAY();
    std::string help;
    ASSERT_EQ(render_tests::RunProgram(UNHOOKED_BINARY, {"--help"}, &help), 0) << help;
    std::smatch said;
    // Both matches point into the searched strings, so help and output must stay unchanged until
    // the final comparison.
    ASSERT_TRUE(std::regex_search(help, said, std::regex(R"(--screenshot[^\n]*default (\d+))"))) << help;

    testing_support::TempDir dir;
    std::string output;
    // Leaves out --frames so the default applies; a small picture will do, since only the reported
    // frame count is read.
    ASSERT_EQ(render_tests::RunProgram(UNHOOKED_BINARY,
                                       {"--scene", "Sandbox", "--screenshot", (dir.path() / "s.png").string(),
                                        "--size", "320x180", "--report", "--data-dir",
                                        (dir.path() / "data").string()},
                                       &output),
              0)
        << output;
    std::smatch frames;
    ASSERT_TRUE(std::regex_search(output, frames, std::regex(R"("frames": (\d+))"))) << output;
    EXPECT_EQ(frames[1].str(), said[1].str());
}

} // namespace
