#include "interaction/PlayerViewRay.h"

#include "ambience/SoundEnder.h"
#include "flow/Save.h"
#include "interaction/ActionObject.h"
#include "interaction/Inventory.h"
#include "interaction/Mug.h"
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

namespace {

// The usable tags of the look ray.
constexpr const char* kThrowing = "Throwing";
constexpr const char* kActionObject = "ActionObject";
constexpr const char* kTools = "Tools";
constexpr const char* kGrabedDirt = "GrabedDirt";
constexpr const char* kPasswordButton = "PasswordButton";

bool IsUsable(const SceneObject& o) {
    return o.CompareTag(kThrowing) || o.CompareTag(kActionObject) || o.CompareTag(kTools) ||
           o.CompareTag(kGrabedDirt) || o.CompareTag(kPasswordButton);
}

void SetActive(SceneObject* o, bool on) {
    if (o) {
        o->SetActive(on);
    }
}

game::ActionObject* TargetOf(SceneObject* o) {
    return o ? o->GetComponent<ActionObject>() : nullptr;
}

ToolSounds* ToolSoundsOf(Engine& e) {
    SceneObject* holder = e.FindWithTag("ToolsPoint");
    return holder ? holder->GetComponent<ToolSounds>() : nullptr;
}

Animator* ToolHolderAnimator(Engine& e) {
    SceneObject* holder = e.FindWithTag("ToolsPoint");
    return holder ? holder->GetComponent<Animator>() : nullptr;
}

void SetUniformScale(SceneObject& o, float s) {
    o.transform().SetLocalScale(Vec3(s));
}

// Lets a held object go back to the physics world.
void Release(SceneObject& o) {
    if (auto* body = o.GetComponent<Rigidbody>()) {
        body->SetKinematic(false);
        body->SetUseGravity(true);
    }
    if (auto* collider = o.GetComponent<Collider>()) {
        collider->SetEnabled(true);
    }
}

// Takes a loose object out of the physics world into the hand.
void Hold(SceneObject& o) {
    if (auto* body = o.GetComponent<Rigidbody>()) {
        body->SetKinematic(true);
        body->SetUseGravity(false);
    }
    if (auto* collider = o.GetComponent<Collider>()) {
        collider->SetEnabled(false);
    }
}

void AttachTo(SceneObject& o, SceneObject& point) {
    o.transform().SetParent(&point.transform());
    o.transform().SetPositionAndRotation(point.transform().position(), point.transform().rotation());
}

void PlayPickupSound(SceneObject* o) {
    if (o) {
        if (auto* s = o->GetComponent<SoundEnder>()) {
            s->SoundOn();
        }
    }
}

} // namespace

FirstPersonController* PlayerViewRay::controller() const {
    return object().GetComponent<FirstPersonController>();
}

Inventory* PlayerViewRay::inventory() const {
    return object().GetComponent<Inventory>();
}

bool PlayerViewRay::pcControls() const {
    FirstPersonController* c = controller();
    return c && c->PcControls;
}

void PlayerViewRay::ShowPut(bool on) {
    if (!pcControls()) {
        SetActive(PutButton, on);
    }
}

void PlayerViewRay::SetActiveFlagAfterRelease() {
    if (!HomeDoorOpened) {
        if (FirstPersonController* c = controller()) {
            c->Active = false;
        }
    }
}

void PlayerViewRay::onFirstFrame() {
    Engine& e = engine();
    Player = e.FindWithTag("Player");
    FirstPersonController* fpc = Player ? Player->GetComponent<FirstPersonController>() : nullptr;
    SceneObject* manager = e.FindWithTag("GameManager");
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
            timer = 0.0f;
            target->ProgressSaver = 0.0f;
            target->DoSmthng();
            SetActive(TimerSlider, false);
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
        if (target && target->ProgressTiming && target->WhileTimeAction > 0.0f &&
            std::fmod(timer, target->WhileTimeAction) < dt) {
            target->WhileTimingDo();
        }
        target = TargetOf(ActionObject);
        if (target && target->Animated && target->m_Animator) {
            float shown = slider ? slider->value() : progress;
            target->m_Animator->Play("Do", -1, shown);
        }
    }

    // Keys act on what the previous frame's ray left.
    Input& in = e.input();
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
    std::optional<RaycastHit> hit =
        PhysicsOf(e).Raycast(eyes.position(), eyes.forward(), Range, ~IgnoreRaycast);
    SceneObject* seen = hit ? hit->object : nullptr;
    if (seen && IsUsable(*seen)) {
        if (ActionButton) {
            ActionButton->SetActive(true);
            UpdateStopper = false;
        }
        if (seen->CompareTag(kThrowing)) {
            throwing = true;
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
            EndAction();
        }
        tool = seen->CompareTag(kTools);
        Tool = tool ? seen : nullptr;
        dirt = seen->CompareTag(kGrabedDirt);
        Dirt = dirt ? seen : nullptr;
        passwordButton = seen->CompareTag(kPasswordButton);
        PasswordButton = passwordButton ? seen : nullptr;
        return;
    }
    EndAction();
    throwing = false;
    if (!Grabed) {
        Throwing = nullptr;
    }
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

