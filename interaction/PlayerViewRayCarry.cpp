// The look ray's carried objects: a throwable held at the grab point, thrown
// or put down; a dirt piece carried in the hands.

#include "interaction/PlayerViewRay.h"

#include "interaction/Inventory.h"
#include "interaction/Mug.h"
#include "interaction/PlayerViewRayParts.h"
#include "player/FirstPersonController.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"

namespace game {

using namespace platform;
using namespace look_ray;

// Needs free hands and a throwable under the ray, otherwise nothing changes. From here on Throwing
// names the carried object, which Throw or Put later lets go.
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
        // Only x is kept, because the scale is set back uniformly: a throwable of scale 1.5 is
        // carried at 0.6 and returns to 1.5. The mug skips this step and keeps its own scale.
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

// The mug leaves the hand at the press; anything else waits 0.5 s in the routine. The handle is
// kept so that ThrowClick can cancel a throw that is still waiting.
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
        // A press released at 0.3 s has already put the object down; left running, the routine
        // would call Throw 0.2 s later on whatever had been grabbed since.
        StopRoutine(ThrowTimer);
        ThrowTimer = RoutineHandle();
    }
}

void PlayerViewRay::Throw() {
    // Throwing may be merely the object looked at, so Grabed must be set as well.
    if (!Grabed || !Throwing) {
        return;
    }
    Grabed = false;
    SceneObject& thrown = *Throwing;
    // Must come before the impulse, since a kinematic body does not react to forces.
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
    // Stands outside the test above, so a tool in hand is dropped even when nothing was carried or
    // the carried thing stays.
    dropTool();
    ShowPut(false);
    SetActiveFlagAfterRelease();
}

void PlayerViewRay::GrabDirt() {
    if (Grabed || !Dirt) {
        return;
    }
    SceneObject* piece = Dirt;
    // Grabed is false at this point, so Put skips its carrying branch and only deals with the
    // tool, the put control and the controller's flag.
    Put();
    SceneObject* hand = engine().Find("TakeDirtPoint");
    Grabed = true;
    DirtGrabed = true;
    for (Collider* c : piece->GetComponents<Collider>()) {
        c->SetEnabled(false);
    }
    // The piece's parent is what gets carried; without one GrabedDirt is empty and both the
    // attaching and the sound are skipped.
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

} // namespace game
