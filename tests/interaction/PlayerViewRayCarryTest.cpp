// Carrying: grabbing throwables and dirt, putting down, charged throws and
// the mug that is always thrown.

#include "tests/interaction/LookRayRoom.h"

#include "interaction/GrabBody.h"

#include <gtest/gtest.h>

#include <string>

namespace lookray_tests {
namespace {

using platform::Key;
using platform::Vec3;

float Distance(platform::SceneObject& a, platform::SceneObject& b) {
    return glm::distance(a.transform().position(), b.transform().position());
}

// The parameter is the control mode handed to LoadRoom: true for desktop, false for phone.
class Carry : public ::testing::TestWithParam<bool> {};

TEST_P(Carry, ThrowableIsHeldSmallAndPutDownAtItsOwnScale) {
    Room r = LoadRoom(GetParam());
    platform::SceneObject& crate = r.Obj("Crate");
    r.Aim("Crate");
    r.Tap(Key::E);
    EXPECT_TRUE(r.ray->Grabed);
    EXPECT_EQ(r.ray->Throwing, &crate);
    EXPECT_EQ(crate.transform().parent(), &r.Obj("GrabPoint").transform());
    EXPECT_EQ(crate.transform().localScale(), Vec3(0.6f));
    // The crate's own scale of 2 is remembered while it is held at 0.6, and putting it down
    // restores it from there.
    EXPECT_FLOAT_EQ(r.ray->currentSizeThrowingObj, 2.0f);
    // While carried, the crate is kinematic and its collider is off, so physics does not move it
    // and the look ray cannot hit it. Letting go must undo both.
    EXPECT_TRUE(crate.GetComponent<platform::Rigidbody>()->isKinematic());
    EXPECT_FALSE(crate.GetComponent<platform::Collider>()->enabled());
    EXPECT_TRUE(r.fpc->Active);
    // The put button belongs to the phone controls, so it shows only when the parameter is false.
    EXPECT_EQ(r.Obj("Controls/Put").activeSelf(), !GetParam());

    // The ray leaves the carried object alone when it looks elsewhere.
    r.Aim("Wall");
    EXPECT_EQ(r.ray->Throwing, &crate);

    // A short press of the put key: put down at the drop point.
    r.Press(Key::G);
    // 0.3 s is 19 frames of 1/64 s, well short of the half second that would turn the press into a
    // throw, so the release puts the crate down.
    r.Seconds(0.3f);
    r.Release(Key::G);
    EXPECT_FALSE(r.ray->Grabed);
    EXPECT_EQ(r.ray->Throwing, nullptr);
    EXPECT_EQ(crate.transform().parent(), nullptr);
    EXPECT_EQ(crate.transform().localScale(), Vec3(2.0f));
    EXPECT_LT(Distance(crate, r.Obj("DropPoint")), 0.1f);
    EXPECT_FALSE(crate.GetComponent<platform::Rigidbody>()->isKinematic());
    EXPECT_TRUE(crate.GetComponent<platform::Collider>()->enabled());
    EXPECT_FALSE(r.fpc->Active);
    EXPECT_FALSE(r.Obj("Controls/Put").activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Modes, Carry, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             // Names the two runs by control mode instead of by a bare index.
                             return p.param ? "Desktop" : "Phone";
                         });

TEST(CarryScale, ScaleIsTakenAsUniformFromItsX) {
    Room r = LoadRoom(true);
    platform::SceneObject& crate = r.Obj("Crate");
    // One float remembers the size, taken from x. A crate of (1, 2, 1) therefore comes back as (1,
    // 1, 1), and its greater height is lost.
    crate.transform().SetLocalScale(Vec3(1, 2, 1));
    r.Aim("Crate");
    r.Tap(Key::E);
    ASSERT_TRUE(r.ray->Grabed);
    // A tap is two frames, about 0.03 s, so this puts the crate down and does not throw it.
    r.Tap(Key::G);
    EXPECT_EQ(crate.transform().localScale(), Vec3(1.0f));
}

TEST(Throwing, HoldingThePutKeyHalfASecondThrowsFromTheThrowPoint) {
    Room r = LoadRoom(true);
    platform::SceneObject& crate = r.Obj("Crate");
    platform::SceneObject& from = r.Obj("ThrowPoint");
    r.Aim("Crate");
    r.Tap(Key::E);
    r.Press(Key::G);
    // 0.45 s rounds to 29 frames, or 0.453 s, which is just short of the half second. The next
    // 0.08 s adds 5 frames and brings the hold to about 0.53 s, so the throw comes while the key
    // is still down.
    r.Seconds(0.45f);
    EXPECT_TRUE(r.ray->Grabed); // still charging
    r.Seconds(0.08f);
    EXPECT_FALSE(r.ray->Grabed);
    EXPECT_EQ(crate.transform().parent(), nullptr);
    EXPECT_EQ(crate.transform().localScale(), Vec3(2.0f));
    // The crate has been flying for a few frames by now, so it is only near the throw point and
    // not on it.
    EXPECT_LT(Distance(crate, from), 0.5f);
    // The impulse: ThrowForce along the throw point's forward axis.
    Vec3 v = crate.GetComponent<platform::Rigidbody>()->velocity();
    float mass = crate.GetComponent<platform::Rigidbody>()->mass();
    // An impulse divided by the mass gives the starting speed. The factor 0.8 leaves room for what
    // the frames since the throw have changed.
    EXPECT_GT(glm::dot(v, from.transform().forward()), 0.8f * r.ray->ThrowForce / mass);
    EXPECT_FALSE(r.fpc->Active);

    r.Seconds(0.1f);
    r.Release(Key::G); // nothing carried any more: the release changes nothing
    // A put-down would have moved the crate to the drop point. Being more than one unit away shows
    // that the late release did not do so.
    EXPECT_GT(Distance(crate, r.Obj("DropPoint")), 1.0f);
}

TEST(Throwing, TheMugIsThrownOnThePressAndNeverPutDown) {
    // The mug has two ways out of the hand, the put key and the action key over nothing usable.
    // Each gets a fresh room, since a thrown mug cannot be thrown again.
    for (const char* how : {"G", "E over nothing"}) {
        SCOPED_TRACE(how);
        Room r = LoadRoom(true);
        platform::SceneObject& mug = r.Obj("Mug");
        float scale = mug.transform().localScale().x;
        r.Aim("Mug");
        r.Tap(Key::E);
        ASSERT_TRUE(r.ray->Grabed);
        // Unlike the crate, the mug hangs on a point of its own and keeps its scale.
        EXPECT_EQ(mug.transform().parent(), &r.Obj("MugPoint").transform());
        EXPECT_FLOAT_EQ(mug.transform().localScale().x, scale);
        if (std::string(how) == "G") {
            r.Press(Key::G);
        } else {
            // The eyes must leave every usable thing first, because over a target key E acts on
            // that target instead of letting go.
            r.Aim("Wall");
            r.Press(Key::E);
        }
        // Only the press has run, with no hold and no release, so the mug needs no charging.
        EXPECT_FALSE(r.ray->Grabed);
        EXPECT_EQ(mug.transform().parent(), nullptr);
        EXPECT_LT(Distance(mug, r.Obj("ThrowPoint")), 0.5f);
        EXPECT_GT(glm::dot(mug.GetComponent<platform::Rigidbody>()->velocity(),
                           r.Obj("ThrowPoint").transform().forward()),
                  1.0f);
    }
}

// Holding a crate sets Active, and letting go normally clears it. Once HomeDoorOpened is set,
// letting go leaves the flag as it was, so the expected value equals the loop variable.
TEST(Carrying, AfterTheHomeDoorOpensPutAndThrowLeaveTheActiveFlag) {
    for (bool homeDoorOpened : {false, true}) {
        SCOPED_TRACE(homeDoorOpened ? "home door open" : "home door shut");
        Room r = LoadRoom(true);
        r.ray->HomeDoorOpened = homeDoorOpened;
        r.Aim("Crate");
        r.Tap(Key::E);
        ASSERT_TRUE(r.fpc->Active);
        r.Tap(Key::G);
        EXPECT_EQ(r.fpc->Active, homeDoorOpened);
    }
}

TEST(Carrying, GrabbingAThrowableOrDirtDropsTheToolInHand) {
    for (const char* what : {"Crate", "DirtHeap/DirtPiece"}) {
        SCOPED_TRACE(what);
        Room r = LoadRoom(true);
        r.Take("Spoon");
        ASSERT_EQ(r.inv->Spoon, 1);
        r.Aim(what);
        r.Tap(Key::E);
        EXPECT_TRUE(r.ray->Grabed);
        // Dropping the tool must take back its counter as well as its parent. Otherwise the
        // inventory would still count a spoon that lies on the floor.
        EXPECT_EQ(r.inv->Spoon, 0);
        EXPECT_EQ(r.Obj("Spoon").transform().parent(), nullptr);
    }
}

TEST(Dirt, PickingUpCarriesTheWholeHeapUntilItIsHidden) {
    Room r = LoadRoom(false);
    platform::SceneObject& heap = r.Obj("DirtHeap");
    platform::SceneObject& piece = r.Obj("DirtHeap/DirtPiece");
    // The ray rests on the piece, but what gets carried is its parent, the heap. The colliders of
    // both must go off, or the carried dirt could still be hit.
    r.Aim("DirtHeap/DirtPiece");
    r.Tap(Key::E);
    EXPECT_TRUE(r.ray->Grabed);
    EXPECT_TRUE(r.ray->DirtGrabed);
    EXPECT_EQ(r.ray->GrabedDirt, &heap);
    EXPECT_EQ(r.inv->Dirt, 1);
    EXPECT_EQ(heap.transform().parent(), &r.Obj("TakeDirtPoint").transform());
    EXPECT_LT(Distance(heap, r.Obj("TakeDirtPoint")), 1e-3f);
    EXPECT_FALSE(piece.GetComponent<platform::Collider>()->enabled());
    EXPECT_FALSE(heap.GetComponent<platform::Collider>()->enabled());
    EXPECT_FALSE(r.fpc->Active);                      // dirt is not held in view
    EXPECT_FALSE(r.Obj("Controls/Put").activeSelf()); // and shows no put control

    // A second heap cannot be picked up, and the put key does not let go.
    r.Aim("DirtHeap2/DirtPiece");
    r.Tap(Key::E);
    EXPECT_EQ(r.ray->GrabedDirt, &heap);
    EXPECT_EQ(r.Obj("DirtHeap2").transform().parent(), nullptr);
    // Dirt is let go neither by the key nor by the phone button's handler, so both are tried
    // before the state is checked again.
    r.Tap(Key::G);
    r.ray->ThrowClick(); // the phone's put button, released
    EXPECT_TRUE(r.ray->Grabed);
    EXPECT_TRUE(r.ray->DirtGrabed);
    EXPECT_EQ(r.inv->Dirt, 1);
    EXPECT_EQ(heap.transform().parent(), &r.Obj("TakeDirtPoint").transform());
    r.Tap(Key::E); // still busy: the second heap stays where it lies
    EXPECT_EQ(r.Obj("DirtHeap2").transform().parent(), nullptr);
}

TEST(GrabBodyBehaviour, SwapsTheLyingBodyForTheCarriedOne) {
    Room r = LoadRoom(true);
    // LoadRoom runs no frame, so one is run here to let the scene's objects start before
    // grabBody() is called directly.
    r.Frames(1);
    platform::SceneObject& lying = r.Obj("LyingBody");
    lying.GetComponent<game::GrabBody>()->grabBody();
    EXPECT_FALSE(lying.activeSelf());
    EXPECT_TRUE(r.Obj("BodyParent").activeSelf());
}

} // namespace
} // namespace lookray_tests

