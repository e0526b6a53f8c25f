// The hanging start of the real "GameScene" as a player meets it: the intro's
// camera, the swing on the hook, the hints and controls of both control
// modes, a pause while hanging, and the free player's first view after the
// fall.

#include "tests/support/EngineFixture.h"

#include "flow/GameManager.h"
#include "player/FirstPersonController.h"
#include "player/HangTrigger.h"
#include "platform/physics/Rigidbody.h"

#include "platform/anim/Animator.h"
#include "platform/graphics/Camera.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Graphic.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;

namespace {

using testing_support::kStep;

enum class Controls { Desktop, Touch };

const char* Name(Controls c) { return c == Controls::Desktop ? "desktop" : "touch"; }

struct HangingStart {
    std::unique_ptr<Engine> e = testing_support::MakeEngine();

    explicit HangingStart(Controls controls, bool introSeen = true) {
        if (introSeen) {
            e->prefs().SetInt("Intro", 1);
        }
        e->LoadSceneNow("GameScene");
        // What --controls sets: the flag every behaviour reads at its start.
        Obj("PlayerRoot/Player/FPSController").GetComponent<game::FirstPersonController>()->PcControls =
            controls == Controls::Desktop;
        e->RunFrame(kStep);
    }
    SceneObject& Obj(const std::string& path) const {
        SceneObject* o = testing_support::FindPath(*e, path);
        if (!o) {
            throw std::runtime_error("no object " + path);
        }
        return *o;
    }
    SceneObject& body() const { return Obj("HangedPlayer"); }
    SceneObject& player() const { return Obj("PlayerRoot/Player"); }
    game::FirstPersonController& controller() const {
        return *Obj("PlayerRoot/Player/FPSController").GetComponent<game::FirstPersonController>();
    }
    Transform& view() const {
        Camera* camera = MainCamera(*e);
        if (!camera) {
            throw std::runtime_error("no main camera");
        }
        return camera->transform();
    }
    void Frames(int n) { testing_support::RunFrames(*e, n, kStep); }
    bool RunUntil(float seconds, const std::function<bool()>& done) {
        return testing_support::RunUntil(*e, seconds, done, kStep);
    }
    // The body drops off the hook: the end of the hanging start's story.
    void Fall() {
        body().GetComponent<Animator>()->SetTrigger("Fall");
        ASSERT_TRUE(RunUntil(5.0f, [&] { return player().activeSelf(); })) << "the fall never freed the player";
        Frames(5);
    }
    Vec2 CentreOf(const std::string& path) const {
        ScreenRect rect = Obj(path).GetComponent<RectTransform>()->screenRect();
        return (rect.min + rect.max) * 0.5f;
    }
    bool Freed() const { return player().activeSelf(); }
    // Whether a point of the world is in the picture of the main camera.
    bool InView(Vec3 point) const {
        Camera* camera = MainCamera(*e);
        glm::vec4 clip = camera->projection() * camera->view() * glm::vec4(point, 1.0f);
        return clip.w > 0.0f && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w;
    }
    // Pumps the swing as a person does: the push toward the holder and the
    // push back for about `half` seconds each, never frame-exact, by the
    // keys or by a finger on the joystick area. Stops once the player is
    // free or after `seconds`; calls `each` every frame while hanging.
    void Pump(Controls controls, float half, float seconds, std::uint32_t seed,
              const std::function<void()>& each = [] {}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> jitter(-0.08f, 0.08f);
        Vec2 stick = CentreOf("PlayerRoot/PlayerCanvas/Controls/JoystickArea");
        if (controls == Controls::Touch) {
            e->input().PointerDown(2, stick);
        }
        bool towardHolder = true; // S, or the finger pulled down
        float left = half + jitter(rng);
        for (float t = 0.0f; t < seconds && !Freed(); t += kStep) {
            if (controls == Controls::Desktop) {
                if (towardHolder) {
                    e->input().KeyUp(Key::W);
                    e->input().KeyDown(Key::S);
                } else {
                    e->input().KeyUp(Key::S);
                    e->input().KeyDown(Key::W);
                }
            } else {
                e->input().PointerMove(2, stick + Vec2(0.0f, towardHolder ? -30.0f : 30.0f));
            }
            e->RunFrame(kStep);
            if (body().activeSelf()) {
                each();
            }
            if ((left -= kStep) <= 0.0f) {
                towardHolder = !towardHolder;
                left = half + jitter(rng);
            }
        }
        e->input().KeyUp(Key::W);
        e->input().KeyUp(Key::S);
        if (controls == Controls::Touch) {
            e->input().PointerUp(2, stick);
        }
    }
    // A finger drag on the touch-look area, by `delta` screen units.
    void Drag(Vec2 delta) {
        Vec2 at = CentreOf("PlayerRoot/PlayerCanvas/Controls/LookArea");
        e->input().PointerDown(1, at);
        Frames(1);
        for (int i = 1; i <= 10; ++i) {
            e->input().PointerMove(1, at + delta * (static_cast<float>(i) / 10.0f));
            Frames(1);
        }
        e->input().PointerUp(1, at + delta);
        Frames(2);
    }
};

// --- The intro. ------------------------------------------------------------------

TEST(GameSceneHangingStart, TheIntroIsSeenThroughItsOwnCameraThenTheHangingView) {
    HangingStart g(Controls::Desktop, false);
    SceneObject& intro = g.Obj("Intro");
    for (int frames : {0, 100, 125}) { // early, at 2 s and at 4.5 s of its 5 s
        g.Frames(frames);
        SCOPED_TRACE(frames);
        ASSERT_TRUE(intro.activeSelf());
        EXPECT_EQ(g.view().object().name(), "IntroCamera");
        EXPECT_FALSE(g.body().activeSelf()) << "nothing is played behind the intro";
        EXPECT_TRUE(g.Obj("Intro/HangedDouble").activeInHierarchy()) << "the intro shows the man on the hook";
    }
    ASSERT_TRUE(g.RunUntil(2.0f, [&] { return !intro.activeSelf(); })) << "the intro never ended";
    EXPECT_EQ(g.view().object().name(), "HangCamera");
    EXPECT_TRUE(g.body().activeSelf());
}

// --- A pause while hanging. ------------------------------------------------------

TEST(GameSceneHangingStart, APauseWhileHangingFreesTheCursorAndKeepsTheSensitivityForThePlayer) {
    HangingStart g(Controls::Desktop);
    const CursorState& cursor = g.e->input().cursor();
    EXPECT_TRUE(cursor.locked);
    g.e->input().KeyDown(Key::Escape);
    g.Frames(1);
    g.e->input().KeyUp(Key::Escape);
    g.Frames(1);
    EXPECT_TRUE(g.Obj("Canvas/Pause").activeSelf());
    EXPECT_FALSE(cursor.locked) << "the cursor is free over the pause panel";
    EXPECT_TRUE(cursor.visible);

    g.e->input().KeyDown(Key::Escape);
    g.Frames(1);
    g.e->input().KeyUp(Key::Escape);
    g.Frames(1);
    EXPECT_FALSE(g.Obj("Canvas/Pause").activeSelf());
    EXPECT_TRUE(cursor.locked) << "captured again while he hangs";
    EXPECT_FALSE(cursor.visible);

    // The sensitivity chosen in the settings reaches the free player.
    auto* manager = g.e->FindWithTag("GameManager")->GetComponent<game::GameManager>();
    manager->looksens = 10.0f;
    g.Fall();
    EXPECT_NEAR(g.controller().m_MouseLook.XSensitivity, 1.3f, 1e-5f);
    EXPECT_NEAR(g.controller().m_MouseLook.YSensitivity, 1.3f, 1e-5f);
}

// --- Swinging free. -----------------------------------------------------------

TEST(GameSceneHangingStart, PumpingTheSwingInRhythmFreesThePlayerWithTheHolderInView) {
    struct Rhythm {
        Controls controls;
        float half; // seconds each way
        std::uint32_t seed;
    };
    const Rhythm rhythms[] = {
        {Controls::Desktop, 0.5f, 1}, {Controls::Desktop, 0.5f, 2}, {Controls::Desktop, 0.45f, 3},
        {Controls::Desktop, 0.6f, 4}, {Controls::Touch, 0.5f, 5},   {Controls::Touch, 0.55f, 6},
    };
    for (const Rhythm& r : rhythms) {
        SCOPED_TRACE(std::string(Name(r.controls)) + " " + std::to_string(r.half) + " s, seed " +
                     std::to_string(r.seed));
        HangingStart g(r.controls);
        Vec3 holder = g.Obj("HangHolder/Hook/Grip").transform().position();
        int frames = 0;
        int holderSeen = 0;
        g.Pump(r.controls, r.half, 15.0f, r.seed, [&] {
            if (g.body().GetComponent<Rigidbody>()->isKinematic()) {
                return; // held by the holder: the fall has begun
            }
            ++frames;
            holderSeen += g.InView(holder) ? 1 : 0;
        });
        EXPECT_TRUE(g.Freed()) << "still on the hook after 15 s of swinging";
        // Only at the top of the swing, right under the hook, is it out of the picture.
        EXPECT_GT(holderSeen, frames * 3 / 4) << "the holder is in view while he swings";
        EXPECT_FALSE(g.Obj("Canvas/SwingHint").activeSelf());
        EXPECT_FALSE(g.Obj("Canvas/SwingHintTouch").activeSelf());
    }
}

TEST(GameSceneHangingStart, LeaningTowardTheHolderWithoutSwingingDoesNotFreeHim) {
    HangingStart g(Controls::Desktop);
    g.e->input().KeyDown(Key::S);
    g.Frames(static_cast<int>(15.0f / kStep));
    EXPECT_FALSE(g.Freed());
    EXPECT_EQ(g.Obj("HangHolder").GetComponent<game::HangTrigger>()->Phase, 1);
}

TEST(GameSceneHangingStart, EachControlModeShowsWhatToDoOnTheHook) {
    {
        SCOPED_TRACE("desktop");
        HangingStart g(Controls::Desktop);
        SceneObject& hint = g.Obj("Canvas/SwingHint");
        EXPECT_TRUE(hint.activeInHierarchy());
        EXPECT_NE(hint.GetComponent<Text>()->text.find("W and S to swing"), std::string::npos);
        EXPECT_FALSE(g.Obj("Canvas/SwingHintTouch").activeSelf());
        EXPECT_TRUE(g.Obj("GameManager/HintE").activeInHierarchy());
    }
    {
        SCOPED_TRACE("touch");
        HangingStart g(Controls::Touch);
        SceneObject& hint = g.Obj("Canvas/SwingHintTouch");
        EXPECT_TRUE(hint.activeInHierarchy());
        EXPECT_NE(hint.GetComponent<Text>()->text.find("Drag"), std::string::npos);
        EXPECT_FALSE(g.Obj("Canvas/SwingHint").activeSelf());
        const std::string button = "PlayerRoot/PlayerCanvas/Controls/ActionButton";
        ASSERT_TRUE(g.Obj(button).activeInHierarchy()) << "the phone player has a button to press";
        // Holding it lifts the legs; letting go early lets them down again.
        Animator& legs = *g.body().GetComponent<Animator>();
        g.e->input().PointerDown(3, g.CentreOf(button));
        g.Frames(10);
        EXPECT_EQ(legs.GetCurrentStateName(), "Do");
        g.e->input().PointerUp(3, g.CentreOf(button));
        g.Frames(10);
        EXPECT_EQ(legs.GetCurrentStateName(), "Undo");
    }
}

// --- The free player's first view. ---------------------------------------------

TEST(GameSceneHangingStart, TheFreePlayerStandsUprightFacingWestAndTheLookTurnsTheRightWay) {
    for (Controls controls : {Controls::Desktop, Controls::Touch}) {
        SCOPED_TRACE(Name(controls));
        HangingStart g(controls);
        g.Fall();
        Transform& view = g.view();
        EXPECT_EQ(view.object().name(), "FirstPersonCharacter");
        EXPECT_GT(view.up().y, 0.99f) << "the view is level, not rolled";
        EXPECT_NEAR(view.position().y, 1.7f, 0.15f) << "eyes at head height";
        EXPECT_LT(view.forward().x, -0.99f) << "facing west, toward the bed";

        // A look to the right and up turns right and up, from where he stands.
        Vec3 right = view.right();
        if (controls == Controls::Desktop) {
            g.e->input().MouseMotion(Vec2(150.0f, 80.0f)); // about 10 and 5 degrees
            g.Frames(2);
        } else {
            g.Drag(Vec2(25.0f, 12.0f)); // the same at the touch look's 0.4 degrees a unit
        }
        EXPECT_GT(glm::dot(view.forward(), right), 0.05f) << "turned right";
        EXPECT_GT(view.forward().y, 0.05f) << "looked up";
        EXPECT_GT(view.up().y, 0.9f);
        EXPECT_LT(view.forward().x, -0.8f) << "a small turn, not a snap";
    }
}

TEST(GameSceneHangingStart, TheEmptyNooseHeLeavesIsStillOnTheHookAfterARestartUntilTheBodyIsCovered) {
    HangingStart g(Controls::Desktop);
    EXPECT_FALSE(g.Obj("PlayerMiss").activeSelf()) << "he hangs in it";
    g.Fall();
    ASSERT_TRUE(g.Obj("PlayerMiss").activeSelf()) << "the fall leaves the noose empty";
    ASSERT_EQ(g.e->prefs().GetInt("hookFree", 0), 1);

    EXPECT_EQ(g.Obj("PlayerMiss").tag(), "Alarm") << "evidence while he plays on";

    // Caught before the disguise: the restart shows the hook as he left it;
    // like the dirt he left about, the noose no longer gives him away.
    g.e->LoadSceneNow("GameScene");
    g.Frames(1);
    EXPECT_FALSE(g.Obj("HangedPlayer").activeSelf());
    EXPECT_TRUE(g.Obj("PlayerMiss").activeSelf()) << "the noose is back on the hook";
    EXPECT_EQ(g.Obj("PlayerMiss").tag(), "Untagged");

    // Once the hung body wears the sack, nothing is missing from the hook.
    g.e->prefs().SetInt("coverBody", 1);
    g.e->LoadSceneNow("GameScene");
    g.Frames(1);
    EXPECT_FALSE(g.Obj("PlayerMiss").activeSelf());
    EXPECT_TRUE(g.Obj("Escape/Cell/Hook/DeadBody").activeSelf());
}

// --- Mouse look limits. ----------------------------------------------------------

TEST(GameSceneHangingStart, AFastFlickStopsThePitchAtTheLimit) {
    // With the scene's sensitivity a pixel turns the view by 0.065 degrees.
    struct Flick {
        const char* name;
        float before;   // mouse motion of the frame before (pixels, up positive)
        float mouseY;   // the flick
        float forwardY; // where the view must end up
    };
    const Flick flicks[] = {
        {"a flick down", 0.0f, -3000.0f, -1.0f},
        {"a flick up", 0.0f, 3000.0f, 1.0f},
        {"a hitch while looking down", -1150.0f, -1700.0f, -1.0f},
    };
    for (const Flick& f : flicks) {
        SCOPED_TRACE(f.name);
        HangingStart g(Controls::Desktop);
        g.Fall();
        g.e->input().MouseMotion(Vec2(0.0f, f.before));
        g.Frames(1);
        g.e->input().MouseMotion(Vec2(0.0f, f.mouseY));
        g.Frames(2);
        EXPECT_NEAR(g.view().forward().y, f.forwardY, 0.02f);
        // The next small step still moves from the limit the right way.
        g.e->input().MouseMotion(Vec2(0.0f, -f.forwardY * 50.0f));
        g.Frames(2);
        EXPECT_LT(std::abs(g.view().forward().y), 0.999f);
        EXPECT_GT(g.view().forward().y * f.forwardY, 0.5f) << "still looking the same way";
    }
}

} // namespace
