/*
 * Finds what the player looks at and turns presses and holds into actions on it. Each frame
 * onFrame first advances a running hold, then handles the keys, and last casts the ray, so holds
 * and keys work on the target the previous frame found. The ray sorts the object it meets by tag
 * into flag and reference pairs, and OnPointerDown picks the action from those flags. For action
 * objects the path runs through CheckNDoAction and DoAction, which set isPressed; completion,
 * release or looking away ends the hold through EndAction or OnPointerUp.
 */
#include "interaction/PlayerViewRay.h"

#include "ambience/SoundEnder.h"
#include "flow/Save.h"
#include "interaction/ActionObject.h"
#include "interaction/Inventory.h"
#include "interaction/Mug.h"
#include "interaction/PlayerViewRayParts.h"
#include "interaction/Safe.h"
#include "interaction/ToolSounds.h"
#include "player/FirstPersonController.h"

#include "platform/anim/Animator.h"
#include "platform/input/ActionMap.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Slider.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace game {

using namespace platform;
using namespace look_ray;

UNHOOKED_REGISTER(PlayerViewRay);

void PlayerViewRay::Reflect(platform::TypeBuilder<PlayerViewRay>& t) {
    t.Field("IgnoreRaycast", &PlayerViewRay::IgnoreRaycast)
        .Field("Range", &PlayerViewRay::Range)
        .Field("Ray", &PlayerViewRay::Ray)
        .Field("ActionButton", &PlayerViewRay::ActionButton)
        .Field("PutButton", &PlayerViewRay::PutButton)
        .Field("Controls", &PlayerViewRay::Controls)
        .Field("GrabPoint", &PlayerViewRay::GrabPoint)
        .Field("ThrowPoint", &PlayerViewRay::ThrowPoint)
        .Field("DropPoint", &PlayerViewRay::DropPoint)
        .Field("Player", &PlayerViewRay::Player)
        .Field("TimerSliderParent", &PlayerViewRay::TimerSliderParent)
        .Field("TimerSlider", &PlayerViewRay::TimerSlider)
        .Field("CameraHead", &PlayerViewRay::CameraHead)
        .Field("Animator_Head", &PlayerViewRay::Animator_Head)
        .Field("tool", &PlayerViewRay::tool)
        .Field("throwing", &PlayerViewRay::throwing)
        .Field("actionObject", &PlayerViewRay::actionObject)
        .Field("dirt", &PlayerViewRay::dirt)
        .Field("passwordButton", &PlayerViewRay::passwordButton)
        .Field("ThrowForce", &PlayerViewRay::ThrowForce)
        .Field("Grabed", &PlayerViewRay::Grabed)
        .Field("DirtGrabed", &PlayerViewRay::DirtGrabed)
        .Field("UpdateStopper", &PlayerViewRay::UpdateStopper)
        .Field("Hints", &PlayerViewRay::Hints)
        .Field("isPressed", &PlayerViewRay::isPressed)
        .Field("timer", &PlayerViewRay::timer)
        .Field("ActionSound", &PlayerViewRay::ActionSound)
        .Field("currentSizeThrowingObj", &PlayerViewRay::currentSizeThrowingObj)
        .Field("HomeDoorOpened", &PlayerViewRay::HomeDoorOpened);
    t.Operation("OnPointerDown", &PlayerViewRay::OnPointerDown)
        .Operation("OnPointerUp", &PlayerViewRay::OnPointerUp)
        .Operation("CheckNDoAction", &PlayerViewRay::CheckNDoAction)
        .Operation("HintsOff", &PlayerViewRay::HintsOff)
        .Operation("ThrowTimerStart", &PlayerViewRay::ThrowTimerStart)
        .Operation("throwTimer", &PlayerViewRay::throwTimer)
        .Operation("ThrowClick", &PlayerViewRay::ThrowClick)
        .Operation("Throw", &PlayerViewRay::Throw)
        .Operation("Put", &PlayerViewRay::Put);
}

// Looks on this component's own object, as inventory() does, and gives null when the component is
// absent, so callers test the result.
FirstPersonController* PlayerViewRay::controller() const {
    return object().GetComponent<FirstPersonController>();
}

Inventory* PlayerViewRay::inventory() const {
    return object().GetComponent<Inventory>();
}

// A missing controller counts as touch controls, the same choice onFirstFrame makes.
bool PlayerViewRay::pcControls() const {
    FirstPersonController* c = controller();
    return c && c->PcControls;
}

