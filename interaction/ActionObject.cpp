/*
 * Carries out what happens when the player uses an object in the level. Flags set on the object
 * choose its kinds: DoSmthng runs the finishing step of each kind that is set, while WhileTimingDo
 * advances a dig still in progress. The steps meet in shared state: the player's Inventory and
 * PlayerViewRay say what is carried, DirtCounter tracks the pieces lying about, and Save receives
 * the checkpoints. onFirstFrame must have found the player before the steps that need an inventory
 * can do their work.
 */
#include "interaction/ActionObject.h"

#include "ambience/SoundEnder.h"
#include "enemy/AICharacterControl.h"
#include "enemy/HorseSounds.h"
#include "enemy/ThirdPersonCharacter.h"
#include "flow/Cutscene.h"
#include "flow/Save.h"
#include "interaction/DirtCounter.h"
#include "interaction/Doors.h"
#include "interaction/Inventory.h"
#include "interaction/ObjectIdentificator.h"
#include "interaction/PlayerViewRay.h"
#include "player/FirstPersonController.h"

#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/scene/Engine.h"
#include "platform/system/Log.h"

namespace game {

using platform::Collider;
using platform::SceneObject;
using platform::Vec3;

void ActionObject::Reflect(platform::TypeBuilder<ActionObject>& t) {
    // Bolt and bolt are two fields that differ only in case: the first marks this object as a
    // bolt, the second counts the bolts still holding a screwed object shut.
    t.Field("m_Animator", &ActionObject::m_Animator)
        .Field("TimeAction", &ActionObject::TimeAction)
        .Field("WhileTimeAction", &ActionObject::WhileTimeAction)
        .Field("Hint", &ActionObject::Hint)
        .Field("DirtArea", &ActionObject::DirtArea)
        .Field("WallHoleStages", &ActionObject::WallHoleStages)
        .Field("LinkObject", &ActionObject::LinkObject)
        .Field("PlayerMiss", &ActionObject::PlayerMiss)
        .Field("ActionSoundEnd", &ActionObject::ActionSoundEnd)
        .Field("ProgressTiming", &ActionObject::ProgressTiming)
        .Field("ByTool", &ActionObject::ByTool)
        .Field("DigObject", &ActionObject::DigObject)
        .Field("DigByShovel", &ActionObject::DigByShovel)
        .Field("Cell", &ActionObject::Cell)
        .Field("HideObjectInDig", &ActionObject::HideObjectInDig)
        .Field("DeadBody", &ActionObject::DeadBody)
        .Field("Hook", &ActionObject::Hook)
        .Field("Available", &ActionObject::Available)
        .Field("SackFloor", &ActionObject::SackFloor)
        .Field("HangedDeadBody", &ActionObject::HangedDeadBody)
        .Field("HideDirtObj", &ActionObject::HideDirtObj)
        .Field("Bolt", &ActionObject::Bolt)
        .Field("Animated", &ActionObject::Animated)
        .Field("ScrewedObject", &ActionObject::ScrewedObject)
        .Field("Box", &ActionObject::Box)
        .Field("LockedDoor", &ActionObject::LockedDoor)
        .Field("Cutscene", &ActionObject::Cutscene)
        .Field("AxeWall", &ActionObject::AxeWall)
        .Field("StageIndex", &ActionObject::StageIndex)
        .Field("ProgressSaver", &ActionObject::ProgressSaver)
        .Field("bolt", &ActionObject::bolt)
        .Field("HomeDoor", &ActionObject::HomeDoor);
    t.Operation("CheckAvailable", &ActionObject::CheckAvailable)
        .Operation("DoSmthng", &ActionObject::DoSmthng)
        .Operation("WhileTimingDo", &ActionObject::WhileTimingDo)
        .Operation("grabBody", &ActionObject::grabBody)
        .Operation("HangBody", &ActionObject::HangBody)
        .Operation("grabSack", &ActionObject::grabSack)
        .Operation("DropSackOnBody", &ActionObject::DropSackOnBody)
        .Operation("DigEnd", &ActionObject::DigEnd);
}

namespace {

void SetCollidersEnabled(SceneObject& o, bool on) {
    for (Collider* c : o.GetComponents<Collider>()) {
        c->SetEnabled(on);
    }
}

void DisableOwnCollider(SceneObject& o) {
    if (auto* c = o.GetComponent<Collider>()) {
        c->SetEnabled(false);
    }
}

// Gives null both when no object has the tag and when the tagged object lacks the component, so
// callers need one test for the two cases.
template <class T> T* OnTagged(platform::Engine& e, std::string_view tag) {
    SceneObject* o = e.FindWithTag(tag);
    return o ? o->GetComponent<T>() : nullptr;
}

/// The progress store on the object tagged "GameManager"; a missing one is
/// a scene error, logged so that the checkpoint that was lost is named.
Save* Progress(const ActionObject& self) {
    Save* s = OnTagged<Save>(self.engine(), "GameManager");
    if (!s) {
        platform::Log::Error("ActionObject on \"" + self.object().path() +
                             "\": no Save on the object tagged \"GameManager\"");
    }
    return s;
}

DirtCounter* Counter(const ActionObject& self) {
    DirtCounter* d = OnTagged<DirtCounter>(self.engine(), "GameManager");
    if (!d) {
        platform::Log::Error("ActionObject on \"" + self.object().path() +
                             "\": no DirtCounter on the object tagged \"GameManager\"");
    }
    return d;
}

} // namespace

// --- Set-up and availability ------------------------------------------------

void ActionObject::onFirstFrame() {
    if (engine().sceneName() == "Menu") {
        return;
    }
    // The player is found by tag and then by child names, so renaming Player or FPSController in
    // the scene breaks the link. Player is the object that carries Inventory and PlayerViewRay;
    // PlayerParent is the one above it, under which BodyParent is looked up.
    PlayerRoot = engine().FindWithTag("PlayerRoot");
    if (PlayerRoot) {
        if (platform::Transform* p = PlayerRoot->transform().Find("Player")) {
            PlayerParent = &p->object();
        }
        if (platform::Transform* p = PlayerRoot->transform().Find("Player/FPSController")) {
            Player = &p->object();
        }
    }
    // Replaces whatever animator was set through the reflected field with the one on this object,
    // or with null when it has none.
    m_Animator = object().GetComponent<platform::Animator>();
    if ((ScrewedObject || Box) && m_Animator) {
        // Boxes and screwed objects start fully closed.
        m_Animator->Play("Close", 0, 1.0f);
    }
}

namespace {
Inventory* InventoryOf(SceneObject* player) {
    return player ? player->GetComponent<Inventory>() : nullptr;
}
} // namespace

// Works the answer out afresh from the inventory on each call. An ordinary object is available; a
// hook needs a carried body and a hanged body needs a sack. Without an inventory these two are
// unavailable. If both flags are set, the sack test decides, as it runs last.
void ActionObject::CheckAvailable() {
    Available = true;
    Inventory* inv = InventoryOf(Player);
    if (Hook) {
        Available = inv && inv->DeadBody == 1;
    }
    if (HangedDeadBody) {
        Available = inv && inv->Sack == 1;
    }
}

// --- Completion ----------------------------------------------------------------

void ActionObject::DoSmthng() {
    // Every matching kind runs, in this order.
    if (DeadBody) {
        grabBody();
        DisableOwnCollider(object());
    }
    if (Hook) {
        HangBody();
        DisableOwnCollider(object());
    }
    if (SackFloor) {
        grabSack();
        DisableOwnCollider(object());
    }
    if (HangedDeadBody) {
        DropSackOnBody();
        DisableOwnCollider(object());
    }
    if (DigObject) {
        DigEnd();
        DisableOwnCollider(object());
    }
    if (Cell) {
        DigEnd();
        DisableOwnCollider(object());
    }
    if (HideDirtObj) {
        HideDirt();
    }
    if (Bolt) {
        // The layer tells a loose bolt from one still screwed in: on Garbage it is picked up, on
        // any other layer it is unscrewed. If the project defines no Garbage layer, the bolt
        // counts as screwed in.
        auto garbage = engine().tags().Layer("Garbage");
        if (garbage && object().layer() == *garbage) {
            TakeBolt();
        } else {
            ScrewBolt();
        }
    }
    if (ScrewedObject) {
        OpenScrewedObject();
    }
    if (Box) {
        OpenBox();
    }
    if (LockedDoor) {
        OpenLockedDoor();
    }
    if (Cutscene) {
        PlayScene();
    }
    if (AxeWall) {
        AxingWall();
    }
    // This kind has no flag and is known by the object's name alone, so renaming the object in the
    // scene turns the action off.
    if (object().name() == "HideBolt") {
        HideBolt();
    }
    if (ActionSoundEnd) {
        ActionSoundEnd->SetActive(true);
    }
}

void ActionObject::WhileTimingDo() {
    // Each call drops one piece of dirt and moves the hole one stage on. When the dig finishes,
    // DigEnd drops a further piece and jumps to the last stage, whatever stage was reached here.
    if (DigObject || Cell) {
        SpawnDirt();
        WallDigStage();
    }
}

// --- Body, hook and sack --------------------------------------------------------

void ActionObject::grabBody() {
    object().SetActive(false);
    // The body is not moved to the player: the one lying here is hidden and the carried one,
    // BodyParent, is shown in its place. HangBody does the reverse and shows the hook's own
    // DeadBody child.
    if (PlayerParent) {
        if (platform::Transform* b = PlayerParent->transform().Find("BodyParent")) {
            b->object().SetActive(true);
        }
    }
    if (Inventory* inv = InventoryOf(Player)) {
        inv->DeadBody = 1;
    }
    // Grabed marks the hands as full for the look ray; HangBody and HideDirt clear it again.
    if (auto* ray = Player ? Player->GetComponent<PlayerViewRay>() : nullptr) {
        ray->Grabed = true;
    }
}

void ActionObject::HangBody() {
    Inventory* inv = InventoryOf(Player);
    if (!inv || inv->DeadBody != 1) {
        return;
    }
    if (PlayerParent) {
        if (platform::Transform* b = PlayerParent->transform().Find("BodyParent")) {
            b->object().SetActive(false);
        }
    }
    inv->DeadBody = 0;
    if (platform::Transform* hung = object().transform().Find("DeadBody")) {
        hung->object().SetActive(true);
    }
    inv->HangadBody = 1;
    // Player needs no test here, because InventoryOf gives an inventory only for a player that
    // exists.
    if (auto* ray = Player->GetComponent<PlayerViewRay>()) {
        ray->Grabed = false;
    }
    // Once the body hangs, a catch tells the player it was the disguise.
    if (auto* body = OnTagged<ThirdPersonCharacter>(engine(), "Enemy")) {
        body->LoseHints = 2;
    }
}

void ActionObject::grabSack() {
    object().SetActive(false);
    if (Inventory* inv = InventoryOf(Player)) {
        inv->Sack = 1;
    }
}

void ActionObject::DropSackOnBody() {
    SceneObject* sack = nullptr;
    // The sack on the body is a sibling named SackHang, already in place but hidden, so it is
    // reached through the parent.
    if (platform::Transform* parent = transform().parent()) {
        if (platform::Transform* s = parent->Find("SackHang")) {
            sack = &s->object();
        }
    }
    if (PlayerMiss) {
        PlayerMiss->SetActive(false);
    }
    if (sack) {
        sack->SetActive(true);
    }
    // The covered body is no longer a target of the look ray.
    object().SetTag("Untagged");
    if (Save* s = Progress(*this)) {
        s->CoverBody();
    }
}

// --- Staged holes ---------------------------------------------------------------------

void ActionObject::WallDigStage() {
    const int n = static_cast<int>(WallHoleStages.size());
    // Stops at the last stage, and also keeps an empty list from being indexed: there n - 1 is -1,
    // so an index of -1 or more returns at once.
    if (StageIndex >= n - 1) {
        return;
    }
    // An index of -1 means that no stage is shown yet, so there is nothing to hide. With four
    // stages, index 1 hides stage 1 and shows stage 2; the next call shows stage 3, which equals n
    // - 1 and completes the hole.
    if (StageIndex >= 0 && WallHoleStages[static_cast<std::size_t>(StageIndex)]) {
        WallHoleStages[static_cast<std::size_t>(StageIndex)]->SetActive(false);
    }
    ++StageIndex;
    if (SceneObject* stage = WallHoleStages[static_cast<std::size_t>(StageIndex)]) {
        stage->SetActive(true);
    }
    // The finished hole can no longer be hit through its own collider. The safe's checkpoint is
    // given here, on the step that reaches the last stage, and the early return above keeps it
    // from being repeated.
    if (StageIndex == n - 1) {
        DisableOwnCollider(object());
        auto* id = object().GetComponent<ObjectIdentificator>();
        if (id && id->DigSafe) {
            if (Save* s = Progress(*this)) {
                s->DigedSafe();
            }
        }
    }
}

void ActionObject::DigEnd() {
    // Clears all stages rather than just the current one, so the result does not depend on how far
    // WallDigStage got.
    for (SceneObject* stage : WallHoleStages) {
        if (stage) {
            stage->SetActive(false);
        }
    }
    if (!WallHoleStages.empty() && WallHoleStages.back()) {
        WallHoleStages.back()->SetActive(true);
    }
    SpawnDirt();
    // What lies behind the dug surface becomes reachable only now, by turning its colliders on.
    if (HideObjectInDig && LinkObject) {
        SetCollidersEnabled(*LinkObject, true);
    }
    if (auto* id = object().GetComponent<ObjectIdentificator>()) {
        // Tested first so that the store is looked up, and its absence logged, only for digs that
        // have a checkpoint to give. More than one of the three may apply.
        if (id->WallHoleBtwRooms || id->digFloor || id->CageDoorBtwRooms) {
            if (Save* s = Progress(*this)) {
                if (id->WallHoleBtwRooms) {
                    s->DiggedWall();
                }
                if (id->digFloor) {
                    s->DigedFloor();
                }
                if (id->CageDoorBtwRooms) {
                    s->SawedDoor();
                }
            }
        }
    }
}

// --- Dirt and bolts on the floor ---------------------------------------------------------

namespace {
/// A point drawn uniformly over the floor of the area's collider bounds, at
/// the height of their centre. False when the area has no collider.
bool PointInArea(platform::Engine& e, const SceneObject& area, Vec3& out) {
    auto* c = area.GetComponent<Collider>();
    if (!c) {
        platform::Log::Error("ActionObject: dirt area \"" + area.path() + "\" has no collider");
        return false;
    }
    platform::Bounds b = c->bounds();
    platform::Random& r = e.random();
    // The range runs from centre minus extent to centre plus extent: a centre of 2 and an extent
    // of 1.5 give 0.5 to 3.5. The bounds are a box aligned to the world axes, so for a turned or
    // rounded area a point may fall outside its true outline.
    float x = r.Range(b.center.x - b.extents.x, b.center.x + b.extents.x);
    float z = r.Range(b.center.z - b.extents.z, b.center.z + b.extents.z);
    out = Vec3(x, b.center.y, z);
    return true;
}
} // namespace

void ActionObject::SpawnDirt() {
    if (!DirtArea) {
        return;
    }
    Vec3 at;
    if (!PointInArea(engine(), *DirtArea, at)) {
        return;
    }
    // Later tests override earlier ones, so an object marked both Cell and Bolt drops a Bolt.
    const char* piece = "DigDirt";
    if (Cell) {
        piece = "CellPiece";
    }
    if (Bolt) {
        piece = "Bolt";
    }
    float yaw = engine().random().Range(0.0f, 360.0f);
    engine().Spawn(piece, at, platform::Euler(0.0f, yaw, 0.0f));
    // Counted only once a piece has been spawned; the early returns above leave the count alone.
    // TakeBolt and HideDirt take it down again.
    if (DirtCounter* d = Counter(*this)) {
        d->DirtPlus();
    }
}

void ActionObject::ScrewBolt() {
    // LinkObject is the screwed object this bolt holds. Its count goes down by one per bolt: from
    // 2, two bolts must come out before OpenScrewedObject lets it open.
    if (LinkObject) {
        if (auto* held = LinkObject->GetComponent<ActionObject>()) {
            held->bolt -= 1;
        }
    }
    // As Bolt is set on this object, the piece spawned is a loose bolt, which also goes into the
    // dirt count.
    SpawnDirt();
    object().SetActive(false);
}

void ActionObject::TakeBolt() {
    if (Inventory* inv = InventoryOf(Player)) {
        inv->Bolt += 1;
    }
    // The action object sits on a child of the loose bolt; the whole bolt goes.
    if (platform::Transform* parent = transform().parent()) {
        parent->object().SetActive(false);
    } else {
        object().SetActive(false);
    }
    if (DirtCounter* d = Counter(*this)) {
        d->DirtMinus();
    }
}

void ActionObject::HideDirt() {
    Inventory* inv = InventoryOf(Player);
    // Past this test Player is known to exist, since the inventory was read from it.
    if (!inv || inv->Dirt != 1) {
        return;
    }
    auto* ray = Player->GetComponent<PlayerViewRay>();
    SceneObject* piece = ray ? ray->GrabedDirt : nullptr;
    if (piece && DirtArea) {
        Vec3 at;
        if (PointInArea(engine(), *DirtArea, at)) {
            // The parent is set before the position, so that the placement is the last word on
            // where the piece lies.
            piece->transform().SetParent(&DirtArea->transform());
            float yaw = engine().random().Range(0.0f, 360.0f);
            // Pieces of the cell are tipped by -90 degrees, others stay level. The name is
            // compared whole, with its (Clone) ending, so it must match the spawned object's name
            // exactly.
            float pitch = piece->name() == "CellPiece(Clone)" ? -90.0f : 0.0f;
            piece->transform().SetPositionAndRotation(at, platform::Euler(pitch, yaw, 0.0f));
        }
    }
    if (ray) {
        // The hands and the inventory are emptied even if no piece or no area was found, so the
        // player cannot be left stuck carrying dirt.
        ray->Grabed = false;
        ray->DirtGrabed = false;
    }
    inv->Dirt = 0;
    if (DirtCounter* d = Counter(*this)) {
        d->DirtMinus();
    }
    if (piece) {
        if (auto* sound = piece->GetComponent<SoundEnder>()) {
            sound->SoundOn();
        }
    }
}

void ActionObject::HideBolt() {
    Inventory* inv = InventoryOf(Player);
    if (!inv || inv->Bolt <= 0) {
        return;
    }
    if (DirtArea) {
        Vec3 at;
        if (PointInArea(engine(), *DirtArea, at)) {
            float yaw = engine().random().Range(0.0f, 360.0f);
            // Spawned directly and not through SpawnDirt, so the dirt count stays as it is:
            // TakeBolt already took this bolt off it.
            SceneObject& copy =
                engine().Spawn("Bolt", at, platform::Euler(0.0f, yaw, 0.0f), &DirtArea->transform());
            // A hidden bolt can be neither picked up nor seen.
            if (auto* c = copy.GetComponent<Collider>()) {
                c->SetEnabled(false);
            }
            // The first child's colliders go off as well, because the part that answers the player
            // sits on a child of the bolt, as TakeBolt relies on.
            if (copy.transform().childCount() > 0) {
                SetCollidersEnabled(copy.transform().child(0).object(), false);
            }
        }
    }
    inv->Bolt -= 1;
    inv->DropedBolt += 1;
    // With six bolts hidden before, this one makes seven and gives the checkpoint; each bolt
    // hidden after that gives it again.
    if (inv->DropedBolt >= 7) {
        if (Save* s = Progress(*this)) {
            s->BoltDroped();
        }
    }
}

// --- Screwed objects and boxes ---------------------------------------------------------------

void ActionObject::OpenScrewedObject() {
    // Held shut until each counted bolt is out; ScrewBolt on the bolts lowers this count.
    if (bolt > 0) {
        return;
    }
    // A second use closes it again. The colliders of LinkObject follow the open state, so its
    // contents can be reached only while it is open, and closing gives no checkpoint.
    if (Open) {
        if (m_Animator) {
            m_Animator->SetBool("Open", false);
        }
        Open = false;
        if (LinkObject) {
            SetCollidersEnabled(*LinkObject, false);
        }
        return;
    }
    if (m_Animator) {
        m_Animator->SetBool("Open", true);
    }
    Open = true;
    if (LinkObject) {
        SetCollidersEnabled(*LinkObject, true);
        if (auto* box = object().GetComponent<platform::BoxCollider>()) {
            box->SetEnabled(false);
        }
    }
    auto* id = object().GetComponent<ObjectIdentificator>();
    if (id && id->ScrewedCage) {
        if (Save* s = Progress(*this)) {
            s->ScrewCage();
        }
    }
}

void ActionObject::OpenBox() {
    // Unlike a screwed object, a box has no bolts to wait for and keeps its own collider, so each
    // use simply flips it.
    const bool open = !Open;
    if (m_Animator) {
        m_Animator->SetBool("Open", open);
    }
    Open = open;
    if (LinkObject) {
        SetCollidersEnabled(*LinkObject, open);
    }
}

// --- Locked doors, cutscene, axe wall ---------------------------------------------------------------

void ActionObject::OpenLockedDoor() {
    Inventory* inv = InventoryOf(Player);
    // Uses LinkObject without a test, so both callers check it first. They also require it to be
    // active, which makes it the sign that the door is still locked: once hidden, the opening does
    // not run twice.
    auto openDoor = [this] {
        LinkObject->SetActive(false);
        if (m_Animator) {
            m_Animator->SetBool("Open", true);
        }
        DisableOwnCollider(object());
    };
    auto* door = object().GetComponent<Doors>();
    // Metal doors take Key and show the hint when it is missing; other doors take Key1 and do
    // nothing without it.
    if (door && door->MetalDoor) {
        if (inv && inv->Key == 1) {
            if (LinkObject && LinkObject->activeSelf()) {
                openDoor();
            }
            // Given whenever the key is held, even if the lock was already gone.
            if (Save* s = Progress(*this)) {
                s->DoorOpened();
            }
        } else if (Hint) {
            Hint->SetActive(true);
        }
        return;
    }
    if (inv && inv->Key1 == 1 && LinkObject && LinkObject->activeSelf()) {
        openDoor();
        if (HomeDoor) {
            if (auto* ray = Player->GetComponent<PlayerViewRay>()) {
                ray->HomeDoorOpened = true;
            }
        }
    }
}

void ActionObject::PlayScene() {
    if (!LinkObject) {
        return;
    }
    // Shown before the animation starts, so that the scene's object is active when StartAnimation
    // runs.
    LinkObject->SetActive(true);
    // The name is qualified because this class has a field called Cutscene, which hides the type
    // here.
    if (auto* scene = LinkObject->GetComponent<game::Cutscene>()) {
        scene->StartAnimation();
    }
}

void ActionObject::AxingWall() {
    Inventory* inv = InventoryOf(Player);
    auto* fpc = Player ? Player->GetComponent<FirstPersonController>() : nullptr;
    // Each blow needs the pickaxe and a finished cooldown; without a FirstPersonController there
    // is no cooldown to wait for.
    if (!inv || inv->PickAxe != 1 || (fpc && fpc->CoolDown)) {
        return;
    }
    WallDigStage();
    // Every blow that counts is heard, not just the one that finishes the hole. The enemy's parts
    // are looked up one by one, so an enemy lacking one of them still reacts with the rest.
    if (SceneObject* enemy = engine().FindWithTag("Enemy")) {
        if (auto* brain = enemy->GetComponent<AICharacterControl>()) {
            brain->AxeAlarm();
        }
        if (auto* voice = enemy->GetComponent<HorseSounds>()) {
            voice->Sound1();
        }
        if (auto* body = enemy->GetComponent<ThirdPersonCharacter>()) {
            body->LoseHints = 6;
        }
    }
    if (SceneObject* spot = engine().FindWithTag("SafeEnemyTarget")) {
        if (auto* c = spot->GetComponent<Collider>()) {
            c->SetEnabled(true);
        }
    }
}

UNHOOKED_REGISTER(ActionObject);

} // namespace game
