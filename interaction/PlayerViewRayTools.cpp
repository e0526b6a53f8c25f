// The look ray's tool in hand: taken from the floor, put into the inventory
// or dropped where it fits, and its use on an action object (the tool
// holder's animator).

#include "interaction/PlayerViewRay.h"

#include "flow/Save.h"
#include "interaction/Inventory.h"
#include "interaction/PlayerViewRayParts.h"
#include "player/FirstPersonController.h"

#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

#include <cmath>
#include <optional>
#include <string>

namespace game {

using namespace platform;
using namespace look_ray;

namespace {

// Whether nothing fixed stands between two points: loose things (bodies)
// make way, only the level blocks.
bool ClearBetween(Engine& e, Vec3 from, Vec3 to) {
    Vec3 d = to - from;
    float length = glm::length(d);
    if (length < 1e-4f) {
        return true;
    }
    for (const RaycastHit& hit : PhysicsOf(e).RaycastAll(from, d, length)) {
        if (!hit.rigidbody && !hit.collider->isQueryOnly()) {
            return false;
        }
    }
    return true;
}

// The height of the floor under a point: the first fixed thing below it.
std::optional<float> FloorUnder(Engine& e, Vec3 at) {
    for (const RaycastHit& hit : PhysicsOf(e).RaycastAll(at, Vec3(0, -1, 0), 3.0f)) {
        if (!hit.rigidbody && !hit.collider->isQueryOnly()) {
            return hit.point.y;
        }
    }
    return std::nullopt;
}

// The hand reaches further than the body is wide: at a wall or over the
// cabinet the tool in it is partly inside the solid, and let go there it
// stays stuck in the wall where the look ray cannot reach it. It is let go
// where it fits instead: where the hand holds it; else on the way back from
// the hand to the eyes, short of the wall; else flat on the floor at the
// player's feet, across the look or along it. Only places the eyes can see
// count, so that it never ends on the far side of a thin wall.
void LetGoWhereItFits(Engine& e, SceneObject& tool, const Transform& eyes) {
    PhysicsWorld& physics = PhysicsOf(e);
    Vec3 from = eyes.position();
    Vec3 hand = tool.transform().position();
    Quat held = tool.transform().rotation();
    auto fits = [&](Vec3 at, Quat rotation) {
        return ClearBetween(e, from, at) && physics.Fits(tool, at, rotation);
    };
    constexpr int kStepsBack = 8;
    for (int i = 0; i <= kStepsBack; ++i) {
        Vec3 at = glm::mix(hand, from, static_cast<float>(i) / kStepsBack);
        if (fits(at, held)) {
            tool.transform().SetPosition(at);
            return;
        }
    }
    std::optional<float> floor = FloorUnder(e, from);
    if (!floor) {
        return;
    }
    Vec3 look = eyes.forward();
    float yaw = glm::degrees(std::atan2(look.x, look.z));
    Vec3 ahead =
        glm::length(Vec2(look.x, look.z)) > 1e-3f ? glm::normalize(Vec3(look.x, 0, look.z)) : Vec3(0);
    // Just off the tip of his boots, where the capsule is narrow, then right under him.
    constexpr float kRaised = 0.06f; // above the floor: it falls the last few centimetres
    Vec3 feet(from.x, *floor + kRaised, from.z);
    const Vec3 places[] = {feet + ahead * 0.25f, feet};
    const Quat turns[] = {Euler(0.0f, yaw + 90.0f, 0.0f), Euler(0.0f, yaw, 0.0f)};
    for (Vec3 at : places) {
        for (Quat turn : turns) {
            if (fits(at, turn)) {
                tool.transform().SetPositionAndRotation(at, turn);
                return;
            }
        }
    }
    tool.transform().SetPositionAndRotation(feet, turns[0]);
}

} // namespace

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
    // Each tool's layer: the hand it fills in the inventory and the checkpoint
    // its pickup records (the spoon records none).
    struct ToolSlot {
        const char* layer;
        std::int32_t Inventory::*hand;
        void (Save::*record)();
    };
    static constexpr ToolSlot kSlots[] = {
        {"Spoon", &Inventory::Spoon, nullptr},
        {"WoodFile", &Inventory::WoodFile, &Save::GetWoodFile},
        {"ScrewDriver", &Inventory::Screwdriver, &Save::ScrewDriver},
        {"Shovel", &Inventory::Shovel, &Save::GetShovel},
        {"Key", &Inventory::Key, &Save::GetKey1},
        {"Key1", &Inventory::Key1, &Save::GetKey2},
        {"PickAxe", &Inventory::PickAxe, &Save::PickAxe},
    };
    const std::string& layer = engine().tags().LayerName(Tool->layer());
    for (const ToolSlot& slot : kSlots) {
        if (layer != slot.layer) {
            continue;
        }
        inv->*slot.hand = 1;
        if (save && slot.record) {
            (save->*slot.record)();
        }
        if (slot.hand == &Inventory::PickAxe) {
            // The pickaxe is carried at half size.
            SetUniformScale(*Tool, 0.5f);
        }
        break;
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
    if (Ray) {
        LetGoWhereItFits(engine(), *Tool1, Ray->transform());
    }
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