// Does nothing under PC controls, where onFirstFrame looks up no put button.
void PlayerViewRay::ShowPut(bool on) {
    if (!pcControls()) {
        SetActive(PutButton, on);
    }
}

// Clears the controller's Active flag, but leaves it alone once HomeDoorOpened is set.
void PlayerViewRay::SetActiveFlagAfterRelease() {
    if (!HomeDoorOpened) {
        if (FirstPersonController* c = controller()) {
            c->Active = false;
        }
    }
}

// The player is looked up first because its controller decides which objects serve as buttons.
// Lookups that fail leave null references, which the later code tests before use.
void PlayerViewRay::onFirstFrame() {
    Engine& e = engine();
    Player = e.FindWithTag("Player");
    FirstPersonController* fpc = Player ? Player->GetComponent<FirstPersonController>() : nullptr;
    SceneObject* manager = e.FindWithTag("GameManager");
    // Under PC controls the manager's child "HintE" stands in for the action button, so the rest
    // of the class can show and hide one object in both schemes.
    if (fpc && fpc->PcControls) {
        if (manager) {
            if (Transform* hint = manager->transform().Find("HintE")) {
                ActionButton = &hint->object();
            }
        }
    } else {
        Controls = e.Find("Controls");
        if (Controls) {
            Transform* button = Controls->transform().Find("ActionButton");
            Transform* put = Controls->transform().Find("Put");
            ActionButton = button ? &button->object() : nullptr;
            PutButton = put ? &put->object() : nullptr;
            SetActive(ActionButton, false);
            SetActive(PutButton, false);
        }
    }
    GrabPoint = e.FindWithTag("GrabPoint");
    ThrowPoint = e.FindWithTag("ThrowPoint");
    DropPoint = e.FindWithTag("DropPoint");
    TimerSliderParent = manager;
    if (manager) {
        Transform* slider = manager->transform().Find("TimerSlider");
        TimerSlider = slider ? &slider->object() : nullptr;
    }
    CameraHead = e.FindWithTag("CameraHead");
    Animator_Head = CameraHead ? CameraHead->GetComponent<Animator>() : nullptr;
}

