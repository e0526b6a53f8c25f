// The real "GameScene" runs on when what its behaviours hold is destroyed in
// the middle of a frame: the spoon in the player's hand, the mug he carries,
// the waypoint the enemy stands in, the piece of the room the player walks
// into, and the pause button under his finger. Each behaviour finds its
// reference empty from the next frame on, and nothing reads freed memory
// (this test is meant for the sanitizer build as much as for the release one).

#include "tests/e2e/LevelPlay.h"

#include "enemy/AICharacterControl.h"
#include "enemy/EnemyVision.h"
#include "interaction/PlayerViewRay.h"

#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

/// Destroys its targets from its frame hook, in the frame after it is armed.
class Wrecker : public Behaviour {
public:
    std::vector<Ref<SceneObject>> targets;
    void onFrame() override {
        for (const Ref<SceneObject>& t : targets) {
            if (t) {
                engine().Destroy(*t);
            }
        }
        targets.clear();
    }
    static void Reflect(TypeBuilder<Wrecker>&) {}
};
UNHOOKED_REGISTER(Wrecker);

/// On the player: destroys the first wall-like thing his mover runs into,
/// from inside the mover's report, while it is armed.
class TouchWrecker : public Behaviour {
public:
    bool armed = false;
    Ref<SceneObject> wrecked;
    void onMoverHit(const MoverHit& hit) override {
        if (armed && hit.normal.y < 0.3f) {
            armed = false;
            wrecked = &hit.collider->object();
            engine().Destroy(hit.collider->object());
        }
    }
    static void Reflect(TypeBuilder<TouchWrecker>&) {}
};
UNHOOKED_REGISTER(TouchWrecker);

TEST(GameSceneDestroyedWhileHeld, EverythingABehaviourHoldsCanGoMidFrameAndTheGameRunsOn) {
    level_play::Level g;
    auto& wreck = g.e->CreateObject("Wrecker").AddComponent<Wrecker>();
    auto destroy = [&](SceneObject& o) {
        Ref<SceneObject> gone(&o);
        wreck.targets.push_back(gone);
        g.e->RunFrame(level_play::kDt);
        EXPECT_FALSE(gone) << "destroyed at the end of the frame that asked for it";
    };
    game::PlayerViewRay& ray = g.ray();
    // The enemy's eyes are shut: this test is about what is held, not the chase.
    g.Obj("Enemy").GetComponent<game::EnemyVision>()->SetEnabled(false);

    // The spoon in the hand.
    SceneObject& spoon = g.Obj("Escape/Cell/Spoon");
    g.StandAndLook(-5.9f, -1.2f, "Escape/Cell/Spoon");
    g.Tap(Key::E);
    ASSERT_EQ(ray.Tool1.get(), &spoon) << "the spoon was not taken in hand";
    destroy(spoon);
    EXPECT_FALSE(ray.Tool1);
    g.Tap(Key::E);
    g.Tap(Key::G);

    // The mug carried.
    SceneObject& mug = g.Obj("Escape/Store/Mug");
    g.StandAndLook(level_play::kMugStand.x, level_play::kMugStand.y, "Escape/Store/Mug");
    g.Tap(Key::E);
    ASSERT_TRUE(ray.Grabed) << "the mug was not picked up";
    ASSERT_EQ(ray.Throwing.get(), &mug);
    destroy(mug);
    EXPECT_FALSE(ray.Throwing);
    g.Tap(Key::G); // a throw with nothing in the hands
    g.Seconds(0.5f);

    // The waypoint the enemy stands in, and with it the rest of his round.
    game::AICharacterControl& brain = *g.Obj("Enemy").GetComponent<game::AICharacterControl>();
    ASSERT_TRUE(g.RunUntil(10.0f, [&] { return brain.target && brain.target->object().activeSelf(); }))
        << "the enemy never set out for a waypoint";
    SceneObject& waypoint = brain.target->object();
    g.Obj("Enemy").transform().SetPosition(waypoint.transform().position());
    ASSERT_TRUE(g.RunUntil(2.0f, [&] { return !waypoint.activeSelf(); })) << "the enemy did not reach the waypoint";
    for (const Ref<SceneObject>& w : brain.Waypoints) {
        if (w) {
            wreck.targets.push_back(w);
        }
    }
    destroy(waypoint);
    EXPECT_FALSE(brain.target);
    for (const Ref<SceneObject>& w : brain.Waypoints) {
        EXPECT_FALSE(w);
    }
    g.Seconds(3.0f); // his wait at the waypoint ends and finds no next one

    // What the player's mover is touching, destroyed from inside its report.
    auto& touch = g.player().AddComponent<TouchWrecker>();
    g.StandAndLookAt(-5.9f, -1.2f, Vec3(-9.0f, 1.0f, -1.2f));
    touch.armed = true;
    g.Hold(Key::W, 1.5f);
    ASSERT_FALSE(touch.armed) << "the player walked into nothing";
    EXPECT_FALSE(touch.wrecked);
    g.Hold(Key::W, 0.5f);

    // The pause button under the finger: its lift clicks nothing.
    SceneObject& pause = g.Obj("Canvas/PauseButton");
    ASSERT_TRUE(pause.activeInHierarchy());
    ScreenRect rect = pause.GetComponent<RectTransform>()->screenRect();
    Vec2 at = (rect.min + rect.max) * 0.5f;
    g.e->input().PointerDown(1, at);
    g.e->RunFrame(level_play::kDt);
    destroy(pause);
    g.e->input().PointerUp(1, at);
    g.e->RunFrame(level_play::kDt);
    EXPECT_EQ(g.e->time().timeScale, 1.0f) << "the gone button paused the game";

    // And the game plays on.
    std::uint64_t frame = g.e->time().frameCount;
    g.Seconds(1.0f);
    EXPECT_GT(g.e->time().frameCount, frame);
    EXPECT_EQ(g.e->sceneName(), "GameScene");
}

} // namespace
