// The player double of the cutscene: the enemy touching it ends the
// cutscene and catches the player where the double stood.

#include "tests/flow/CutsceneWorld.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace cutscene_tests;

namespace {

TEST(PlayerScene, EnemyTouchingTheDoubleCatchesThePlayer) {
    struct Case {
        const char* name;
        bool pc;
        const char* tag;
        bool caught;
    };
    const Case cases[] = {
        {"phone", false, "Enemy", true},
        {"desktop", true, "Enemy", true},
        {"not the enemy", false, "Untagged", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutsceneWorld w;
        w.fpc->PcControls = c.pc;
        w.fpc->SetEnabled(true);
        w.enemy->SetTag(c.tag);
        w.Start();
        w.Seconds(1.0f);
        Vec3 at = w.twin->transform().position();
        w.enemy->transform().SetPosition(at + Vec3(3, 0, 0));
        w.enemy->GetComponent<Rigidbody>()->SetVelocity(Vec3(-6, 0, 0));
        w.engine->RunFrame(0.02f);
        w.engine->RunFrame(0.02f);
        for (int i = 0; i < 30 && w.twin->activeSelf(); ++i) {
            w.engine->RunFrame(0.02f);
        }
        auto* lose = w.player->GetComponent<game::LosePlayer>();
        EXPECT_EQ(!w.twin->activeSelf(), c.caught);
        EXPECT_EQ(lose->Catched, c.caught);
        EXPECT_EQ(w.player->activeSelf(), c.caught);
        EXPECT_EQ(w.fpc->enabled(), !c.caught);
        EXPECT_EQ(w.player->GetComponent<game::ForCamRotate>()->enabled(), !c.caught);
        EXPECT_EQ(w.controls->activeSelf(), !(c.caught && !c.pc));
        if (c.caught) {
            // Placed where the double stood when caught (the walk goes on by a frame or so).
            EXPECT_LT(glm::length(w.player->transform().position() - w.twin->transform().position()), 0.1f);
            EXPECT_GT(w.player->transform().position().x, 5.0f);
        }
    }
}

} // namespace
