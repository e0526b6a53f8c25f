#include "player/HangedPlayer.h"

#include "enemy/ThirdPersonCharacter.h"
#include "flow/Save.h"
#include "player/DinamicJoystick.h"
#include "player/FirstPersonController.h"
#include "player/ForCamRotate.h"

#include "platform/anim/Animator.h"
#include "platform/input/ActionMap.h"
#include "platform/input/Input.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"

#include <algorithm>
#include <cmath>

namespace game {

using namespace platform;

UNHOOKED_REGISTER(HangedPlayer);

void HangedPlayer::Reflect(TypeBuilder<HangedPlayer>& t) {
    t.Field("ActionButton", &HangedPlayer::ActionButton)
        .Field("ActionButtonParrent", &HangedPlayer::ActionButtonParrent)
        .Field("CrouchBtn", &HangedPlayer::CrouchBtn)
        .Field("DropBtn", &HangedPlayer::DropBtn)
        .Field("done", &HangedPlayer::done)
        .Field("SwingAngularDrag", &HangedPlayer::SwingAngularDrag)
        .Field("InactivAngularDrag", &HangedPlayer::InactivAngularDrag)
        .Field("playerRigidbody", &HangedPlayer::playerRigidbody)
        .Field("swingSpeed", &HangedPlayer::swingSpeed)
        .Field("swingAngle", &HangedPlayer::swingAngle)
        .Field("swingTargetRigid", &HangedPlayer::swingTargetRigid)
        .Field("Player", &HangedPlayer::Player)
        .Field("PlayerMiss", &HangedPlayer::PlayerMiss)
        .Field("SackFloor", &HangedPlayer::SackFloor)
        .Field("Sounded", &HangedPlayer::Sounded)
        .Field("FPSController", &HangedPlayer::FPSController)
        .Field("SwingHint", &HangedPlayer::SwingHint)
        .Field("SwingHintTouch", &HangedPlayer::SwingHintTouch);
    t.Operation("DoSmthng", &HangedPlayer::DoSmthng)
        .Operation("UnDo", &HangedPlayer::UnDo)
        .Operation("Done", &HangedPlayer::Done)
        .Operation("JoystickOff", &HangedPlayer::JoystickOff)
        .Operation("JoystickOn", &HangedPlayer::JoystickOn)
        .Operation("animatorOff", &HangedPlayer::animatorOff)
        .Operation("animatorOn", &HangedPlayer::animatorOn)
        .Operation("SwapPlayers", &HangedPlayer::SwapPlayers)
        .Operation("SackFloorOn", &HangedPlayer::SackFloorOn)
        .Operation("RestoreLook", &HangedPlayer::RestoreLook)
        .Operation("UnlockView", &HangedPlayer::UnlockView);
}

namespace {

FirstPersonController* ControllerOf(SceneObject* player) {
    return player ? player->GetComponent<FirstPersonController>() : nullptr;
}

ForCamRotate* TouchLookOf(SceneObject* player) {
    return player ? player->GetComponent<ForCamRotate>() : nullptr;
}

/// The camera pivot of the touch look. The look finds it at its own start,
/// which has not run while the free player is still hidden.
Transform* PivotOf(ForCamRotate* look, SceneObject* player) {
    if (look && look->Pivot) {
        return &look->Pivot->transform();
    }
    return player ? player->transform().Find("FirstPersonCharacter") : nullptr;
}

Save* SaveOf(Engine& e) {
    SceneObject* gm = e.FindWithTag("GameManager");
    return gm ? gm->GetComponent<Save>() : nullptr;
}

/// An object by name, active or not (the phone controls may be hidden by the
/// intro when the hanging start looks for them).
SceneObject* FindByName(Engine& e, std::string_view name) {
    if (SceneObject* o = e.Find(name)) {
        return o;
    }
    for (SceneObject* o : e.AllObjects()) {
        if (o->name() == name) {
            return o;
        }
    }
    return nullptr;
}

/// Where the free player faces when he stands up under the hook (degrees,
/// turning right from north seen from above): west, into the cell.
constexpr float kFreePlayerYaw = 270.0f;

} // namespace

bool HangedPlayer::PcControls() const {
    const FirstPersonController* fpc = ControllerOf(FPSController);
    return fpc && fpc->PcControls;
}

Quat HangedPlayer::SwingRotation(float t) const {
    float a = swingAngle + (-swingAngle - swingAngle) * t + 90.0f;
    return Euler(Vec3(a, -90.0f, 180.0f));
}

// --- Start. ------------------------------------------------------------------

void HangedPlayer::onCreated() {
    DJstick = engine().FindComponent<DinamicJoystick>();
    // While the body hangs, the free player waits unseen: SwapPlayers shows
    // him. The player rig is the same in every scene and starts shown.
    SetActiveIfAny(Player, false);
}

void HangedPlayer::onFirstFrame() {
    animator = object().GetComponent<Animator>();
    if (!DJstick) {
        DJstick = engine().FindComponent<DinamicJoystick>();
    }
    if (PcControls()) {
        SceneObject* gm = engine().FindWithTag("GameManager");
        Transform* hint = gm ? gm->transform().Find("HintE") : nullptr;
        ActionButton = hint ? &hint->object() : nullptr;
        SetActiveIfAny(ActionButton, true);
    } else {
        ActionButtonParrent = FindByName(engine(), "Controls");
        Transform* button =
            ActionButtonParrent ? ActionButtonParrent->transform().Find("ActionButton") : nullptr;
        ActionButton = button ? &button->object() : nullptr;
        if (auto* b = ActionButton ? ActionButton->GetComponent<Button>() : nullptr) {
            b->clicked.Add([this, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.expired()) {
                    UnDo();
                }
            });
        }
        Save* save = SaveOf(engine());
        if (!save || save->hookFree != 1) {
            SetActiveIfAny(CrouchBtn, false);
            SetActiveIfAny(DropBtn, false);
        }
        // Nothing else shows it while the free player's look ray is
        // hidden: without it a phone player could not lift his legs.
        SetActiveIfAny(ActionButton, true);
    }
    if (ActionButton) {
        auto* trigger = ActionButton->GetComponent<EventTrigger>();
        if (!trigger) {
            trigger = &ActionButton->AddComponent<EventTrigger>();
        }
        trigger->pointerDown.Add([this, alive = std::weak_ptr<bool>(alive_)](const PointerEventData&) {
            if (!alive.expired()) {
                DoSmthng();
            }
        });
    }
}

