// Pictures of the real "GameScene" as the player sees the puzzles: the dug
// cell wall with its dirt on the floor, a piece carried to the cell's hiding
// bucket, the safe's keypad from the front and the code on the wall from a
// step away, the lose screen with its hint and the win screen with its way
// out. Each picture must show what it is about where the camera puts
// it; the PNGs are written to the folder named by UNHOOKED_SCREENSHOTS (else
// the test's temporary folder) for people to look at.

#include "tests/e2e/LevelPlay.h"
#include "tests/render/WindowedTest.h"

#include "enemy/AICharacterControl.h"
#include "player/FirstPersonController.h"

#include "platform/graphics/Camera.h"
#include "platform/graphics/Screen.h"
#include "platform/render/PngWriter.h"
#include "platform/render/SceneView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace platform;
using level_play::Level;

constexpr int kW = 1280;
constexpr int kH = 720;

class PuzzleShots : public render_tests::WindowedTest<kW, kH> {
protected:
    /// Stands the player at (x, z) and turns his head, not only his eyes, to `at`.
    static void Face(Level& g, float x, float z, Vec3 at) {
        g.StandAndLookAt(x, z, at);
        auto* fpc = g.player().GetComponent<game::FirstPersonController>();
        fpc->LockRotateView = true;
        SceneObject& camera = g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter");
        Vec3 d = at - camera.transform().position();
        float yaw = glm::degrees(std::atan2(d.x, d.z));
        float pitch = -glm::degrees(std::atan2(d.y, glm::length(Vec2(d.x, d.z))));
        g.player().transform().SetRotation(Euler(0.0f, yaw, 0.0f));
        camera.transform().SetLocalRotation(Euler(pitch, 0.0f, 0.0f));
        g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/Eyes")
            .transform()
            .SetLocalRotation(Identity());
        g.Seconds(0.1f);
    }

    /// Draws the scene as it stands, keeps the pixels and writes the picture.
    void Shoot(Level& g, const std::string& name) {
        g.e->Require<Screen>().SetSize(kW, kH);
        frame_ = CollectFrame(*g.e);
        target_->Bind();
        renderer_->Render(frame_, kW, kH);
        pixels_ = Renderer::ReadPixels(kW, kH);
        const char* dir = std::getenv("UNHOOKED_SCREENSHOTS");
        std::filesystem::path out = std::filesystem::path(dir ? dir : ::testing::TempDir()) / (name + ".png");
        EXPECT_TRUE(WritePng(out.string(), kW, kH, pixels_, true)) << out;
    }

    /// Brightness (0..765) of the pixel where a world point lands.
    int BrightnessAt(Vec3 world) const {
        Vec3 s = ProjectToScreen(frame_.camera, world, kW, kH);
        EXPECT_GT(s.z, 0.0f) << "behind the camera";
        int x = std::clamp(static_cast<int>(s.x), 0, kW - 1);
        int y = std::clamp(static_cast<int>(s.y), 0, kH - 1);
        std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
        return pixels_[i] + pixels_[i + 1] + pixels_[i + 2];
    }
    bool OnScreen(Vec3 world) const {
        Vec3 s = ProjectToScreen(frame_.camera, world, kW, kH);
        return s.z > 0.0f && s.x >= 0.0f && s.y >= 0.0f && s.x < kW && s.y < kH;
    }

    /// Pixels of the middle band of the picture brighter than the dark
    /// screens behind them: the lines of text drawn there.
    int BrightPixelsInTheMiddle() const {
        int n = 0;
        for (int y = kH / 4; y < 3 * kH / 4; ++y) {
            for (int x = 0; x < kW; ++x) {
                std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
                n += pixels_[i] + pixels_[i + 1] + pixels_[i + 2] > 450 ? 1 : 0;
            }
        }
        return n;
    }

    FrameView frame_;
    std::vector<std::uint8_t> pixels_;
};

TEST_F(PuzzleShots, TheDugWallWithItsDirtAndTheBucketThatHidesIt) {
    Level g;
    g.Obj("Enemy").SetActive(false);
    g.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
    g.Tap(Key::E);
    g.StandAndLook(-1.3f, -2.1f, "Escape/Cell/DigWall");
    g.Hold(Key::E, 6.0f);
    ASSERT_EQ(g.Pref("diggedWall"), 1);
    g.Seconds(1.0f); // the debris settles

    Face(g, -3.3f, -1.5f, Vec3(-0.9f, 0.35f, -2.1f));
    Shoot(g, "dig");
    int heapsInView = 0;
    for (SceneObject* o : g.e->AllObjects()) {
        if (o->name() == "DigDirt(Clone)") {
            heapsInView += OnScreen(o->transform().position()) ? 1 : 0;
        }
    }
    EXPECT_EQ(heapsInView, 5) << "the dirt on the floor is out of the picture";
    // Through the hole the store lies in the dark: darker than the wall beside it.
    EXPECT_LT(BrightnessAt(Vec3(-0.5f, 0.5f, -2.1f)), BrightnessAt(Vec3(-0.5f, 2.4f, -1.2f)) + 1);

    // A piece carried to the bucket in the corner: the hint to use it shows.
    SceneObject* heap = nullptr;
    for (SceneObject* o : g.e->AllObjects()) {
        heap = !heap && o->name() == "DigDirt(Clone)" ? o : heap;
    }
    ASSERT_NE(heap, nullptr);
    Vec3 at = heap->transform().position();
    g.StandAndLookAt(at.x - 0.8f, at.z, heap->transform().child(0).object().transform().position());
    g.Tap(Key::E);
    ASSERT_TRUE(g.ray().DirtGrabed);
    Face(g, -5.7f, -0.9f, Vec3(-6.6f, 0.3f, -0.5f));
    Shoot(g, "hide");
    EXPECT_TRUE(g.Obj("GameManager/HintE").activeSelf()) << "the bucket is not usable with dirt in hand";
    EXPECT_TRUE(OnScreen(g.Obj("Escape/Cell/DirtHide/Bucket").transform().position()));
}

