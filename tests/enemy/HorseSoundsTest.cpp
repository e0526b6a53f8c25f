// The enemy's voice slots through the engine's delayed calls and audio
// sources: each slot is on for exactly its clip's length.

#include "tests/enemy/EnemyArena.h"

#include "platform/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;
using namespace enemy_tests;

namespace {

using Play = void (game::HorseSounds::*)();
const Play kSlots[6] = {&game::HorseSounds::Sound,  &game::HorseSounds::Sound1, &game::HorseSounds::Sound2,
                        &game::HorseSounds::Sound3, &game::HorseSounds::Sound4, &game::HorseSounds::Sound5};

float ClipLength(SceneObject& slot) {
    return slot.GetComponent<AudioSource>()->clip->length();
}

TEST(HorseSounds, EachSlotSoundsForExactlyItsClipsLength) {
    for (int n = 0; n < 6; ++n) {
        Arena a = LoadArena();
        a.Frames(1);
        SceneObject& slot = *a.voice->Sounds[static_cast<std::size_t>(n)];
        ASSERT_FALSE(slot.activeSelf()) << n;
        double start = a.now();
        double end = start + ClipLength(slot);
        (a.voice->*kSlots[n])();
        EXPECT_TRUE(slot.activeSelf()) << n;
        EXPECT_TRUE(slot.GetComponent<AudioSource>()->isPlaying()) << n;
        // On through every frame that ends before the clip does...
        while (a.now() + kStep < end - 1e-6) {
            a.Frames(1);
            ASSERT_TRUE(slot.activeSelf()) << "slot " << n << " at " << a.now() - start;
        }
        // ...and off in the frame that reaches its end.
        a.Frames(1);
        if (a.now() < end - 1e-6) {
            EXPECT_TRUE(slot.activeSelf()) << n;
            a.Frames(1);
        }
        EXPECT_FALSE(slot.activeSelf()) << "slot " << n << " at " << a.now() - start;
        for (int other = 0; other < 6; ++other) {
            EXPECT_FALSE(a.voice->Sounds[static_cast<std::size_t>(other)]->activeSelf()) << n << "/" << other;
        }
    }
}

TEST(HorseSounds, ASecondCallWhileSoundingNeitherRestartsNorProlongsIt) {
    Arena a = LoadArena();
    a.Frames(1);
    SceneObject& slot = *a.voice->Sounds[1];
    auto* source = slot.GetComponent<AudioSource>();
    float length = ClipLength(slot);
    double start = a.now();
    a.voice->Sound1();
    a.Seconds(0.5f);
    float into = source->time();
    EXPECT_GT(into, 0.4f);
    a.voice->Sound1(); // still on: the object stays on and the cry goes on
    EXPECT_TRUE(slot.activeSelf());
    EXPECT_GE(source->time(), into);
    // The first switch-off ends it on time...
    while (a.now() < start + length - 1e-6) {
        a.Frames(1);
    }
    EXPECT_FALSE(slot.activeSelf());
    // ...and the second finds it off and leaves it off.
    a.Seconds(1.0f);
    EXPECT_FALSE(slot.activeSelf());
}

TEST(HorseSounds, DifferentSlotsOverlap) {
    Arena a = LoadArena();
    a.Frames(1);
    a.voice->Sound2();
    a.Frames(5);
    a.voice->Sound3();
    a.Frames(5);
    EXPECT_TRUE(a.voice->Sounds[2]->activeSelf());
    EXPECT_TRUE(a.voice->Sounds[3]->activeSelf());
    a.Seconds(2.0f); // longer than both clips
    EXPECT_FALSE(a.voice->Sounds[2]->activeSelf());
    EXPECT_FALSE(a.voice->Sounds[3]->activeSelf());
}

} // namespace
