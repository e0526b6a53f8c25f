// The lose screen's hint: enabling the screen shows the hint object of the
// index that the game's enemy body holds.

#include "tests/enemy/EnemyArena.h"

#include "enemy/LoseHints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using namespace enemy_tests;

namespace {

TEST(LoseHints, EnablingTheScreenShowsTheHintOfTheEnemysIndex) {
    Arena a = LoadArena();
    SceneObject& screen = a.e().CreateObject("LoseScreen");
    screen.SetActive(false);
    std::vector<SceneObject*> hints;
    for (int i = 0; i < 7; ++i) {
        SceneObject& h = a.e().CreateObject("Hint" + std::to_string(i), &screen.transform());
        h.SetActive(false);
        hints.push_back(&h);
    }
    screen.AddComponent<game::LoseHints>().Hints = platform::RefsTo(hints);

    auto active = [&] {
        std::string s;
        for (SceneObject* h : hints) {
            s += h->activeSelf() ? '1' : '0';
        }
        return s;
    };
    a.body->LoseHints = 4;
    screen.SetActive(true);
    EXPECT_EQ(active(), "0000100");

    // Each showing adds the hint of its moment; earlier ones stay as they are.
    screen.SetActive(false);
    a.body->LoseHints = 0;
    screen.SetActive(true);
    EXPECT_EQ(active(), "1000100");
}

} // namespace
