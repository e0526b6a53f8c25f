// The prison's atmosphere in the real "GameScene": the storm flashing through
// the barred windows, the hall's hum, the rain following the player along
// the outer wall, and the sounds of taking and dropping things.

#include "tests/e2e/GameScenePlay.h"

#include "ambience/Thunder.h"
#include "interaction/PlayerViewRay.h"

#include "platform/audio/AudioSource.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/MeshRenderer.h"

using namespace platform;
using gameplay::Play;

namespace {

TEST(GameSceneAmbience, TheStormFlashesThroughTheWindowsAndThundersOneAtATime) {
    Play g;
    SceneObject& sound = g.Obj("Storm/ThunderSound");
    auto& thunder = *g.Obj("Storm").GetComponent<game::Thunder>();
    ASSERT_EQ(thunder.Lightning.size(), 4u) << "a flash at each barred window";
    ASSERT_TRUE(g.RunUntil(21.0f, [&] { return sound.activeSelf(); })) << "no thunder within the longest wait";
    EXPECT_TRUE(sound.GetComponent<AudioSource>()->isPlaying()) << "the thunder is heard";
    for (SceneObject* flash : thunder.Lightning) {
        EXPECT_TRUE(flash->activeSelf()) << flash->path();
        EXPECT_GT(flash->GetComponent<Light>()->intensity, 5.0f) << flash->path();
    }
    // The flash sequence re-flashes with the overlay darkened over the view,
    // and ends with the lights off; no second thunder while the first sounds.
    MeshRenderer& overlay =
        *g.Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/LightningShadow").GetComponent<MeshRenderer>();
    float darkest = 0.0f;
    int starts = 0;
    bool was = true;
    ASSERT_TRUE(g.RunUntil(30.0f, [&] {
        darkest = std::max(darkest, overlay.color.w);
        starts += !was && sound.activeSelf();
        was = sound.activeSelf();
        return !sound.activeSelf();
    }));
    EXPECT_EQ(starts, 0);
    EXPECT_NEAR(darkest, 0.6f, 0.05f);
    g.Run(3.0f);
    for (SceneObject* flash : thunder.Lightning) {
        EXPECT_FALSE(flash->activeSelf()) << flash->path() << " still lit after the sequence";
    }
}

TEST(GameSceneAmbience, TheHallHumsOutOfStepAndTheRainFollowsThePlayerAlongTheWall) {
    Play g;
    auto& west = *g.Obj("HallSounds/HumWest").GetComponent<AudioSource>();
    auto& east = *g.Obj("HallSounds/HumEast").GetComponent<AudioSource>();
    EXPECT_TRUE(west.isPlaying());
    EXPECT_TRUE(east.isPlaying());
    EXPECT_GT(std::abs(west.time() - east.time()), 0.1f) << "the hall's sounds start at their own points";

    SceneObject& rain = g.Obj("HallSounds/StormOutside");
    const Vec3 at = rain.transform().position();
    for (auto [z, expected] : {std::pair{-3.0f, -3.0f}, std::pair{8.0f, 8.0f}, std::pair{14.0f, 12.0f}}) {
        g.Stand(0.0f, z);
        g.e->RunFrame(gameplay::kDt);
        EXPECT_FLOAT_EQ(rain.transform().position().z, expected) << z;
        EXPECT_FLOAT_EQ(rain.transform().position().x, at.x);
    }
}

TEST(GameSceneAmbience, TakingAToolAndThrowingATinCanAreHeard) {
    Play g;
    g.enemy().SetActive(false); // about the sounds, not the enemy
    SceneObject& take = g.Obj("PlayerSounds/TakeSound");
    EXPECT_FALSE(take.activeSelf());
    g.Take(-5.9f, -1.2f, "Escape/Cell/Spoon");
    ASSERT_EQ(g.inventory().Spoon, 1);
    EXPECT_TRUE(take.activeSelf()) << "the spoon is heard taken";
    g.Run(take.GetComponent<AudioSource>()->clip->length() + 0.1f);
    EXPECT_FALSE(take.activeSelf()) << "the sound object goes off after its clip";

    // The tin can in the hall: grabbed, thrown, it clanks on the floor.
    SceneObject& can = g.Obj("Escape/Hall/TinCan");
    SceneObject& clank = g.Obj("Escape/Hall/TinCan/Clank");
    g.Take(-5.0f, 4.6f, "Escape/Hall/TinCan");
    ASSERT_TRUE(g.player().GetComponent<game::PlayerViewRay>()->Grabed) << "the can was not grabbed";
    g.Hold(Key::G, 0.7f);
    bool flew = false;
    EXPECT_TRUE(g.RunUntil(3.0f, [&] {
        flew = flew || can.CompareTag("ImpactSound");
        return clank.activeSelf();
    })) << "the thrown can made no sound; it flew: " << flew;
    EXPECT_TRUE(g.RunUntil(3.0f, [&] { return can.CompareTag("Throwing"); })) << "the can at rest can be taken again";
}

} // namespace