namespace lookray_tests {
namespace {

// The phone buttons, pressed with a finger through the interface.
constexpr platform::Vec2 kActionButton{1024.0f, 180.0f}; // right, low
constexpr platform::Vec2 kPutButton{256.0f, 180.0f};     // left, low

TEST(PhoneButtons, ActionButtonTakesAndPutButtonChargesAThrow) {
    Room r = LoadRoom(false);
    platform::SceneObject& crate = r.Obj("Crate");
    r.Aim("Crate");
    // The finger presses a place on the screen and not an object, so the control must be showing
    // there before the press.
    ASSERT_TRUE(r.Obj("Controls/ActionButton").activeSelf());
    r.input().PointerDown(1, kActionButton);
    r.Frames(1);
    r.input().PointerUp(1, kActionButton);
    r.Frames(1);
    ASSERT_TRUE(r.ray->Grabed);
    ASSERT_TRUE(r.Obj("Controls/Put").activeSelf());

    // A short tap on the put button puts the crate down...
    r.input().PointerDown(2, kPutButton);
    // 0.2 s is 13 frames, below the half second of a throw, so lifting the finger puts the crate
    // down.
    r.Seconds(0.2f);
    r.input().PointerUp(2, kPutButton);
    r.Frames(1);
    EXPECT_FALSE(r.ray->Grabed);
    EXPECT_LT(glm::distance(crate.transform().position(), r.Obj("DropPoint").transform().position()), 0.1f);
    EXPECT_FALSE(r.Obj("Controls/Put").activeSelf());
}

TEST(PhoneButtons, HoldingTheActionButtonRunsTheHeldAction) {
    Room r = LoadRoom(false);
    r.Aim("Chest");
    r.input().PointerDown(1, kActionButton);
    r.Frames(1);
    EXPECT_TRUE(r.ray->isPressed);
    // The chest needs a full second, so lifting the finger after about half of it cancels the
    // action and the chest stays shut.
    r.Seconds(0.5f);
    r.input().PointerUp(1, kActionButton);
    r.Frames(1);
    EXPECT_FALSE(r.ray->isPressed);
    EXPECT_FALSE(r.Action("Chest").isOpen());
}

} // namespace
} // namespace lookray_tests