// --- Swinging. ---------------------------------------------------------------

void HangedPlayer::onPhysicsStep() {
    if (!playerRigidbody || !swingTargetRigid) {
        return;
    }
    if (PcControls()) {
        PcSwing();
    } else {
        PhoneSwing();
    }
}

void HangedPlayer::PcSwing() {
    Input& in = engine().input();
    Rigidbody* body = object().GetComponent<Rigidbody>();
    bool w = in.GetAction(Action::Forward);
    bool s = in.GetAction(Action::Back);
    if (!w && !s) {
        if (body) {
            body->SetAngularDrag(InactivAngularDrag);
        }
        return;
    }
    // Forward (W) wins when both are held.
    Quat r = SwingRotation(w ? 1.0f : 0.0f);
    if (body) {
        body->SetAngularDrag(SwingAngularDrag);
    }
    swingTargetRigid->MoveRotation(r);
    playerRigidbody->AddForce(r * axis::forward * (swingSpeed * 0.01f), ForceMode::Impulse);
}

void HangedPlayer::PhoneSwing() {
    Rigidbody* body = object().GetComponent<Rigidbody>();
    float v = DJstick ? DJstick->Vertical() : 0.0f;
    if (v != 0.0f) {
        if (body) {
            body->SetAngularDrag(SwingAngularDrag);
        }
        // Any backward deflection aims as far back as the swing goes.
        swingTargetRigid->MoveRotation(SwingRotation(std::clamp(v, 0.0f, 1.0f)));
    } else if (body) {
        body->SetAngularDrag(InactivAngularDrag);
    }
    Quat q = swingTargetRigid->rotation();
    float strength = std::min(std::abs(v) * 0.01f, 1.0f) * swingSpeed;
    playerRigidbody->AddForce(q * axis::forward * strength, ForceMode::Impulse);
}

