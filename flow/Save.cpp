#include "flow/Save.h"

#include "enemy/AICharacterControl.h"
#include "enemy/ThirdPersonCharacter.h"
#include "interaction/ActionObject.h"
#include "interaction/Inventory.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/system/Log.h"

#include <string>

namespace game {

using platform::Log;
using platform::SceneObject;

namespace {

constexpr std::string_view kMenuSceneName = "Menu";

/// Reports a reference that a step of the rebuild needs but the scene left
/// out. The step then skips that one object and goes on, so a half-set scene
/// still starts.
void Missing(const Save& save, std::string_view field) {
    Log::Error("Save on \"" + save.object().path() + "\": the rebuild needs \"" + std::string(field) +
               "\", which the scene does not set");
}

void Switch(const Save& save, SceneObject* target, bool on, std::string_view field) {
    if (!target) {
        Missing(save, field);
        return;
    }
    target->SetActive(on);
}

/// Element `index` of a list of scene objects switched on or off.
void Switch(const Save& save, const std::vector<platform::Ref<SceneObject>>& list, std::size_t index, bool on,
            std::string_view field) {
    if (index >= list.size() || !list[index]) {
        Missing(save, std::string(field) + "[" + std::to_string(index) + "]");
        return;
    }
    list[index]->SetActive(on);
}

/// The usual "before off, after on" pair of a checkpoint, and the further
/// object switched off when the list has three elements.
void ShowAfter(const Save& save, const std::vector<platform::Ref<SceneObject>>& list, std::string_view field,
               bool withThird) {
    Switch(save, list, 0, false, field);
    Switch(save, list, 1, true, field);
    if (withThird) {
        Switch(save, list, 2, false, field);
    }
}

/// A component of the object, or null (reported) when the object or the
/// component is not there.
template <class T>
T* Part(const Save& save, SceneObject* target, std::string_view field, std::string_view what) {
    if (!target) {
        Missing(save, field);
        return nullptr;
    }
    T* part = target->GetComponent<T>();
    if (!part) {
        Log::Error("Save on \"" + save.object().path() + "\": \"" + target->path() + "\" (" +
                   std::string(field) + ") has no " + std::string(what));
    }
    return part;
}

SceneObject* Element(const std::vector<platform::Ref<SceneObject>>& list, std::size_t index) {
    return index < list.size() ? list[index] : nullptr;
}

std::string ElementName(std::string_view field, std::size_t index) {
    return std::string(field) + "[" + std::to_string(index) + "]";
}

/// One rebuild of the world, with the player's inventory looked up once.
struct Rebuild {
    const Save& save;
    Inventory* inventory = nullptr;
    Inventory* carried() {
        if (!inventory) {
            inventory = Part<Inventory>(save, save.FPSController, "FPSController", "Inventory");
        }
        return inventory;
    }
};

/// The lose screen's hint as the uninterrupted game held it when the
/// checkpoint was reached: a catch that writes no cause of its own (the
/// enemy walking into the double in the passage) then names what the
/// attempt before it would have named, not the hook he no longer hangs on.
void RestoreLoseHint(const Save& s, std::int32_t hint) {
    if (auto* body = s.Enemy ? s.Enemy->GetComponent<ThirdPersonCharacter>() : nullptr) {
        body->LoseHints = hint;
    }
}

// What the rebuild switches for each checkpoint the player has reached.

void RestoreHookFree(Rebuild& r) {
    const Save& s = r.save;
    Switch(s, s.ContinueBtn, true, "ContinueBtn");
    Switch(s, s.HangedPlayer, false, "HangedPlayer");
    Switch(s, s.Player, true, "Player");
    Switch(s, s.SackFloor, true, "SackFloor");
    // He left an empty noose on the hook when he fell: it hangs there again.
    // Like the dirt he left about, it no longer gives him away after the
    // restart (the enemy forgets what he had found).
    if (s.PlayerMiss) {
        s.PlayerMiss->SetActive(true);
        s.PlayerMiss->SetTag("Untagged");
    }
    if (!s.EnemyNewPosition) {
        Missing(s, "EnemyNewPosition");
    } else if (s.Enemy) {
        s.Enemy->transform().SetPosition(s.EnemyNewPosition->transform().position());
    }
    if (auto* brain = Part<AICharacterControl>(s, s.Enemy, "Enemy", "AICharacterControl")) {
        brain->WayIndex = 1;
    }
    RestoreLoseHint(s, 1); // as SwapPlayers left it
}

void RestoreCoverBody(Rebuild& r) {
    const Save& s = r.save;
    Switch(s, s.BedBody, false, "BedBody");
    Switch(s, s.HookedBody, true, "HookedBody");
    if (s.HookedBody) {
        s.HookedBody->SetTag("Untagged");
    }
    Switch(s, s.SackFloor, false, "SackFloor");
    Switch(s, s.SackBody, true, "SackBody");
    if (s.PlayerMiss) {
        s.PlayerMiss->SetActive(false);
    }
    RestoreLoseHint(s, 2); // as hanging the body left it
}

void RestoreDiggedWall(Rebuild& r) {
    const Save& s = r.save;
    Switch(s, s.ContinueBtn, true, "ContinueBtn");
    ShowAfter(s, s.Spoon, "Spoon", false);
    ShowAfter(s, s.WallHole, "WallHole", true);
}

void RestoreGetWoodFile(Rebuild& r) {
    ShowAfter(r.save, r.save.WoodFile, "WoodFile", false);
    ShowAfter(r.save, r.save.FileHole, "FileHole", true);
}

void RestoreScrewDriver(Rebuild& r) {
    ShowAfter(r.save, r.save.ScrewDriverTool, "ScrewDriverTool", false);
    ShowAfter(r.save, r.save.ScrewDriverHole, "ScrewDriverHole", true);
}

void RestoreSawedDoor(Rebuild& r) {
    ShowAfter(r.save, r.save.SawDoor, "SawDoor", true);
}

// The shovel lay in the box held shut by four bolts, which the player then
// carried.
void RestoreGetShovel(Rebuild& r) {
    const Save& s = r.save;
    ShowAfter(s, s.Shovel, "Shovel", false);
    for (std::size_t i = 0; i < s.BoxBolts.size(); ++i) {
        Switch(s, s.BoxBolts, i, false, "BoxBolts");
    }
    if (auto* box = Part<ActionObject>(s, s.BoxShovel, "BoxShovel", "ActionObject")) {
        box->bolt = 0;
    }
    if (Inventory* inv = r.carried()) {
        inv->Bolt += 4;
    }
}

// The wall cage came off with four more bolts.
void RestoreScrewCage(Rebuild& r) {
    Switch(r.save, r.save.WallCage, false, "WallCage");
    if (Inventory* inv = r.carried()) {
        inv->Bolt += 4;
    }
}

void RestoreDigedFloor(Rebuild& r) {
    ShowAfter(r.save, r.save.FloorHole, "FloorHole", true);
}

// The mug is gone, and the first key lies again just inside the storeroom's
// door, where the enemy throws it out when the mug breaks in front of it.
void RestoreGetKey1(Rebuild& r) {
    Switch(r.save, r.save.Mug, false, "Mug");
    Switch(r.save, r.save.Key1, true, "Key1");
}

void RestoreDoorOpened(Rebuild& r) {
    const Save& s = r.save;
    SceneObject* door = Element(s.MetalDoor, 0);
    if (auto* animator = Part<platform::Animator>(s, door, ElementName("MetalDoor", 0), "Animator")) {
        animator->SetBool("Open", true);
    }
    if (auto* collider = Part<platform::Collider>(s, door, ElementName("MetalDoor", 0), "collider")) {
        collider->SetEnabled(false);
    }
    Switch(s, s.MetalDoor, 1, false, "MetalDoor");
    if (auto* sound = Part<platform::AudioSource>(s, Element(s.MetalDoor, 2), ElementName("MetalDoor", 2),
                                                  "AudioSource")) {
        sound->SetEnabled(false);
    }
}

void RestorePickAxe(Rebuild& r) {
    const Save& s = r.save;
    ShowAfter(s, s.PickAxeTool, "PickAxeTool", false);
    ShowAfter(s, s.AxeHole, "AxeHole", false);
    Switch(s, s.AxeBox, 0, false, "AxeBox");
    Switch(s, s.AxeBox, 1, false, "AxeBox");
}

void RestoreDigedSafe(Rebuild& r) {
    ShowAfter(r.save, r.save.SafeHole, "SafeHole", true);
}

// The second key came out of the safe, which stays open and silent.
void RestoreGetKey2(Rebuild& r) {
    const Save& s = r.save;
    ShowAfter(s, s.Key2, "Key2", false);
    if (auto* animator =
            Part<platform::Animator>(s, Element(s.Safe, 0), ElementName("Safe", 0), "Animator")) {
        animator->SetTrigger("Do");
    }
    if (auto* sound =
            Part<platform::AudioSource>(s, Element(s.Safe, 1), ElementName("Safe", 1), "AudioSource")) {
        sound->SetEnabled(false);
    }
}

void RestoreBoltDroped(Rebuild& r) {
    if (Inventory* inv = r.carried()) {
        inv->Bolt = 0;
    }
    Switch(r.save, r.save.BoltsOnBed, true, "BoltsOnBed");
}

/// Every value of the progress: its key in the preference store (also the
/// field's name in scene files), its field, and what the rebuild switches
/// once the checkpoint is reached (1), in the order of the escape. The two
/// counters have no such step of their own.
struct Progress {
    std::string_view key;
    std::int32_t Save::*field;
    void (*restore)(Rebuild&) = nullptr;
};
const Progress kProgress[] = {
    {"hookFree", &Save::hookFree, RestoreHookFree},
    {"coverBody", &Save::coverBody, RestoreCoverBody},
    {"diggedWall", &Save::diggedWall, RestoreDiggedWall},
    {"getWoodFile", &Save::getWoodFile, RestoreGetWoodFile},
    {"screwDriver", &Save::screwDriver, RestoreScrewDriver},
    {"sawedDoor", &Save::sawedDoor, RestoreSawedDoor},
    {"getShovel", &Save::getShovel, RestoreGetShovel},
    {"screwCage", &Save::screwCage, RestoreScrewCage},
    {"digedFloor", &Save::digedFloor, RestoreDigedFloor},
    {"getKey1", &Save::getKey1, RestoreGetKey1},
    {"doorOpened", &Save::doorOpened, RestoreDoorOpened},
    {"pickAxe", &Save::pickAxe, RestorePickAxe},
    {"digedSafe", &Save::digedSafe, RestoreDigedSafe},
    {"getKey2", &Save::getKey2, RestoreGetKey2},
    {"boltDroped", &Save::boltDroped, RestoreBoltDroped},
    {"RestartCounter", &Save::RestartCounter},
    {"Intro", &Save::Intro},
};

std::string_view KeyOf(std::int32_t Save::*field) {
    for (const Progress& p : kProgress) {
        if (p.field == field) {
            return p.key;
        }
    }
    return {};
}

} // namespace

void Save::Reflect(platform::TypeBuilder<Save>& t) {
    // First of every creation hook of a load: the world is rebuilt before
    // anything else looks at it.
    t.Priority(-1000);
    for (const Progress& p : kProgress) {
        t.Field(std::string(p.key), p.field);
    }
    t.Field("Enemy", &Save::Enemy)
        .Field("HangedPlayer", &Save::HangedPlayer)
        .Field("Player", &Save::Player)
        .Field("FPSController", &Save::FPSController)
        .Field("EnemyNewPosition", &Save::EnemyNewPosition)
        .Field("BedBody", &Save::BedBody)
        .Field("HookedBody", &Save::HookedBody)
        .Field("SackFloor", &Save::SackFloor)
        .Field("SackBody", &Save::SackBody)
        .Field("PlayerMiss", &Save::PlayerMiss)
        .Field("Spoon", &Save::Spoon)
        .Field("WallHole", &Save::WallHole)
        .Field("WoodFile", &Save::WoodFile)
        .Field("FileHole", &Save::FileHole)
        .Field("ScrewDriverTool", &Save::ScrewDriverTool)
        .Field("ScrewDriverHole", &Save::ScrewDriverHole)
        .Field("SawDoor", &Save::SawDoor)
        .Field("Shovel", &Save::Shovel)
        .Field("BoxShovel", &Save::BoxShovel)
        .Field("BoxBolts", &Save::BoxBolts)
        .Field("WallCage", &Save::WallCage)
        .Field("FloorHole", &Save::FloorHole)
        .Field("Mug", &Save::Mug)
        .Field("Key1", &Save::Key1)
        .Field("MetalDoor", &Save::MetalDoor)
        .Field("PickAxeTool", &Save::PickAxeTool)
        .Field("AxeHole", &Save::AxeHole)
        .Field("AxeBox", &Save::AxeBox)
        .Field("SafeHole", &Save::SafeHole)
        .Field("Key2", &Save::Key2)
        .Field("Safe", &Save::Safe)
        .Field("BoltsOnBed", &Save::BoltsOnBed)
        .Field("ContinueBtn", &Save::ContinueBtn)
        .Field("IntroObj", &Save::IntroObj);
    t.Operation("Load", &Save::Load)
        .Operation("DeleteSave", &Save::DeleteSave)
        .Operation("HookFree", &Save::HookFree)
        .Operation("CoverBody", &Save::CoverBody)
        .Operation("DiggedWall", &Save::DiggedWall)
        .Operation("GetWoodFile", &Save::GetWoodFile)
        .Operation("ScrewDriver", &Save::ScrewDriver)
        .Operation("SawedDoor", &Save::SawedDoor)
        .Operation("GetShovel", &Save::GetShovel)
        .Operation("ScrewCage", &Save::ScrewCage)
        .Operation("DigedFloor", &Save::DigedFloor)
        .Operation("GetKey1", &Save::GetKey1)
        .Operation("DoorOpened", &Save::DoorOpened)
        .Operation("PickAxe", &Save::PickAxe)
        .Operation("DigedSafe", &Save::DigedSafe)
        .Operation("GetKey2", &Save::GetKey2)
        .Operation("BoltDroped", &Save::BoltDroped)
        .Operation("IntroSave", &Save::IntroSave)
        .Operation("Restarted", &Save::Restarted);
}

const std::vector<std::string_view>& Save::Keys() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> out;
        for (const Progress& p : kProgress) {
            out.push_back(p.key);
        }
        return out;
    }();
    return keys;
}

