// The lose screen of the real "GameScene" as a caught player meets it: the
// hint that tells what gave him away, the scream and the drone, the cut to
// the enemy's face and back, his view turned to the enemy, and the cursor
// given back on the desktop.

#include "tests/e2e/GameScenePlay.h"

#include "platform/graphics/Camera.h"

#include <cmath>

using namespace platform;
using gameplay::Play;

namespace {

TEST(GameSceneLoseScreen, EachHintNamesWhatGaveThePlayerAway) {
    Play g;
    // One row per lose-hint index; the words a hint must contain to name
    // the cause the enemy's body records for that index.
    const std::pair<int, std::vector<const char*>> causes[] = {
        {0, {"swinging", "hook"}},               // caught while still hanging
        {1, {"empty hook"}},                      // freed from the hook, nothing in his place
        {2, {"body on the hook", "in your hands"}}, // body hung but uncovered, or active at home
        {3, {"open"}},                            // seen outside his cell
        {4, {"dirt"}},                            // dirt lying about as evidence
        {5, {"bolts"}},                           // bolts carried through the passage
        {6, {"pickaxe"}},                         // the pickaxe on the wall
    };
    for (const auto& [index, words] : causes) {
        std::string text = g.HintText(index);
        for (const char* word : words) {
            EXPECT_NE(text.find(word), std::string::npos) << "hint " << index << ": \"" << text << "\"";
        }
        EXPECT_FALSE(g.Obj("LoseCanvas/LoseScreen/Hint" + std::to_string(index)).activeSelf());
    }
}

// The angle in degrees between where `from` faces and the direction to `to`.
float AngleTo(const Transform& from, Vec3 to) {
    Vec3 want = NormalizedOrZero(to - from.position());
    return glm::degrees(std::acos(std::clamp(glm::dot(from.forward(), want), -1.0f, 1.0f)));
}

TEST(GameSceneLoseScreen, TheCaughtPlayerFacesTheEnemyHearsTheScreamAndGetsTheCursorBack) {
    Play g;
    ASSERT_TRUE(g.e->input().cursor().locked) << "the desktop game captures the cursor";
    // The player steps out in front of the enemy on the leg of its round
    // from the cell east along the store, so that its face is nowhere near
    // where it stood at the start.
    SceneObject& enemy = g.enemy();
    const Vec3 start = enemy.transform().position();
    ASSERT_TRUE(g.RunUntil(60.0f, [&] { return g.brain().WayIndex == 3; })) << "the enemy never left the cell";
    const Vec3 leaving = enemy.transform().position();
    ASSERT_TRUE(g.RunUntil(10.0f, [&] { return glm::length(enemy.transform().position() - leaving) > 1.5f; }));
    ASSERT_LT(AngleTo(enemy.transform(), start), 120.0f) << "its start lies behind it, in line with its face";
    Vec3 ahead = enemy.transform().position() + NormalizedOrZero(Vec3(enemy.transform().forward().x, 0,
                                                                      enemy.transform().forward().z)) *
                                                    3.0f;
    g.Stand(ahead.x, ahead.z);
    ASSERT_TRUE(g.RunUntil(10.0f, [&] { return g.lose().Catched; })) << "the enemy did not catch the player";

    bool screamed = false;
    bool drone = false;
    bool faceToFace = false; // the view cut to the enemy's close-up
    auto view = [&] { return MainCamera(*g.e)->object().name(); };
    ASSERT_TRUE(g.RunUntil(1.5f, [&] {
        screamed = screamed || g.Obj("LoseSounds/NMScream").activeSelf();
        drone = drone || g.Obj("LoseSounds/Saspence").activeSelf();
        faceToFace = faceToFace || view() == "CatchView";
        return screamed && drone && faceToFace;
    })) << "scream " << screamed << ", suspense " << drone << ", close-up " << faceToFace;

    // Body and camera have turned to the enemy's face, wherever it stands.
    Vec3 face = g.Obj("Enemy/ViewDirectionMarker").transform().position();
    const Transform& cam = g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter").transform();
    EXPECT_LT(AngleTo(cam, face), 12.0f);

    ASSERT_TRUE(g.WaitForLoseScreen(6.0f)) << "the lose screen never showed";
    EXPECT_EQ(view(), "FirstPersonCharacter") << "the lose screen is over the player's own view";
    EXPECT_FALSE(g.Obj("LoseSounds/NMScream/CatchView").activeSelf());
    EXPECT_FALSE(g.e->input().cursor().locked) << "the cursor is free to press the lose screen's buttons";
    EXPECT_TRUE(g.e->input().cursor().visible);
    EXPECT_EQ(g.ShownHints(), std::vector<int>{3}) << "seen in the open";
}

} // namespace

namespace {

// The first tool's hint says how to use it; caught with it in his hand the
// player can no longer use it, and the hint does not stay over the lose screen.
TEST(GameSceneLoseScreen, TheFirstToolsHintGoesWhenThePlayerIsCaughtWithTheToolInHand) {
    Play g({"hookFree", "diggedWall", "sawedDoor"});
    // He takes the file from the shelf as the enemy walks on in the hall,
    // then steps out in front of it with the file in his hand.
    ASSERT_TRUE(g.WaitForTheEnemyInTheHall());
    g.Take(2.4f, -3.0f, "Escape/Store/WoodFile");
    ASSERT_EQ(g.inventory().WoodFile, 1);
    SceneObject& hint = g.Obj("Canvas/ToolHint");
    ASSERT_TRUE(hint.activeInHierarchy()) << "the first tool's hint shows";
    ASSERT_TRUE(g.StandInFrontOfTheEnemy(4.0f)) << "not caught";
    g.Run(0.1f);
    EXPECT_EQ(g.inventory().WoodFile, 1) << "the file is still in his hand";
    EXPECT_FALSE(hint.activeInHierarchy()) << "the hint stays over the catch";
}

} // namespace
