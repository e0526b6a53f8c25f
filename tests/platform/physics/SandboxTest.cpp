// The sandbox scene with the real content: loose bodies come to rest on the
// floor, the hinged door stays on its hinge, and the player's mover passes
// the low passage only crouched.

#include "tests/platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

TEST(SandboxTest, BodiesRestAndTheLowPassageNeedsACrouch) {
    auto engine = testing_support::MakeEngine();
    engine->LoadSceneNow("Sandbox");
    SceneObject& p = engine->CreateObject("Tester");
    p.transform().SetPosition(Vec3(5, 0.95f, 6.3f));
    auto& mover = p.AddComponent<CharacterMover>();
    mover.SetRadius(0.4f);
    mover.SetHeight(1.8f);
    auto& walker = p.AddComponent<Walker>();
    walker.walk = Vec3(0, 0, 2);
    testing_support::RunFrames(*engine, 100);
    for (const char* name : {"Props/Crate1", "Props/Crate2", "Props/Crate3", "Props/Ball", "PushBox"}) {
        SCOPED_TRACE(name);
        SceneObject* o = engine->Find(name);
        ASSERT_NE(o, nullptr);
        EXPECT_GT(o->transform().position().y, 0.1f);
        EXPECT_LT(o->transform().position().y, 1.0f);
        EXPECT_LT(glm::length(o->GetComponent<Rigidbody>()->velocity()), 0.05f) << "at rest";
    }
    SceneObject* door = engine->Find("Door");
    EXPECT_LT(glm::length(door->transform().position() - Vec3(-6, 0, 8)), 0.02f) << "on its hinge";
    EXPECT_LT(p.transform().position().z, 7.5f - 0.4f + 1e-3f) << "standing, the low ceiling stops it";
    p.transform().SetLocalScale(Vec3(1, 0.3f, 1));
    testing_support::RunFrames(*engine, 100);
    EXPECT_GT(p.transform().position().z, 9.0f) << "crouched it passes";
}

} // namespace
} // namespace physics_test