void PlayerViewRay::OnPointerUp() {
    if (isPressed) {
        isPressed = false;
        game::ActionObject* target = TargetOf(ActionObject);
        if (target) {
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
        if (target && target->Animated && target->m_Animator) {
            // Back to the start pose.
            target->m_Animator->Rebind();
            target->m_Animator->Update(0.0f);
        }
    }
    ToolStop();
}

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
    target->CheckAvailable();
    if (target->Available) {
        isPressed = true;
        if (Animator_Head) {
            Animator_Head->SetBool("Action", true);
        }
        if (!target->ByTool && !ActionSound.empty()) {
            SetActive(ActionSound[0], true);
        }
    }
    if (target->ProgressTiming) {
        timer = target->ProgressSaver;
    }
}

void PlayerViewRay::EndAction() {
    OnPointerUp();
    actionObject = false;
    ActionObject = nullptr;
}

Routine PlayerViewRay::HintsOff() {
    co_await WaitSeconds(5.0f);
    for (SceneObject* hint : Hints) {
        SetActive(hint, false);
    }
}

// --- Tools. -----------------------------------------------------------------

void PlayerViewRay::TakeTool() {
    if (Grabed || !Tool) {
        return;
    }
    Put();
    SceneObject* toolPoint = engine().Find("ToolPoint");
    for (Collider* c : Tool->GetComponents<Collider>()) {
        c->SetEnabled(false);
    }
    if (auto* body = Tool->GetComponent<Rigidbody>()) {
        body->SetKinematic(true);
        body->SetUseGravity(false);
    }
    if (toolPoint) {
        AttachTo(*Tool, *toolPoint);
    }
    if (Transform* shine = Tool->transform().Find("ShineEffect")) {
        shine->object().SetActive(false);
    }
    Tool1 = Tool;
    ToolToInventary();
    ShowPut(true);
    if (FirstPersonController* c = controller()) {
        c->Active = true;
    }
}

void PlayerViewRay::ToolToInventary() {
    Inventory* inv = inventory();
    if (!Tool || !inv) {
        return;
    }
    SceneObject* manager = engine().FindWithTag("GameManager");
    Save* save = manager ? manager->GetComponent<Save>() : nullptr;
    const std::string& layer = engine().tags().LayerName(Tool->layer());
    if (layer == "Spoon") {
        inv->Spoon = 1;
    } else if (layer == "WoodFile") {
        inv->WoodFile = 1;
        if (save) {
            save->GetWoodFile();
        }
    } else if (layer == "ScrewDriver") {
        inv->Screwdriver = 1;
        if (save) {
            save->ScrewDriver();
        }
    } else if (layer == "Shovel") {
        inv->Shovel = 1;
        if (save) {
            save->GetShovel();
        }
    } else if (layer == "Key") {
        inv->Key = 1;
        if (save) {
            save->GetKey1();
        }
    } else if (layer == "Key1") {
        inv->Key1 = 1;
        if (save) {
            save->GetKey2();
        }
    } else if (layer == "PickAxe") {
        inv->PickAxe = 1;
        if (save) {
            save->PickAxe();
        }
        // The pickaxe is carried at half size.
        SetUniformScale(*Tool, 0.5f);
    }
    PlayPickupSound(Tool);
}

void PlayerViewRay::dropTool() {
    if (!Tool1) {
        return;
    }
    for (Collider* c : Tool1->GetComponents<Collider>()) {
        c->SetEnabled(true);
    }
    if (Inventory* inv = inventory()) {
        inv->Spoon = 0;
        inv->WoodFile = 0;
        inv->Screwdriver = 0;
        inv->Shovel = 0;
        inv->Key = 0;
        inv->Key1 = 0;
        inv->PickAxe = 0;
    }
    if (engine().tags().LayerName(Tool1->layer()) == "PickAxe") {
        SetUniformScale(*Tool1, 1.0f);
    }
    if (auto* body = Tool1->GetComponent<Rigidbody>()) {
        body->SetKinematic(false);
        body->SetUseGravity(true);
    }
    if (Transform* shine = Tool1->transform().Find("ShineEffect")) {
        shine->object().SetActive(true);
    }
    Tool1->transform().SetParent(nullptr);
}

void PlayerViewRay::ToolAction() {
    Animator* holder = ToolHolderAnimator(engine());
    Inventory* inv = inventory();
    if (!Tool1 || !holder || !inv) {
        return;
    }
    FirstPersonController* c = controller();
    if (inv->Screwdriver == 1) {
        holder->SetBool("ScrewDriver", true);
    }
    if (inv->PickAxe == 1 && !(c && c->CoolDown)) {
        holder->SetTrigger("PickAxe");
    }
    if (inv->Spoon == 1) {
        holder->SetBool("Spoon", true);
    }
    if (inv->Shovel == 1) {
        holder->SetBool("Shovel", true);
    }
    if (inv->WoodFile == 1) {
        holder->SetBool("WoodFile", true);
    }
    if (inv->Key == 1 || inv->Key1 == 1) {
        holder->SetTrigger("Key");
    }
}

