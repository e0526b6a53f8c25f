// A caption on screen in the real "GameScene", drawn: the enemy grunts on
// the player's left in the hall and the caption names it at the bottom of
// the picture. The PNG goes to the folder named by UNHOOKED_SCREENSHOTS (else
// the test's temporary folder) for people to look at.

#include "enemy/HorseSounds.h"
#include "platform/graphics/Screen.h"
#include "platform/render/PngWriter.h"
#include "platform/render/SceneView.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "player/FirstPersonController.h"
#include "tests/e2e/LevelPlay.h"
#include "tests/render/WindowedTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace platform;
using level_play::Level;

constexpr int kW = 1280;
constexpr int kH = 720;

class CaptionShot : public render_tests::WindowedTest<kW, kH> {
protected:
    std::vector<std::uint8_t> Draw(Level& g) {
        g.e->Require<Screen>().SetSize(kW, kH);
        target_->Bind();
        renderer_->Render(CollectFrame(*g.e), kW, kH);
        return Renderer::ReadPixels(kW, kH);
    }
    // Pixels bright enough to be the caption's letters inside a screen rectangle.
    static int Letters(const std::vector<std::uint8_t>& px, const ScreenRect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
                std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
                n += px[i] + px[i + 1] + px[i + 2] > 600 ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(CaptionShot, TheEnemysVoiceNamedAtTheBottomOfTheView) {
    Level g({"diggedWall", "sawedDoor"});
    // In the hall, looking north along it, the enemy close on the left.
    g.StandAndLookAt(0.0f, 3.0f, Vec3(0.0f, 1.6f, 12.0f));
    g.player().GetComponent<game::FirstPersonController>()->LockRotateView = true;
    g.Obj("Enemy").transform().SetPosition(Vec3(-2.2f, 0.0f, 5.5f));
    g.Obj("Enemy").GetComponent<game::HorseSounds>()->Sound2();
    g.Seconds(0.2f);
    SceneObject* line = nullptr;
    for (const char* path : {"CaptionCanvas/Line0", "CaptionCanvas/Line1", "CaptionCanvas/Line2"}) {
        SceneObject& l = g.Obj(path);
        if (l.activeInHierarchy() && l.GetComponentInChildren<Text>()->text == "The enemy grunts (left)") {
            line = &l;
        }
    }
    ASSERT_NE(line, nullptr) << "no caption of the enemy's grunt on his left";
    std::vector<std::uint8_t> shown = Draw(g);
    const char* dir = std::getenv("UNHOOKED_SCREENSHOTS");
    std::filesystem::path out = std::filesystem::path(dir ? dir : ::testing::TempDir()) / "caption.png";
    EXPECT_TRUE(WritePng(out.string(), kW, kH, shown, true)) << out;

    // Its letters are drawn at the bottom of the view, and are gone once it faded.
    ScreenRect rect = line->GetComponent<RectTransform>()->screenRect();
    EXPECT_LT(rect.max.y, kH * 0.25f);
    int letters = Letters(shown, rect);
    g.Obj("Enemy").SetActive(false);
    g.Seconds(4.0f);
    ASSERT_FALSE(line->activeInHierarchy());
    EXPECT_GT(letters, Letters(Draw(g), rect) + 200) << "the caption's text is not drawn";
}

} // namespace
