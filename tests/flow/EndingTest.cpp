// The exit trigger: only the player's arrival shows the win screen, stops
// the view and frees the cursor, and nothing is recorded.

#include "tests/support/EngineFixture.h"

#include "flow/Ending.h"
#include "player/FirstPersonController.h"

#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Ending, OnlyThePlayerArrivingWins) {
    // The three runs differ only in the tag, so the tag alone must decide. The other two walk the
    // same path into the trigger and must leave everything as it was.
    for (const char* tag : {"Player", "Enemy", "Untagged"}) {
        SCOPED_TRACE(tag);
        auto engine = testing_support::MakeEngine();
        SceneObject& win = engine->CreateObject("WinScreen");
        win.SetActive(false);
        SceneObject& exit = engine->CreateObject("Exit");
        exit.transform().SetPosition(Vec3(0, 1, 5));
        exit.AddComponent<BoxCollider>().SetTrigger(true);
        exit.AddComponent<game::Ending>().WinScreen = &win;

        SceneObject& walker = engine->CreateObject("Walker");
        walker.SetTag(tag);
        walker.transform().SetPosition(Vec3(0, 1, 0));
        auto& body = walker.AddComponent<Rigidbody>();
        // Without gravity the walker stays at the height of the trigger instead of falling on the
        // way.
        body.SetUseGravity(false);
        walker.AddComponent<SphereCollider>();
        auto& fpc = walker.AddComponent<game::FirstPersonController>();
        fpc.SetEnabled(false); // only its flags are read here
        // The cursor starts captured, so that freeing it is a visible change for the player and
        // staying captured means something for the others.
        engine->input().cursor().locked = true;
        engine->input().cursor().visible = false;
        testing_support::RunFrames(*engine, 1);
        // At 5 units/s for 1.2 s the walker covers about 6 units from z = 0, enough to reach the
        // trigger centred at z = 5.
        body.SetVelocity(Vec3(0, 0, 5));
        testing_support::RunSeconds(*engine, 1.2f);

        // Made into a string so that the text is compared and not the two pointers.
        bool won = std::string(tag) == "Player";
        EXPECT_EQ(win.activeSelf(), won);
        EXPECT_EQ(fpc.LockRotateView, won);
        EXPECT_EQ(fpc.m_MouseLook.lockCursor, !won);
        EXPECT_EQ(engine->input().cursor().locked, !won);
        EXPECT_EQ(engine->input().cursor().visible, won);
    }
}

} // namespace