void PlayerViewRay::ToolStop() {
    if (!Tool1) {
        return;
    }
    if (Animator* holder = ToolHolderAnimator(engine())) {
        holder->SetBool("ScrewDriver", false);
        holder->SetBool("Spoon", false);
        holder->SetBool("Shovel", false);
        holder->SetBool("WoodFile", false);
    }
}

// --- Carrying, throwing and putting. ------------------------------------------

void PlayerViewRay::GrabThrowing() {
    if (Grabed || !Throwing) {
        return;
    }
    ShowPut(true);
    if (FirstPersonController* c = controller()) {
        c->Active = true;
    }
    Grabed = true;
    Hold(*Throwing);
    if (!Throwing->GetComponent<Mug>()) {
        currentSizeThrowingObj = Throwing->transform().localScale().x;
        SetUniformScale(*Throwing, 0.6f);
        if (GrabPoint) {
            AttachTo(*Throwing, *GrabPoint);
        }
    } else if (SceneObject* mugPoint = engine().Find("MugPoint")) {
        AttachTo(*Throwing, *mugPoint);
    }
    PlayPickupSound(Throwing);
    dropTool();
}

void PlayerViewRay::ThrowTimerStart() {
    if (!Throwing) {
        return;
    }
    if (Throwing->GetComponent<Mug>()) {
        Throw();
        return;
    }
    ThrowTimer = StartRoutine(throwTimer());
}

Routine PlayerViewRay::throwTimer() {
    co_await WaitSeconds(0.5f);
    Throw();
}

void PlayerViewRay::ThrowClick() {
    if (!Throwing || !Throwing->GetComponent<Mug>()) {
        Put();
    } else {
        Throw();
    }
    if (ThrowTimer) {
        StopRoutine(ThrowTimer);
        ThrowTimer = RoutineHandle();
    }
}

void PlayerViewRay::Throw() {
    if (!Grabed || !Throwing) {
        return;
    }
    Grabed = false;
    SceneObject& thrown = *Throwing;
    Release(thrown);
    if (ThrowPoint) {
        thrown.transform().SetPositionAndRotation(ThrowPoint->transform().position(),
                                                  ThrowPoint->transform().rotation());
    }
    if (!thrown.GetComponent<Mug>()) {
        SetUniformScale(thrown, currentSizeThrowingObj);
    }
    thrown.transform().SetParent(nullptr);
    if (auto* body = thrown.GetComponent<Rigidbody>(); body && ThrowPoint) {
        body->AddForce(ThrowPoint->transform().forward() * ThrowForce, ForceMode::Impulse);
    }
    Throwing = nullptr;
    ShowPut(false);
    SetActiveFlagAfterRelease();
}

void PlayerViewRay::Put() {
    // Carried dirt leaves the hands only at a hiding area, and the dead body
    // only on the hook: the put control and key G leave them (and the busy
    // hands) as they are.
    Inventory* inv = inventory();
    const bool carryingBody = inv && inv->DeadBody == 1;
    if (Grabed && !DirtGrabed && !carryingBody) {
        Grabed = false;
        if (Throwing) {
            Release(*Throwing);
            if (DropPoint) {
                Throwing->transform().SetPositionAndRotation(DropPoint->transform().position(),
                                                             DropPoint->transform().rotation());
            }
            SetUniformScale(*Throwing, currentSizeThrowingObj);
            Throwing->transform().SetParent(nullptr);
            Throwing = nullptr;
        }
    }
    dropTool();
    ShowPut(false);
    SetActiveFlagAfterRelease();
}

void PlayerViewRay::GrabDirt() {
    if (Grabed || !Dirt) {
        return;
    }
    SceneObject* piece = Dirt;
    Put();
    SceneObject* hand = engine().Find("TakeDirtPoint");
    Grabed = true;
    DirtGrabed = true;
    for (Collider* c : piece->GetComponents<Collider>()) {
        c->SetEnabled(false);
    }
    Transform* parent = piece->transform().parent();
    GrabedDirt = parent ? &parent->object() : nullptr;
    if (GrabedDirt) {
        if (hand) {
            AttachTo(*GrabedDirt, *hand);
        }
        if (auto* collider = GrabedDirt->GetComponent<Collider>()) {
            collider->SetEnabled(false);
        }
    }
    if (Inventory* inv = inventory()) {
        inv->Dirt = 1;
    }
    PlayPickupSound(GrabedDirt);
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
    safe->Number = digit;
    safe->EnterPass();
    if (auto* anim = PasswordButton->GetComponent<Animator>()) {
        anim->SetTrigger("Do");
    }
    PlayPickupSound(PasswordButton);
}

} // namespace game