std::int32_t* Save::Field(std::string_view key) {
    for (const Progress& p : kProgress) {
        if (p.key == key) {
            return &(this->*p.field);
        }
    }
    return nullptr;
}

void Save::onCreated() {
    platform::Engine& e = engine();
    if (e.sceneName() == kMenuSceneName) {
        DeleteSave();
    }
    platform::PreferenceStore& store = e.prefs();
    for (std::string_view key : Keys()) {
        if (store.HasKey(key)) {
            *Field(key) = store.GetInt(key, *Field(key));
        }
    }
    Load();
}

void Save::DeleteSave() {
    platform::PreferenceStore& store = engine().prefs();
    for (std::string_view key : Keys()) {
        store.DeleteKey(key);
    }
}

void Save::Record(std::int32_t Save::*field) {
    this->*field = 1;
    platform::PreferenceStore& store = engine().prefs();
    store.SetInt(KeyOf(field), 1);
    store.Flush();
}

void Save::HookFree() {
    Record(&Save::hookFree);
    Switch(*this, ContinueBtn, true, "ContinueBtn");
}
void Save::CoverBody() {
    Record(&Save::coverBody);
}
void Save::DiggedWall() {
    Record(&Save::diggedWall);
    Switch(*this, ContinueBtn, true, "ContinueBtn");
}
void Save::GetWoodFile() {
    Record(&Save::getWoodFile);
}
void Save::ScrewDriver() {
    Record(&Save::screwDriver);
}
void Save::SawedDoor() {
    Record(&Save::sawedDoor);
}
void Save::GetShovel() {
    Record(&Save::getShovel);
}
void Save::ScrewCage() {
    Record(&Save::screwCage);
}
void Save::DigedFloor() {
    Record(&Save::digedFloor);
}
void Save::GetKey1() {
    Record(&Save::getKey1);
}
void Save::DoorOpened() {
    Record(&Save::doorOpened);
}
void Save::PickAxe() {
    Record(&Save::pickAxe);
}
void Save::DigedSafe() {
    Record(&Save::digedSafe);
}
void Save::GetKey2() {
    Record(&Save::getKey2);
}
void Save::BoltDroped() {
    Record(&Save::boltDroped);
}
void Save::IntroSave() {
    Record(&Save::Intro);
}

void Save::Restarted() {
    RestartCounter -= 1;
    platform::PreferenceStore& store = engine().prefs();
    store.SetInt(KeyOf(&Save::RestartCounter), RestartCounter);
    store.Flush();
}

void Save::Load() {
    // The intro plays first on a fresh game: the free player waits for it.
    if (Intro != 1 && Player) {
        Switch(*this, Player, false, "Player");
        Switch(*this, IntroObj, true, "IntroObj");
    }
    Rebuild rebuild{*this};
    for (const Progress& p : kProgress) {
        if (p.restore && this->*p.field == 1) {
            p.restore(rebuild);
        }
    }
    // A spent restart counter hides the continue button, whatever the
    // checkpoints above showed.
    if (RestartCounter <= 0 && engine().sceneName() != kMenuSceneName) {
        Switch(*this, ContinueBtn, false, "ContinueBtn");
    }
}

UNHOOKED_REGISTER(Save);

} // namespace game