void PlayerViewRay::onFrame() {
    Engine& e = engine();
    const float dt = e.time().deltaTime;

    // The held action: the timer fills the slider until the target completes.
    if (isPressed) {
        game::ActionObject* target = TargetOf(ActionObject);
        timer += dt;
        // Without a target, or with a TimeAction of 0, progress counts as full, which avoids a
        // division by zero. A TimeAction of 0 then completes on the first held frame.
        float progress = target && target->TimeAction > 0.0f ? timer / target->TimeAction : 1.0f;
        Slider* slider = nullptr;
        if (TimerSlider) {
            TimerSlider->SetActive(true);
            slider = TimerSlider->GetComponent<Slider>();
            if (slider) {
                slider->SetValue(progress);
            }
        }
        if (target && timer >= target->TimeAction) {
            // Timer and saved progress are cleared before the action runs, so the next hold on the
            // same object starts from zero.
            timer = 0.0f;
            target->ProgressSaver = 0.0f;
            target->DoSmthng();
            SetActive(TimerSlider, false);
            // Must be false before EndAction: OnPointerUp then skips its release branch, which
            // would rewind the animator of an Animated target and undo its finished pose.
            isPressed = false;
            if (Animator_Head) {
                Animator_Head->SetBool("Action", false);
            }
            if (!ActionSound.empty()) {
                SetActive(ActionSound[0], false);
            }
            if (ToolSounds* sounds = ToolSoundsOf(e)) {
                sounds->SoundsOff();
            }
            EndAction();
        }
        // DoSmthng may have changed the scene; look the target up again.
        target = TargetOf(ActionObject);
        // The remainder falls below dt on the first frame after each full period. With a period of
        // 1 s and dt of 0.02, a timer of 3.01 leaves 0.01 and runs the step, while 3.03 leaves
        // 0.03 and does not. A frame longer than the period still runs the step only once.
        if (target && target->ProgressTiming && target->WhileTimeAction > 0.0f &&
            std::fmod(timer, target->WhileTimeAction) < dt) {
            target->WhileTimingDo();
        }
        target = TargetOf(ActionObject);
        // The state is set to the hold's progress on each frame instead of playing freely: 2.5 s
        // of a 5 s action shows it halfway through.
        if (target && target->Animated && target->m_Animator) {
            float shown = slider ? slider->value() : progress;
            target->m_Animator->Play("Do", -1, shown);
        }
    }

    // Keys act on what the previous frame's ray left.
    Input& in = e.input();
    // A hidden or absent action button means nothing usable was in view, so the press goes to
    // ThrowClick unless dirt is held. With the button shown, the press reaches only OnPointerDown
    // below.
    if (in.GetActionDown(Action::Use) && !(ActionButton && ActionButton->activeSelf()) && !DirtGrabed) {
        ThrowClick();
    }
    if (in.GetActionDown(Action::Use)) {
        OnPointerDown();
    }
    if (in.GetActionUp(Action::Use)) {
        OnPointerUp();
    }
    if (in.GetActionDown(Action::Put)) {
        ThrowTimerStart();
    }
    if (in.GetActionUp(Action::Put)) {
        ThrowClick();
    }

    // The look ray.
    if (!Ray) {
        return;
    }
    Transform& eyes = Ray->transform();
    // IgnoreRaycast holds the layers to skip; inverting it gives the mask of layers the ray can
    // hit.
    std::optional<RaycastHit> hit =
        PhysicsOf(e).Raycast(eyes.position(), eyes.forward(), Range, ~IgnoreRaycast);
    SceneObject* seen = hit ? hit->object : nullptr;
    if (seen && IsUsable(*seen)) {
        if (ActionButton) {
            ActionButton->SetActive(true);
            // UpdateStopper is true once the button has been hidden. Clearing it here lets the
            // next frame without a target hide the button again.
            UpdateStopper = false;
        }
        if (seen->CompareTag(kThrowing)) {
            throwing = true;
            // While something is grabbed, Throwing keeps its object whatever the ray meets; only
            // the flag throwing follows the view.
            if (!Grabed) {
                Throwing = seen;
            }
        } else {
            throwing = false;
            if (!Grabed) {
                Throwing = nullptr;
            }
        }
        if (seen->CompareTag(kActionObject)) {
            actionObject = true;
            ActionObject = seen;
        } else {
            // Looking from an action object to another kind of usable thing ends the hold just as
            // a release does.
            EndAction();
        }
        // From here on each reference is null unless its flag is true, so a stale object cannot be
        // acted on after the view moves.
        tool = seen->CompareTag(kTools);
        Tool = tool ? seen : nullptr;
        dirt = seen->CompareTag(kGrabedDirt);
        Dirt = dirt ? seen : nullptr;
        passwordButton = seen->CompareTag(kPasswordButton);
        PasswordButton = passwordButton ? seen : nullptr;
        return;
    }
    // This part runs when the ray meets nothing usable. It repeats on each such frame, so
    // EndAction has to tolerate being called with no hold running.
    EndAction();
    throwing = false;
    if (!Grabed) {
        Throwing = nullptr;
    }
    // Hides the button once per lost target, not on each frame, so a button switched on elsewhere
    // in the meantime is left alone.
    if (ActionButton && !UpdateStopper) {
        ActionButton->SetActive(false);
        UpdateStopper = true;
    }
    dirt = false;
    Dirt = nullptr;
    tool = false;
    Tool = nullptr;
    passwordButton = false;
    PasswordButton = nullptr;
}

// An object has a single tag, so the ray leaves at most one of these flags set and a press leads
// to one kind of action.
void PlayerViewRay::OnPointerDown() {
    if (throwing) {
        GrabThrowing();
    }
    if (actionObject) {
        CheckNDoAction();
    }
    if (tool) {
        TakeTool();
    }
    if (dirt) {
        GrabDirt();
    }
    if (passwordButton) {
        PressPassBtn();
    }
}

// Ends a hold without completing it. It is reached by the key release and by EndAction, often with
// no hold running, so all but ToolStop depends on isPressed.
void PlayerViewRay::OnPointerUp() {
    if (isPressed) {
        isPressed = false;
        game::ActionObject* target = TargetOf(ActionObject);
        if (target) {
            // The time is saved before the timer is cleared: letting go at 3.2 s of a 5 s action
            // stores 3.2. Objects without ProgressTiming lose their progress.
            if (target->ProgressTiming) {
                target->ProgressSaver = timer;
            }
            timer = 0.0f;
        }
        if (TimerSlider) {
            TimerSlider->SetActive(false);
            if (Animator_Head) {
                Animator_Head->SetBool("Action", false);
            }
            if (!ActionSound.empty()) {
                SetActive(ActionSound[0], false);
            }
            if (ToolSounds* sounds = ToolSoundsOf(engine())) {
                sounds->SoundsOff();
            }
        }
        // The pose is reset even when progress was saved; the first frame of the next hold sets it
        // from the restored timer.
        if (target && target->Animated && target->m_Animator) {
            // Back to the start pose.
            target->m_Animator->Rebind();
            target->m_Animator->Update(0.0f);
        }
    }
    ToolStop();
}

