// Sound in space in the real level: the enemy's steps are heard from his
// side of the player, fainter from farther off, and still through a wall.

#include "tests/e2e/GameScenePlay.h"

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/graphics/Camera.h"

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

TEST(GameSceneSound, TheEnemysStepsComeFromHisSideAndFadeWithDistance) {
    gameplay::Play p;
    Engine& e = *p.e;
    Camera* ear = MainCamera(e);
    ASSERT_NE(ear, nullptr);
    AudioSource* steps = p.enemy().GetComponent<AudioSource>();
    ASSERT_NE(steps, nullptr);
    AudioClip& step = e.Require<AudioLibrary>().Get("EnemyStep1");

    // Only the step: every other sound of the level (the thunder, the
    // ambience, his voice) is switched off.
    auto stepAt = [&](Vec3 offsetRightAhead) {
        for (AudioSource* s : e.FindComponents<AudioSource>()) {
            s->Stop();
            s->SetEnabled(s == steps);
        }
        SceneObject& head = ear->object();
        Vec3 at = head.transform().position() + head.transform().right() * offsetRightAhead.x +
                  Vec3(0.0f, -1.5f, 0.0f) + head.transform().forward() * offsetRightAhead.z;
        p.enemy().transform().SetPosition(at);
        steps->PlayOneShot(&step);
        return Heard(e, 10);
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
    auto [wallLeft, wallRight] = stepAt({0.0f, 0.0f, -6.0f});
    EXPECT_GT(wallLeft + wallRight, 0.005f);
}

} // namespace
