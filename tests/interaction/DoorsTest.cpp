// Doors on the enemy's round open while the enemy stands in their zone and
// close when it leaves; the player moves nothing; the unlocked metal door
// leaves the cycle.

#include "tests/interaction/ObjectsWorld.h"

#include "platform/anim/Animator.h"

using namespace platform;
using namespace objects_tests;

namespace {
void Place(World& w, SceneObject& o, Vec3 p) {
    o.transform().SetPosition(p);
    PhysicsOf(w.e()).SyncTransforms();
}
} // namespace

TEST(Doors, OpenForTheEnemyOnlyAndTheUnlockedMetalDoorStaysPut) {
    struct Case {
        const char* door;
        bool byEnemy;
        int doorOpened;
        bool opens;
    };
    const Case cases[] = {
        {"PatrolDoor", true, 0, true}, {"PatrolDoor", false, 0, false}, {"PatrolDoor", true, 1, true},
        {"MetalDoor", true, 0, true},  {"MetalDoor", true, 1, false},   {"MetalDoor", false, 0, false},
    };
    for (const Case& c : cases) {
        World w = LoadWorld();
        w.save->doorOpened = c.doorOpened;
        SceneObject& door = w.Obj(c.door);
        auto* anim = door.GetComponent<Animator>();
        SceneObject& visitor = c.byEnemy ? *w.enemy : *w.player;
        std::string what = std::string(c.door) + (c.byEnemy ? " enemy" : " player") + " checkpoint " +
                           std::to_string(c.doorOpened);
        Vec3 away = visitor.transform().position();
        Place(w, visitor, door.transform().position() + Vec3(0, 0.05f, 0));
        w.Frames(3);
        EXPECT_EQ(anim->GetBool("Open"), c.opens) << what;
        if (c.doorOpened == 1 && std::string(c.door) == "MetalDoor") {
            // Held open by the unlock: the enemy leaving does not close it.
            anim->SetBool("Open", true);
        }
        Place(w, visitor, away);
        w.Frames(3);
        EXPECT_EQ(anim->GetBool("Open"), c.doorOpened == 1 && std::string(c.door) == "MetalDoor") << what;
    }
}