// --- Each frame. ---------------------------------------------------------------

void HangedPlayer::onFrame() {
    if (engine().input().GetActionDown(Action::Use)) {
        DoSmthng();
    }
    Rigidbody* body = object().GetComponent<Rigidbody>();
    float speed = body ? glm::length(body->velocity()) : 0.0f;
    // Only a fast swing is visible to the enemy's sight, which looks for "Player".
    object().SetTag(speed >= 1.0f ? "Player" : "HangedPlayer");
    if (speed >= 0.2f && !Sounded) {
        Sounded = true;
        SceneObject& chain = engine().Spawn("ChainSound", transform().position(), transform().rotation());
        engine().Destroy(chain, 2.0f);
    } else if (speed < 0.2f) {
        Sounded = false;
    }
}

// --- Operations. -----------------------------------------------------------------

void HangedPlayer::DoSmthng() {
    done = false;
    if (animator) {
        animator->SetTrigger("Do");
    }
}

void HangedPlayer::UnDo() {
    if (!done && animator) {
        animator->SetTrigger("Undo");
    }
}

void HangedPlayer::Done() {
    done = true;
}

void HangedPlayer::JoystickOff() {
    if (DJstick) {
        DJstick->SetEnabled(false);
    }
    // The swing is taken away (the enemy has seen it): its hint goes with it.
    SetActiveIfAny(SwingHint, false);
    SetActiveIfAny(SwingHintTouch, false);
}

void HangedPlayer::JoystickOn() {
    if (DJstick) {
        DJstick->SetEnabled(true);
    }
}

void HangedPlayer::animatorOff() {
    if (animator) {
        animator->SetEnabled(false);
    }
}

void HangedPlayer::animatorOn() {
    if (animator) {
        animator->SetEnabled(true);
    }
}

void HangedPlayer::SwapPlayers() {
    SetActiveIfAny(Player, true);
    SetActiveIfAny(PlayerMiss, true);
    object().SetActive(false);
    if (SceneObject* enemy = engine().FindWithTag("Enemy")) {
        if (auto* body = enemy->GetComponent<ThirdPersonCharacter>()) {
            body->LoseHints = 1;
        }
    }
    if (Save* save = SaveOf(engine())) {
        save->HookFree();
    }
    if (!PcControls()) {
        SetActiveIfAny(CrouchBtn, true);
    }
}

void HangedPlayer::SackFloorOn() {
    SetActiveIfAny(SackFloor, true);
    SetActiveIfAny(ActionButton, false);
    SetActiveIfAny(SwingHint, false);
    SetActiveIfAny(SwingHintTouch, false);
}

void HangedPlayer::RestoreLook() {
    // The free player stands up where the body fell, upright and level,
    // facing west into the cell (yaw 270). His start steps run only when he
    // is first shown, after this, so the pose is also handed to the look
    // that is already there: the mouse look's targets and the touch look's
    // angles start from it, and the first mouse or finger step turns from
    // here instead of snapping or rolling the view.
    FirstPersonController* fpc = ControllerOf(FPSController);
    ForCamRotate* look = TouchLookOf(FPSController);
    Transform* pivot = PivotOf(look, FPSController);
    if (PcControls()) {
        fpc->RestoreLook(); // PcControls() implies the controller exists
    } else if (look) {
        look->SetEnabled(false);
    }
    if (!FPSController) {
        return;
    }
    Transform& body = FPSController->transform();
    body.SetEulerAngles(Vec3(0.0f, kFreePlayerYaw, 0.0f));
    if (pivot) {
        pivot->SetLocalRotation(Identity());
    }
    if (PcControls()) {
        if (pivot) {
            fpc->m_MouseLook.Init(body, *pivot);
        }
    } else if (look) {
        look->_RotatingX = 0.0f;
        look->_RotatingY = -kFreePlayerYaw;
    }
}

void HangedPlayer::UnlockView() {
    if (!PcControls()) {
        if (ForCamRotate* look = TouchLookOf(FPSController)) {
            look->SetEnabled(true);
        }
    }
    if (FirstPersonController* fpc = ControllerOf(FPSController)) {
        fpc->UnlockView();
    }
}

} // namespace game
