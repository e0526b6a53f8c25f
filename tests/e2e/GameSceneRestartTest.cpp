// A restart after a catch is a reload of "GameScene" in the same game: the
// ad's cards come up first, and the player who closes them plays on with
// his own keys. Played as a desktop player plays it, with the keyboard and a
// captured mouse.

#include "tests/e2e/GameScenePlay.h"

#include "platform/ui/InterfaceSystem.h"

using namespace platform;
using gameplay::Play;

namespace {

bool Shown(Play& g, const std::string& path) {
    SceneObject* o = g.Find(path);
    return o && o->activeInHierarchy();
}

bool PointerFree(Play& g) {
    CursorState shown = g.e->Require<InterfaceSystem>().ShownCursor();
    return !shown.locked && shown.visible;
}

// An ad's card, the card that says none came, or the pause card under them.
bool CardUp(Play& g) {
    return Shown(g, "AdOverlay/Cover/Card") || Shown(g, "AdsController/PanelAdsNotLoaded") ||
           Shown(g, "AdsController/PanelPause");
}

// Closes every card in front of the game with E, as a player with his hand
// on the keys does, and says how many it took.
int CloseCardsWithE(Play& g) {
    int presses = 0;
    while (presses < 4 && CardUp(g)) {
        EXPECT_TRUE(PointerFree(g)) << "a card is up and the pointer cannot reach its button";
        g.Hold(Key::E, 0.1f);
        ++presses;
    }
    return presses;
}

TEST(GameSceneRestart, CaughtAndRestartedThePlayerClosesTheAdsCardsAndTakesAToolWithE) {
    Play g({"hookFree", "diggedWall", "sawedDoor"});
    // Out through the dug wall and the sawn cage door, into the hall right
    // in front of the enemy: seen and caught.
    ASSERT_TRUE(g.StepInFrontOfTheEnemy(10.0f)) << "not caught";
    EXPECT_FALSE(PointerFree(g)) << "the view still has the mouse while he is caught";

    // The lose screen comes behind an ad's card, the restart behind another.
    ASSERT_TRUE(g.RunUntil(10.0f, [&] { return CardUp(g); }));
    EXPECT_GE(CloseCardsWithE(g), 1);
    const int before = g.loads;
    ASSERT_TRUE(g.RunUntil(10.0f, [&] { return g.loads > before; })) << "no restart";
    g.e->RunFrame(gameplay::kDt);
    EXPECT_TRUE(g.e->input().cursor().locked) << "the new attempt captures the mouse for the view";
    EXPECT_TRUE(PointerFree(g)) << "but the card in front of it gets the pointer";
    ASSERT_TRUE(CardUp(g));
    EXPECT_GE(CloseCardsWithE(g), 1);
    EXPECT_FALSE(CardUp(g)) << "E closed them all";
    EXPECT_EQ(g.e->time().timeScale, 1.0f);
    EXPECT_FALSE(PointerFree(g)) << "with the cards gone the view has the mouse again";

    // The new attempt: the wood file lies on the store's shelf and E takes it.
    ASSERT_EQ(g.inventory().WoodFile, 0);
    g.Take(2.4f, -3.0f, "Escape/Store/WoodFile");
    EXPECT_EQ(g.inventory().WoodFile, 1) << "E takes the tool after the restart";
}

} // namespace
