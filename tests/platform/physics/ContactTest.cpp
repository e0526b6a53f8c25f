// Contact reports: trigger enter, a stay on every step, exit (also when a
// collider is disabled, its object deactivated or destroyed), collision
// enter once per contact with the relative speed, both sides informed.

#include "tests/platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

// Brings objects together by walking, teleporting or dropping them, then checks what the
// ContactLog on each side wrote down. An entry's text is the kind of event and the name of the
// other object, and counts add up over a whole test, so a second enter shows as 2. The pointers
// kept by the fixture refer to objects in the engine and must not be used once their object is
// destroyed.
class ContactTest : public PhysicsTest {
protected:
    void SetUp() override {
        // The base class goes first, since the lines below already use the engine.
        PhysicsTest::SetUp();
        MakeFloor(*engine);
        // A trigger box spanning x = 2 to 4. The player starts at x = 0, clear of it, so every
        // test begins without a contact.
        zone = &MakeBox(*engine, "Zone", Vec3(3, 1, 0), Vec3(2, 2, 2), true);
        zoneLog = &zone->AddComponent<ContactLog>();
        player = &MakePlayer(*engine, Vec3(0, 1.01f, 0));
        playerLog = player->GetComponent<ContactLog>();
        walker = player->GetComponent<Walker>();
    }
    SceneObject* zone = nullptr;
    ContactLog* zoneLog = nullptr;
    SceneObject* player = nullptr;
    ContactLog* playerLog = nullptr;
    Walker* walker = nullptr;
};

TEST_F(ContactTest, WalkingThroughAZoneGivesEnterAStayEachStepThenOneExit) {
    // At 0.04 units a step, 200 steps cover 8 units, well past the far edge at 4.5.
    walker->walk = Vec3(2, 0, 0); // through x = 1.5 .. 4.5 (with the radius)
    Steps(200);
    auto& e = zoneLog->entries;
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front().text, "enter:Player");
    EXPECT_EQ(e.back().text, "exit:Player");
    EXPECT_EQ(zoneLog->Count("enter:Player"), 1);
    EXPECT_EQ(zoneLog->Count("exit:Player"), 1);
    // One stay on every step between them, none missing, none doubled.
    for (std::size_t i = 1; i + 1 < e.size(); ++i) {
        EXPECT_EQ(e[i].text, "stay:Player");
        EXPECT_EQ(e[i].step, e[i - 1].step + 1);
    }
    EXPECT_EQ(e.back().step, e[e.size() - 2].step + 1);
    // The walk covers 3 units of overlap at 2 units/s: 75 steps.
    EXPECT_NEAR(static_cast<int>(e.size()), 75, 2);
    // The player's side hears the same, naming the zone.
    EXPECT_EQ(playerLog->Count("enter:Zone"), 1);
    EXPECT_EQ(playerLog->Count("stay:Zone"), zoneLog->Count("stay:Player"));
    EXPECT_EQ(playerLog->Count("exit:Zone"), 1);
}

TEST_F(ContactTest, ExitWhenTheZoneIsDisabledAndEnterWhenEnabledAgain) {
    player->transform().SetPosition(Vec3(3, 1.01f, 0));
    Steps(5);
    ASSERT_EQ(zoneLog->Count("enter:Player"), 1);
    zone->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(zoneLog->Count("exit:Player"), 1) << "at once, inside the call";
    EXPECT_EQ(playerLog->Count("exit:Zone"), 1);
    // Taken after the exit, so an equal count later proves that no further stay came in.
    int stays = zoneLog->Count("stay:Player");
    Steps(5);
    EXPECT_EQ(zoneLog->Count("stay:Player"), stays);
    // The player never left the spot, so enabling the collider must count as a fresh enter.
    zone->GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(2);
    EXPECT_EQ(zoneLog->Count("enter:Player"), 2);
}

TEST_F(ContactTest, ExitWhenThePlayerIsDeactivatedOrTheZoneDestroyed) {
    player->transform().SetPosition(Vec3(3, 1.01f, 0));
    Steps(5);
    player->SetActive(false);
    EXPECT_EQ(zoneLog->Count("exit:Player"), 1);
    EXPECT_EQ(playerLog->Count("exit:Zone"), 0) << "the inactive side hears nothing";
    player->SetActive(true);
    Steps(3);
    EXPECT_EQ(zoneLog->Count("enter:Player"), 2);
    engine->Destroy(*zone);
    Steps(1);
    // The earlier deactivation added no exit on this side, so the total is 1. Only the player's
    // log is read from here on, because the zone's went with the zone.
    EXPECT_EQ(playerLog->Count("exit:Zone"), 1);
    int stays = playerLog->Count("stay:Zone");
    Steps(5);
    EXPECT_EQ(playerLog->Count("stay:Zone"), stays);
}

TEST_F(ContactTest, TriggerOnABodyReportsToTheBodysOwnerToo) {
    SceneObject& crate = engine->CreateObject("Crate");
    crate.transform().SetPosition(Vec3(-3, 1, 0));
    auto& rb = crate.AddComponent<Rigidbody>();
    rb.SetKinematic(true);
    auto& crateLog = crate.AddComponent<ContactLog>();
    // The sensor is a trigger like the zone, so this also covers two triggers overlapping each
    // other.
    SceneObject& sensor = MakeBox(*engine, "Sensor", Vec3(-3, 1, 0), Vec3(1, 1, 1), true, &crate.transform());
    auto& sensorLog = sensor.AddComponent<ContactLog>();
    Steps(2);
    // Only the crate is moved; the sensor follows as its child.
    crate.transform().SetPosition(Vec3(3, 1, 0)); // into the zone
    Steps(2);
    EXPECT_EQ(crateLog.Count("enter:Zone"), 1);
    EXPECT_EQ(sensorLog.Count("enter:Zone"), 1);
    // The zone hears the name of the collider's own object, not that of the body's owner.
    EXPECT_EQ(zoneLog->Count("enter:Sensor"), 1);
}

TEST_F(ContactTest, ADroppedBoxReportsOneCollisionEnterWithItsImpactSpeed) {
    SceneObject& box = MakeBox(*engine, "Box", Vec3(-5, 2.5f, 0), Vec3(1, 1, 1));
    box.AddComponent<Rigidbody>();
    auto& boxLog = box.AddComponent<ContactLog>();
    auto& floorLog = engine->Find("Floor")->AddComponent<ContactLog>();
    // The fall takes about 0.64 s of these 3 s. The rest is spent lying on the floor, where a
    // resting contact must not report again.
    Steps(150); // falls 2 units, lands, rests
    EXPECT_EQ(boxLog.Count("collision:Floor"), 1);
    EXPECT_EQ(floorLog.Count("collision:Box"), 1);
    ASSERT_EQ(boxLog.collisions.size(), 1u);
    const Collision& c = boxLog.collisions[0];
    // Speed after a fall of h is sqrt(2 * g * h), here about 6.26. Gravity adds about 0.2 a step,
    // so the tolerance of 0.35 is less than two steps' worth.
    float expected = std::sqrt(2.0f * 9.81f * 2.0f);
    EXPECT_NEAR(c.relativeSpeed, expected, 0.35f);
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f) << "from the floor towards the box";
    EXPECT_EQ(c.object, engine->Find("Floor"));
    // Both sides must report the same impact speed, though only the box was moving.
    EXPECT_NEAR(floorLog.collisions[0].relativeSpeed, c.relativeSpeed, 1e-4f);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

} // namespace
} // namespace physics_test