TEST_F(PuzzleShots, TheKeypadFromTheFrontAndTheCodeFromAStepAway) {
    Level g({"digedSafe"});
    g.Obj("Enemy").SetActive(false);
    Face(g, 1.9f, 13.7f, g.Obj("Escape/Exit/Keypad/Btn5").transform().position());
    Shoot(g, "keypad");
    // Each key shows its digit: the middle stroke of the 5 is dark on the light key.
    SceneObject& btn = g.Obj("Escape/Exit/Keypad/Btn5");
    Vec3 stroke = g.Obj("Escape/Exit/Keypad/Btn5/Face/G").transform().position();
    Vec3 corner = btn.transform().position() + Vec3(-0.016f, 0.034f, 0.034f);
    EXPECT_LT(BrightnessAt(stroke) + 60, BrightnessAt(corner)) << "the digit is not drawn on the key";
    Vec3 one = g.Obj("Escape/Exit/Keypad/Btn1").transform().position();
    Vec3 three = g.Obj("Escape/Exit/Keypad/Btn3").transform().position();
    EXPECT_LT(ProjectToScreen(frame_.camera, one, kW, kH).x, ProjectToScreen(frame_.camera, three, kW, kH).x)
        << "1 is not on the left of 3";

    Face(g, -2.4f, 13.3f, Vec3(-3.49f, 1.5f, 13.3f));
    Shoot(g, "code");
    for (int d = 0; d < 6; ++d) {
        EXPECT_TRUE(OnScreen(g.Obj("Escape/Exit/CodeNote/Digit" + std::to_string(d)).transform().position()))
            << d;
    }
}

TEST_F(PuzzleShots, TheLoseScreenWithItsHintAndTheWinScreenWithItsWayOut) {
    {
        // Seen in the open hall: the enemy runs him down.
        Level g({"hookFree", "diggedWall", "sawedDoor"});
        SceneObject& enemy = g.Obj("Enemy");
        auto& brain = *enemy.GetComponent<game::AICharacterControl>();
        ASSERT_TRUE(g.RunUntil(60.0f, [&] { return brain.WayIndex == 3; }));
        g.Seconds(2.0f);
        Vec3 f = enemy.transform().forward();
        Vec3 ahead = enemy.transform().position() + NormalizedOrZero(Vec3(f.x, 0.0f, f.z)) * 3.0f;
        g.StandAndLookAt(ahead.x, ahead.z, enemy.transform().position() + Vec3(0.0f, 1.5f, 0.0f));
        SceneObject& screen = g.Obj("LoseCanvas/LoseScreen");
        ASSERT_TRUE(g.RunUntil(20.0f, [&] { return screen.activeInHierarchy(); }))
            << "the lose screen never showed";
        // The ad shown on losing ends on the ads' pause panel: Enter goes on.
        SceneObject& adPause = g.Obj("AdsController/PanelPause");
        if (g.RunUntil(5.0f, [&] { return adPause.activeInHierarchy(); })) {
            g.Tap(Key::Enter);
        }
        g.Seconds(0.5f);
        ASSERT_FALSE(adPause.activeInHierarchy());
        ASSERT_TRUE(screen.activeInHierarchy());
        Shoot(g, "lose");
        int shown = -1;
        for (int i = 0; i < 7; ++i) {
            shown = g.Obj("LoseCanvas/LoseScreen/Hint" + std::to_string(i)).activeSelf() ? i : shown;
        }
        EXPECT_EQ(shown, 3) << "seen in the open is hint 3";
        EXPECT_GT(BrightPixelsInTheMiddle(), 500) << "no hint to read on the lose screen";
    }
    {
        // The second key opens the way to the yard; walking out is the end.
        Level g({"getKey2"});
        g.Obj("Enemy").SetActive(false);
        g.inventory().Key1 = 1;
        g.StandAndLook(-1.0f, 14.3f, "Escape/Exit/ExitDoor");
        g.Hold(Key::E, 1.5f);
        g.Hold(Key::W, 1.5f);
        SceneObject& win = g.Obj("WinCanvas/WinScreen");
        ASSERT_TRUE(win.activeSelf()) << "walking out into the yard is the end";
        g.Seconds(0.5f);
        Shoot(g, "win");
        EXPECT_TRUE(g.Obj("WinCanvas/WinScreen/Menu").activeInHierarchy()) << "the win screen has no way out";
        EXPECT_GT(BrightPixelsInTheMiddle(), 500) << "nothing to read on the win screen";
    }
}

} // namespace