// Decides whether the player may start the action in view. Objects without ByTool go straight to
// DoAction; the others are refused while something is grabbed and otherwise need the matching
// tool. An object with ByTool but none of the kinds in the table does not react.
void PlayerViewRay::CheckNDoAction() {
    if (!actionObject) {
        return;
    }
    game::ActionObject* target = TargetOf(ActionObject);
    if (!target) {
        return;
    }
    if (!target->ByTool) {
        DoAction();
        return;
    }
    if (Grabed) {
        return;
    }
    Inventory* inv = inventory();
    if (!inv) {
        return;
    }
    // Each row is its own test: an object with two kinds is tested twice.
    struct Requirement {
        bool applies;
        bool inHand;
    };
    // The first and third rows split digging by tool: with DigObject and DigByShovel both set only
    // the shovel row applies, and a spoon brings up the hint. Either key passes the door row.
    const std::array<Requirement, 6> rows{{
        {target->DigObject && !target->DigByShovel, inv->Spoon == 1},
        {target->Cell, inv->WoodFile == 1},
        {target->DigByShovel, inv->Shovel == 1},
        {target->Bolt, inv->Screwdriver == 1},
        {target->LockedDoor, inv->Key == 1 || inv->Key1 == 1},
        {target->AxeWall, inv->PickAxe == 1},
    }};
    for (const Requirement& row : rows) {
        if (!row.applies) {
            continue;
        }
        if (row.inHand) {
            DoAction();
            ToolAction();
        } else if (target->Hint) {
            target->Hint->SetActive(true);
        }
    }
}

void PlayerViewRay::DoAction() {
    game::ActionObject* target = TargetOf(ActionObject);
    if (!target) {
        return;
    }
    // Available holds the result of the last check, so it has to be refreshed right before it is
    // read.
    target->CheckAvailable();
    if (target->Available) {
        isPressed = true;
        if (Animator_Head) {
            Animator_Head->SetBool("Action", true);
        }
        // This sound is for actions without a tool; for the others CheckNDoAction goes on to
        // ToolAction.
        if (!target->ByTool && !ActionSound.empty()) {
            SetActive(ActionSound[0], true);
        }
    }
    // Picks up where the last release stopped: with 3.2 saved of 5 s, 1.8 s of holding remain.
    if (target->ProgressTiming) {
        timer = target->ProgressSaver;
    }
}

// The release has to come first, because OnPointerUp needs ActionObject to save the progress and
// reset the pose. Clearing the reference earlier would lose both.
void PlayerViewRay::EndAction() {
    OnPointerUp();
    actionObject = false;
    ActionObject = nullptr;
}

Routine PlayerViewRay::HintsOff() {
    co_await WaitSeconds(5.0f);
    // The list is read after the wait, so hints added to it during the five seconds are hidden as
    // well.
    for (SceneObject* hint : Hints) {
        SetActive(hint, false);
    }
}

// --- Code safe. ---------------------------------------------------------------

void PlayerViewRay::PressPassBtn() {
    SceneObject* safeObject = engine().FindWithTag("Safe");
    if (!PasswordButton) {
        return;
    }
    Safe* safe = safeObject ? safeObject->GetComponent<Safe>() : nullptr;
    if (!safe) {
        return;
    }
    // "Btn1".."Btn9": the digit is the number in the name.
    const std::string& name = PasswordButton->name();
    // Digits are gathered from the whole name: "Btn7" gives 7, "Btn12" would give 1 * 10 + 2 = 12,
    // and a name without digits gives 0.
    int digit = 0;
    for (char ch : name) {
        if (ch >= '0' && ch <= '9') {
            digit = digit * 10 + (ch - '0');
        }
    }
    // Once the safe is open further presses are ignored, so that nothing is
    // written past the six digits of the code.
    if (safe->IndexPass >= Safe::kCodeLength) {
        return;
    }
    // EnterPass takes no argument, so the digit has to be in Number before the call.
    safe->Number = digit;
    safe->EnterPass();
    // The button moves and sounds only for presses passed on to the safe, since the refused ones
    // have returned above.
    if (auto* anim = PasswordButton->GetComponent<Animator>()) {
        anim->SetTrigger("Do");
    }
    PlayPickupSound(PasswordButton);
}

} // namespace game
