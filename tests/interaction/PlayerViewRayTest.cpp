// The look ray and the action control, run through the engine: real ray
// queries against the room's colliders, key E and G through the input layer.

#include "tests/interaction/LookRayRoom.h"

#include "interaction/Safe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lookray_tests {
namespace {

using platform::Key;

// --- What the ray sees -------------------------------------------------------

struct SeenCase {
    const char* aim;
    const char* flag; // "" when nothing usable is seen
};

// The parameter is the control mode, because the control that shows over a target differs between
// desktop and phone.
class LookRaySees : public ::testing::TestWithParam<bool> {};

TEST_P(LookRaySees, EachUsableTagSetsItsOwnFlagAndObject) {
    const std::vector<SeenCase> cases{
        {"Spoon", "tool"},
        {"Crate", "throwing"},
        {"DirtHeap/DirtPiece", "dirt"},
        {"Chest", "actionObject"},
        {"Btn3", "passwordButton"},
        {"FarChest", ""},   // 3 units away: beyond the ray's 2
        {"HiddenTool", ""}, // on a layer the ray passes through
        {"Wall", ""},       // not usable
    };
    // All cases share one room, so each aim also proves that the previous target's flag and object
    // were cleared. The last three cases follow usable targets or each other and must leave
    // nothing set.
    Room r = LoadRoom(GetParam());
    r.Frames(1);
    platform::SceneObject* control =
        GetParam() ? &r.Obj("GameManager/HintE") : &r.Obj("Controls/ActionButton");
    EXPECT_EQ(r.ray->ActionButton, control);
    for (const SeenCase& c : cases) {
        SCOPED_TRACE(c.aim);
        r.Aim(c.aim);
        // A null pointer stands for "nothing usable". In each pair below, the object may be set
        // only together with its own flag.
        platform::SceneObject* seen = std::string(c.flag).empty() ? nullptr : &r.Obj(c.aim);
        const std::string flag = c.flag;
        EXPECT_EQ(r.ray->tool, flag == "tool");
        EXPECT_EQ(r.ray->Tool, flag == "tool" ? seen : nullptr);
        EXPECT_EQ(r.ray->throwing, flag == "throwing");
        EXPECT_EQ(r.ray->Throwing, flag == "throwing" ? seen : nullptr);
        EXPECT_EQ(r.ray->dirt, flag == "dirt");
        EXPECT_EQ(r.ray->Dirt, flag == "dirt" ? seen : nullptr);
        EXPECT_EQ(r.ray->actionObject, flag == "actionObject");
        EXPECT_EQ(r.ray->ActionObject, flag == "actionObject" ? seen : nullptr);
        EXPECT_EQ(r.ray->passwordButton, flag == "passwordButton");
        EXPECT_EQ(r.ray->PasswordButton, flag == "passwordButton" ? seen : nullptr);
        EXPECT_EQ(control->activeSelf(), !flag.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LookRaySees, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Desktop" : "Phone";
                         });

// LoadRoom sets PcControls before any frame runs, so the lookup in the first frame already knows
// the mode. On desktop the phone controls stay null, and code using them must allow for that.
TEST(LookRay, PhoneControlsAreFoundAndHiddenBeforeTheFirstFrame) {
    Room r = LoadRoom(false);
    r.Frames(1);
    EXPECT_EQ(r.ray->Controls, &r.Obj("Controls"));
    EXPECT_EQ(r.ray->PutButton, &r.Obj("Controls/Put"));
    EXPECT_FALSE(r.Obj("Controls/Put").activeSelf());
    EXPECT_EQ(r.ray->GrabPoint, &r.Obj("GrabPoint"));
    EXPECT_EQ(r.ray->ThrowPoint, &r.Obj("ThrowPoint"));
    EXPECT_EQ(r.ray->DropPoint, &r.Obj("DropPoint"));
    EXPECT_EQ(r.ray->TimerSlider, &r.Obj("GameManager/TimerSlider"));
    EXPECT_EQ(r.ray->Animator_Head, r.Obj("Head").GetComponent<platform::Animator>());

    Room pc = LoadRoom(true);
    pc.Frames(1);
    EXPECT_EQ(pc.ray->PutButton, nullptr);
    EXPECT_EQ(pc.ray->Controls, nullptr);
}

TEST(LookRay, ControlIsShownEveryFrameOnATargetAndHiddenOnlyOnceAfterLeaving) {
    Room r = LoadRoom(true);
    platform::SceneObject& hint = r.Obj("GameManager/HintE");
    r.Aim("Chest");
    ASSERT_TRUE(hint.activeSelf());
    hint.SetActive(false); // something else hides it
    // The ray still rests on the chest, and the control is switched on in each such frame, not
    // just on arrival, so the hint comes back.
    r.Frames(1);
    EXPECT_TRUE(hint.activeSelf());

    r.Aim("Wall");
    EXPECT_FALSE(hint.activeSelf());
    // UpdateStopper marks that the clearing after a target has been done. While it is set, frames
    // over nothing do not hide the control again, which is why the hint shown next survives three
    // frames.
    EXPECT_TRUE(r.ray->UpdateStopper);
    hint.SetActive(true); // shown by something else: the ray leaves it alone now
    r.Frames(3);
    EXPECT_TRUE(hint.activeSelf());
}

// --- Held actions ---------------------------------------------------------------

TEST(HeldAction, ByHandFillsTheSliderAndCompletesOnTheTargetsTime) {
    Room r = LoadRoom(true);
    game::ActionObject& chest = r.Action("Chest");
    r.Aim("Chest");
    r.Press(Key::E);
    EXPECT_TRUE(r.ray->isPressed);
    EXPECT_TRUE(r.HeadAction());
    EXPECT_TRUE(r.Obj("HandSound").activeSelf());

    // 0.5 s is exactly 32 frames. The chest takes one second, so the slider stands at about half.
    r.Seconds(0.5f);
    EXPECT_TRUE(r.Slider().activeSelf());
    EXPECT_NEAR(r.SliderValue(), 0.5f, 0.02f);
    EXPECT_FALSE(chest.isOpen());

    // Another 32 frames bring the hold to 64, exactly one second. The action completes there
    // without a release and clears the timer, slider, head animation and sound itself.
    r.Seconds(0.5f);
    EXPECT_TRUE(chest.isOpen());
    EXPECT_FALSE(r.ray->isPressed);
    EXPECT_FLOAT_EQ(r.ray->timer, 0.0f);
    EXPECT_FALSE(r.Slider().activeSelf());
    EXPECT_FALSE(r.HeadAction());
    EXPECT_FALSE(r.Obj("HandSound").activeSelf());

    // Holding on does not run the action again.
    r.Seconds(1.5f);
    // One more run would take a second, so 1.5 s of further holding would be enough for the state
    // to change a second time.
    EXPECT_TRUE(chest.isOpen());
}

TEST(HeldAction, ReleaseOrLookingAwayCancels) {
    for (bool lookAway : {false, true}) {
        SCOPED_TRACE(lookAway ? "look away" : "release");
        Room r = LoadRoom(true);
        r.Aim("Chest");
        r.Press(Key::E);
        r.Seconds(0.5f);
        if (lookAway) {
            // The key stays down in this branch, so the cancel comes from the ray leaving the
            // chest. In the other branch the ray stays and only the key goes up.
            r.Aim("Wall");
        } else {
            r.Release(Key::E);
        }
        EXPECT_FALSE(r.ray->isPressed);
        EXPECT_FLOAT_EQ(r.ray->timer, 0.0f);
        EXPECT_FALSE(r.Slider().activeSelf());
        EXPECT_FALSE(r.HeadAction());
        EXPECT_FALSE(r.Obj("HandSound").activeSelf());
        // With the 0.5 s before, this passes the chest's one second, so a timer that went on
        // running unseen would open it.
        r.Seconds(1.0f);
        EXPECT_FALSE(r.Action("Chest").isOpen());
    }
}

TEST(HeldAction, UnavailableTargetStartsNothing) {
    Room r = LoadRoom(true);
    // Availability is asked on the press itself, so a refused target starts neither the head
    // animation nor the sound, and no slider appears later.
    r.Aim("Hook"); // no dead body carried: the hook is not available
    r.Press(Key::E);
    EXPECT_FALSE(r.ray->isPressed);
    EXPECT_FALSE(r.HeadAction());
    EXPECT_FALSE(r.Obj("HandSound").activeSelf());
    r.Seconds(1.5f);
    EXPECT_FALSE(r.Slider().activeSelf());
}

TEST(HeldAction, PassingStraightToAnotherActionObjectKeepsTheTimer) {
    Room r = LoadRoom(true);
    r.Aim("Lid"); // two seconds to complete
    r.Press(Key::E);
    r.Seconds(0.75f);
    // Turning without a frame means the ray goes from the lid to the chest with no frame over
    // nothing, and such a frame would have cancelled the hold.
    r.Turn("Chest"); // one second to complete; no frame on anything else
    r.Frames(1);
    EXPECT_TRUE(r.ray->isPressed);
    EXPECT_EQ(r.ray->ActionObject, &r.Obj("Chest"));
    // 48 frames on the lid, one for the change and 19 here make 68, about 1.06 s, which is past
    // the chest's one second. Counted from zero on the chest it would be only about 0.3 s, so the
    // chest opens only if the timer was kept.
    r.Seconds(0.3f);
    EXPECT_TRUE(r.Action("Chest").isOpen());
}

TEST(HeldAction, ProgressSurvivesLookingAwayAndStepsRunOnWholePeriods) {
    // The dig wall: 3.5 s in all, a stage each second, needs the spoon.
    Room r = LoadRoom(true);
    r.Take("Spoon");
    ASSERT_EQ(r.inv->Spoon, 1);
    game::ActionObject& wall = r.Action("DigWall");
    r.Aim("DigWall");
    r.Press(Key::E);
    ASSERT_TRUE(r.ray->isPressed);
    EXPECT_TRUE(r.ToolHolder().GetBool("Spoon"));
    EXPECT_FALSE(r.Obj("HandSound").activeSelf()); // a tool action plays the tool's sounds

    r.Seconds(1.5f);
    // One whole second lies within the 1.5 s, so one stage step has run. The second is due at 2 s.
    EXPECT_EQ(wall.StageIndex, 1);
    r.Aim("Wall");
    EXPECT_FALSE(r.ray->isPressed);
    // The hold was 96 frames, and the look-away frame makes 97, or 1.516 s. The tolerance is
    // therefore one frame plus a little for rounding.
    EXPECT_NEAR(wall.ProgressSaver, 1.5f, kFrame + 1e-4f); // the look-away frame still counts
    EXPECT_FALSE(r.ToolHolder().GetBool("Spoon"));

    r.Aim("DigWall");
    // The key is still down from the first hold. It is let go and pressed anew so that the second
    // hold begins with a fresh press.
    r.input().KeyUp(Key::E);
    r.Frames(1);
    r.Press(Key::E);
    // The press frame loads the saved progress into the timer without adding to it, so the two are
    // still equal here.
    EXPECT_FLOAT_EQ(r.ray->timer, wall.ProgressSaver);
    // From 1.516 s this reaches 2.516 s, so only the step at 2 s falls inside it.
    r.Seconds(1.0f); // passes 2
    EXPECT_EQ(wall.StageIndex, 2);
    // 1.1 s rounds to 70 frames and would lead to about 3.61 s, so the step at 3 s runs first and
    // the end at 3.5 s follows. Completion clears the saved progress, so a later dig would not
    // resume from it.
    r.Seconds(1.1f); // passes 3 and completes at 3.5
    EXPECT_FALSE(r.ray->isPressed);
    EXPECT_EQ(wall.StageIndex, 3);
    EXPECT_FLOAT_EQ(wall.ProgressSaver, 0.0f);
    EXPECT_TRUE(r.Obj("DigWall/Stage5").activeSelf()); // the dig's end shows the last stage
}

TEST(HeldAction, AnimatedTargetFollowsProgressAndReleaseResetsIt) {
    Room r = LoadRoom(true);
    platform::Animator& anim = *r.Obj("Lid").GetComponent<platform::Animator>();
    platform::Transform& lid = r.Obj("Lid").transform().child(0);
    r.Aim("Lid");
    r.Press(Key::E);
    // The lid takes two seconds, so one second of holding puts its animation at 0.5 of its length,
    // and the moving child is half way up.
    r.Seconds(1.0f);
    EXPECT_TRUE(anim.IsInState("Do"));
    EXPECT_NEAR(anim.GetNormalizedTime(), 0.5f, 0.02f);
    EXPECT_NEAR(lid.localPosition().y, 0.5f, 0.05f);

    r.Release(Key::E);
    r.Frames(1);
    // Cancelling returns both the animator state and the pose to closed, unlike the dig wall,
    // which keeps its progress.
    EXPECT_TRUE(anim.IsInState("Closed"));
    EXPECT_NEAR(lid.localPosition().y, 0.0f, 1e-3f);

    // Completion leaves the pose where the progress took it.
    r.Press(Key::E);
    // The reset lid has to run its full two seconds again. 2.1 s is 134 frames, just past that.
    r.Seconds(2.1f);
    EXPECT_FALSE(r.ray->isPressed);
    EXPECT_GT(lid.localPosition().y, 0.9f);
}

// --- The tool requirement check -------------------------------------------------

struct RequirementCase {
    const char* tool; // taken before the press; "" for empty hands
    const char* target;
    bool starts;
    const char* hint; // shown when the tool is missing; "" for none
};

TEST(ToolRequirement, TheRightToolStartsTheActionElseTheHintShows) {
    const std::vector<RequirementCase> cases{
        {"", "DigWall", false, "DigWall/NeedSpoon"},
        {"WoodFile", "DigWall", false, "DigWall/NeedSpoon"},
        {"Spoon", "DigWall", true, ""},
        {"Key", "CellDoor", true, ""},
        {"Key1", "CellDoor", true, ""}, // either key passes the check
        {"Spoon", "CellDoor", false, "CellDoor/NeedKey"},
        {"PickAxe", "AxeWall", true, ""},
        {"Shovel", "AxeWall", false, "AxeWall/NeedAxe"},
    };
    for (const RequirementCase& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " on " + c.target);
        // Each case gets a fresh room, so no tool or shown hint carries over from the case before.
        Room r = LoadRoom(true);
        if (*c.tool) {
            r.Take(c.tool);
        }
        r.Aim(c.target);
        r.Press(Key::E);
        EXPECT_EQ(r.ray->isPressed, c.starts);
        // All three hints are compared in every case, so a hint of the wrong target fails too.
        // With an empty expected hint none of the names match, and all three must be hidden.
        for (const char* hint : {"DigWall/NeedSpoon", "CellDoor/NeedKey", "AxeWall/NeedAxe"}) {
            EXPECT_EQ(r.Obj(hint).activeSelf(), std::string(hint) == c.hint) << hint;
        }
    }
}

TEST(ToolRequirement, BusyHandsBlockToolActionsButNotActionsByHand) {
    Room r = LoadRoom(true);
    r.Aim("Crate");
    r.Tap(Key::E);
    ASSERT_TRUE(r.ray->Grabed);

    r.Aim("DigWall");
    r.Press(Key::E);
    // The carried crate blocks the dig before the missing spoon matters, which is why no hint
    // appears. The chest needs no tool, so it may be opened with the crate still in hand.
    EXPECT_FALSE(r.ray->isPressed);
    EXPECT_FALSE(r.Obj("DigWall/NeedSpoon").activeSelf()); // no hint either
    // Key E must go up here, so that the next press on the chest is a new one.
    r.Release(Key::E);

    r.Aim("Chest");
    r.Press(Key::E);
    EXPECT_TRUE(r.ray->isPressed);
    EXPECT_TRUE(r.ray->Grabed);
}

// --- Key E over nothing, the code buttons, the hints ----------------------------------

TEST(ActionKey, OverNothingPutsDownWhatIsHeldButNotDirt) {
    Room r = LoadRoom(true);
    r.Aim("Crate");
    r.Tap(Key::E);
    ASSERT_TRUE(r.ray->Grabed);
    r.Aim("Wall");
    r.Tap(Key::E);
    EXPECT_FALSE(r.ray->Grabed);
    EXPECT_EQ(r.Obj("Crate").transform().parent(), nullptr);

    // Dirt follows another rule than the crate: the same tap over the wall leaves it carried, and
    // both flags stay set.
    r.Aim("DirtHeap/DirtPiece");
    r.Tap(Key::E);
    ASSERT_TRUE(r.ray->DirtGrabed);
    r.Aim("Wall");
    r.Tap(Key::E);
    EXPECT_TRUE(r.ray->DirtGrabed);
    EXPECT_TRUE(r.ray->Grabed);
}

TEST(CodeButtons, TypeTheirDigitOnTheSafeAndStopWhenItIsOpen) {
    Room r = LoadRoom(true);
    game::Safe& safe = *r.Obj("Safe").GetComponent<game::Safe>();
    const char* code[] = {"Btn3", "Btn7", "Btn3", "Btn7", "Btn3", "Btn7"};
    // Each tap types one digit, so IndexPass equals the number of taps so far. The buttons
    // alternate, so Number is 3 for even i and 7 for odd i.
    for (int i = 0; i < 6; ++i) {
        r.Aim(code[i]);
        r.Tap(Key::E);
        EXPECT_EQ(safe.IndexPass, i + 1);
        EXPECT_EQ(safe.Number, i % 2 == 0 ? 3 : 7);
    }
    // The button plays its own press animation, while the safe's "Do" shows that the sixth digit
    // completed the code.
    EXPECT_TRUE(r.Obj("Btn7").GetComponent<platform::Animator>()->GetBool("Do"));
    EXPECT_TRUE(r.Obj("Safe").GetComponent<platform::Animator>()->GetBool("Do"));

    // Once open, a press writes nothing past the six digits.
    r.Aim("Btn7");
    r.Tap(Key::E);
    // IndexPass stays at 6 and the entered list keeps its six digits, so a further press cannot
    // write past the end.
    EXPECT_EQ(safe.IndexPass, 6);
    EXPECT_EQ(safe.EnterPassword, (std::vector<int>{3, 7, 3, 7, 3, 7}));
}

TEST(Hints, HintsOffHidesEveryHintAfterFiveSeconds) {
    Room r = LoadRoom(true);
    r.Frames(1);
    ASSERT_TRUE(r.ray->CallOperation("HintsOff"));
    // 4.9 s is 314 frames, about 4.91 s, and the 13 frames that follow lead to about 5.11 s. The
    // two checks thus lie on either side of the five-second mark.
    r.Seconds(4.9f);
    EXPECT_TRUE(r.Obj("Hint1").activeSelf());
    r.Seconds(0.2f);
    EXPECT_FALSE(r.Obj("Hint1").activeSelf());
    EXPECT_FALSE(r.Obj("Hint2").activeSelf());
}

} // namespace
} // namespace lookray_tests
