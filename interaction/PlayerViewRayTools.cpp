// The look ray's tool in hand: taken from the floor, put into the inventory
// or dropped, and its use on an action object (the tool holder's animator).

#include "interaction/PlayerViewRay.h"

#include "flow/Save.h"
#include "interaction/Inventory.h"
#include "interaction/PlayerViewRayParts.h"
#include "player/FirstPersonController.h"

#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

#include <cmath>
#include <string>

namespace game {

using namespace platform;
using namespace look_ray;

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

} // namespace game
