// Sound in space in the real level: the enemy's steps are heard from his
// side of the player, fainter from farther off, and still through a wall;
// in the headless mixer and on the window's real output (OpenAL Soft,
// recorded by its wave writer).

#include "tests/e2e/GameScenePlay.h"

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "tests/support/WaveOutput.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Left and right peaks of what the player hears over `frames` frames.
std::pair<float, float> Heard(Engine& e, int frames) {
    SilentAudioBackend* out = e.Require<Mixer>().silentBackend();
    out->ClearRecording();
    out->SetRecording(true);
    for (int i = 0; i < frames; ++i) {
        e.RunFrame(0.02f);
    }
    out->SetRecording(false);
    return out->ChannelPeaks();
}

/// The real level with only the enemy's step sounding: every other sound
/// (the thunder, the ambience, his voice) switched off, and the enemy
/// standing where he is put (no round, no walk, no steps of his own).
struct LoneStep {
    gameplay::Play p;
    Engine& e = *p.e;
    SceneObject& head;
    AudioSource* steps;
    AudioClip& step;

    LoneStep()
        : head(MainCamera(e)->object()), steps(p.enemy().GetComponent<AudioSource>()),
          step(e.Require<AudioLibrary>().Get("EnemyStep1")) {
        for (AudioSource* s : e.FindComponents<AudioSource>()) {
            s->Stop();
            s->SetEnabled(s == steps);
        }
        for (const auto& c : p.enemy().components()) {
            if (c.get() != steps && !dynamic_cast<Collider*>(c.get()) && !dynamic_cast<Rigidbody*>(c.get())) {
                c->SetEnabled(false);
            }
        }
        p.enemy().GetComponent<Rigidbody>()->SetKinematic(true);
    }

    /// One step on the floor at a place right and ahead of the head.
    void StepAt(Vec3 offsetRightAhead) {
        Vec3 at = head.transform().position() + head.transform().right() * offsetRightAhead.x +
                  Vec3(0.0f, -1.5f, 0.0f) + head.transform().forward() * offsetRightAhead.z;
        p.enemy().transform().SetPosition(at);
        steps->PlayOneShot(&step);
    }
    float Distance() const { return glm::length(p.enemy().transform().position() - head.transform().position()); }
    /// A wall between the head and the place behind it, `far` away.
    bool WallBehind(float far) {
        return e.Require<PhysicsWorld>().Raycast(head.transform().position(), -head.transform().forward(), far).has_value();
    }
};

TEST(GameSceneSound, TheEnemysStepsComeFromHisSideAndFadeWithDistance) {
    LoneStep w;
    auto stepAt = [&](Vec3 offsetRightAhead) {
        w.steps->Stop();
        w.StepAt(offsetRightAhead);
        return Heard(w.e, 10);
    };
    auto [nearLeft, nearRight] = stepAt({3.0f, 0.0f, 0.0f});
    EXPECT_GT(nearRight, 0.01f) << "the step is heard";
    EXPECT_LT(nearLeft, nearRight * 0.25f) << "a step on the right is heard on the right";
    auto [leftLeft, leftRight] = stepAt({-3.0f, 0.0f, 0.0f});
    EXPECT_LT(leftRight, leftLeft * 0.25f) << "and one on the left, on the left";
    auto [farLeft, farRight] = stepAt({6.0f, 0.0f, 0.0f});
    EXPECT_LT(farRight, nearRight * 0.7f) << "twice as far is fainter";
    EXPECT_GT(farRight, nearRight * 0.3f);
    // Through the cell's wall into the hall, the step still sounds.
    ASSERT_TRUE(w.WallBehind(6.0f));
    auto [wallLeft, wallRight] = stepAt({0.0f, 0.0f, -6.0f});
    EXPECT_GT(wallLeft + wallRight, 0.005f);
}

TEST(GameSceneSound, OnTheRealOutputTheStepsComeFromTheirSideFadeByDistanceAndSoundThroughAWall) {
    testing_support::WaveOutput wave;
    LoneStep w;
    struct Heard {
        float left;
        float right;
        float distance; // from the head to the step
        float seconds;  // how long it played, in real time
    };
    // One step recorded alone on the window's output.
    auto stepAt = [&](Vec3 offsetRightAhead) {
        wave.Open(w.e);
        w.StepAt(offsetRightAhead);
        EXPECT_TRUE(w.steps->isPlaying());
        auto start = std::chrono::steady_clock::now();
        testing_support::WaveOutput::RunUntil(w.e, [&] { return !w.steps->isPlaying(); }, 3.0);
        EXPECT_FALSE(w.steps->isPlaying()) << "the output reports the step's end";
        float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the last of it reaches the file
        auto [left, right] = testing_support::WaveOutput::Peaks(wave.Close(w.e));
        return Heard{left, right, w.Distance(), seconds};
    };
    Heard left3 = stepAt({-3.0f, 0.0f, 0.0f});
    EXPECT_GT(left3.left, 0.02f) << "the step is heard";
    EXPECT_LT(left3.right, left3.left * 0.25f) << "a step on the left is heard on the left";
    Heard left6 = stepAt({-6.0f, 0.0f, 0.0f});
    // The steps' source is at full volume within 1.5 units, then halves with
    // each doubling of the distance.
    EXPECT_NEAR(left6.left / left3.left, left3.distance / left6.distance, 0.05f) << "twice as far, half as loud";
    Heard right3 = stepAt({3.0f, 0.0f, 0.0f});
    EXPECT_LT(right3.left, right3.right * 0.25f) << "and one on the right, on the right";
    // Behind the player, through the cell's wall into the hall: heard in
    // both ears alike, and playing to its end as in the open.
    ASSERT_TRUE(w.WallBehind(6.0f)) << "a wall stands between the head and the step";
    Heard wall = stepAt({0.0f, 0.0f, -6.0f});
    EXPECT_GT(wall.left, 0.1f * left3.left);
    EXPECT_NEAR(wall.left, wall.right, 0.2f * wall.left) << "behind: both ears alike";
    EXPECT_GT(wall.seconds, w.step.length() * 0.9f);
    EXPECT_GT(left3.seconds, w.step.length() * 0.9f);
}

} // namespace
