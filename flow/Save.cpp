#include "flow/Save.h"

#include "enemy/AICharacterControl.h"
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

constexpr std::string_view kMenuScene = "Menu";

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
void Switch(const Save& save, const std::vector<SceneObject*>& list, std::size_t index, bool on,
            std::string_view field) {
    if (index >= list.size() || !list[index]) {
        Missing(save, std::string(field) + "[" + std::to_string(index) + "]");
        return;
    }
    list[index]->SetActive(on);
}

/// The usual "before off, after on" pair of a checkpoint, and the further
/// object switched off when the list has three elements.
void ShowAfter(const Save& save, const std::vector<SceneObject*>& list, std::string_view field,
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

SceneObject* Element(const std::vector<SceneObject*>& list, std::size_t index) {
    return index < list.size() ? list[index] : nullptr;
}

std::string ElementName(std::string_view field, std::size_t index) {
    return std::string(field) + "[" + std::to_string(index) + "]";
}

} // namespace

void Save::Reflect(platform::TypeBuilder<Save>& t) {
    // First of every creation hook of a load: the world is rebuilt before
    // anything else looks at it.
    t.Priority(-1000);
    t.Field("hookFree", &Save::hookFree)
        .Field("coverBody", &Save::coverBody)
        .Field("diggedWall", &Save::diggedWall)
        .Field("getWoodFile", &Save::getWoodFile)
        .Field("screwDriver", &Save::screwDriver)
        .Field("sawedDoor", &Save::sawedDoor)
        .Field("getShovel", &Save::getShovel)
        .Field("screwCage", &Save::screwCage)
        .Field("digedFloor", &Save::digedFloor)
        .Field("getKey1", &Save::getKey1)
        .Field("doorOpened", &Save::doorOpened)
        .Field("pickAxe", &Save::pickAxe)
        .Field("digedSafe", &Save::digedSafe)
        .Field("getKey2", &Save::getKey2)
        .Field("boltDroped", &Save::boltDroped)
        .Field("RestartCounter", &Save::RestartCounter)
        .Field("Intro", &Save::Intro)
        .Field("Enemy", &Save::Enemy)
        .Field("HangedPlayer", &Save::HangedPlayer)
        .Field("Player", &Save::Player)
        .Field("FPSController", &Save::FPSController)
        .Field("EnemyNewPosition", &Save::EnemyNewPosition)
        .Field("BedBody", &Save::BedBody)
        .Field("HookedBody", &Save::HookedBody)
        .Field("SackFloor", &Save::SackFloor)
        .Field("SackBody", &Save::SackBody)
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

std::int32_t* Save::Field(std::string_view key) {
    std::int32_t* fields[] = {&hookFree,  &coverBody, &diggedWall, &getWoodFile,    &screwDriver, &sawedDoor,
                              &getShovel, &screwCage, &digedFloor, &getKey1,        &doorOpened,  &pickAxe,
                              &digedSafe, &getKey2,   &boltDroped, &RestartCounter, &Intro};
    static_assert(std::size(fields) == kKeys.size());
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (kKeys[i] == key) {
            return fields[i];
        }
    }
    return nullptr;
}

void Save::onCreated() {
    platform::Engine& e = engine();
    if (e.sceneName() == kMenuScene) {
        DeleteSave();
    }
    platform::PreferenceStore& store = e.prefs();
    for (std::string_view key : kKeys) {
        if (store.HasKey(key)) {
            *Field(key) = store.GetInt(key, *Field(key));
        }
    }
    Load();
}

void Save::DeleteSave() {
    platform::PreferenceStore& store = engine().prefs();
    for (std::string_view key : kKeys) {
        store.DeleteKey(key);
    }
}

void Save::Record(std::int32_t& field, std::string_view key) {
    field = 1;
    platform::PreferenceStore& store = engine().prefs();
    store.SetInt(key, 1);
    store.Flush();
}

void Save::HookFree() {
    Record(hookFree, "hookFree");
    Switch(*this, ContinueBtn, true, "ContinueBtn");
}
void Save::CoverBody() {
    Record(coverBody, "coverBody");
}
void Save::DiggedWall() {
    Record(diggedWall, "diggedWall");
    Switch(*this, ContinueBtn, true, "ContinueBtn");
}
void Save::GetWoodFile() {
    Record(getWoodFile, "getWoodFile");
}
void Save::ScrewDriver() {
    Record(screwDriver, "screwDriver");
}
void Save::SawedDoor() {
    Record(sawedDoor, "sawedDoor");
}
void Save::GetShovel() {
    Record(getShovel, "getShovel");
}
void Save::ScrewCage() {
    Record(screwCage, "screwCage");
}
void Save::DigedFloor() {
    Record(digedFloor, "digedFloor");
}
void Save::GetKey1() {
    Record(getKey1, "getKey1");
}
void Save::DoorOpened() {
    Record(doorOpened, "doorOpened");
}
void Save::PickAxe() {
    Record(pickAxe, "pickAxe");
}
void Save::DigedSafe() {
    Record(digedSafe, "digedSafe");
}
void Save::GetKey2() {
    Record(getKey2, "getKey2");
}
void Save::BoltDroped() {
    Record(boltDroped, "boltDroped");
}
void Save::IntroSave() {
    Record(Intro, "Intro");
}

void Save::Restarted() {
    RestartCounter -= 1;
    platform::PreferenceStore& store = engine().prefs();
    store.SetInt("RestartCounter", RestartCounter);
    store.Flush();
}

void Save::Load() {
    const Save& self = *this;
    Inventory* inventory = nullptr;
    auto carried = [&]() -> Inventory* {
        if (!inventory) {
            inventory = Part<Inventory>(self, FPSController, "FPSController", "Inventory");
        }
        return inventory;
    };

    // The intro plays first on a fresh game: the free player waits for it.
    if (Intro != 1 && Player) {
        Switch(self, Player, false, "Player");
        Switch(self, IntroObj, true, "IntroObj");
    }

    if (hookFree == 1) {
        Switch(self, ContinueBtn, true, "ContinueBtn");
        Switch(self, HangedPlayer, false, "HangedPlayer");
        Switch(self, Player, true, "Player");
        Switch(self, SackFloor, true, "SackFloor");
        if (!EnemyNewPosition) {
            Missing(self, "EnemyNewPosition");
        } else if (Enemy) {
            Enemy->transform().SetPosition(EnemyNewPosition->transform().position());
        }
        if (auto* brain = Part<AICharacterControl>(self, Enemy, "Enemy", "AICharacterControl")) {
            brain->WayIndex = 1;
        }
    }

    if (coverBody == 1) {
        Switch(self, BedBody, false, "BedBody");
        Switch(self, HookedBody, true, "HookedBody");
        if (HookedBody) {
            HookedBody->SetTag("Untagged");
        }
        Switch(self, SackFloor, false, "SackFloor");
        Switch(self, SackBody, true, "SackBody");
    }

    if (diggedWall == 1) {
        Switch(self, ContinueBtn, true, "ContinueBtn");
        ShowAfter(self, Spoon, "Spoon", false);
        ShowAfter(self, WallHole, "WallHole", true);
    }

    if (getWoodFile == 1) {
        ShowAfter(self, WoodFile, "WoodFile", false);
        ShowAfter(self, FileHole, "FileHole", true);
    }

    if (screwDriver == 1) {
        ShowAfter(self, ScrewDriverTool, "ScrewDriverTool", false);
        ShowAfter(self, ScrewDriverHole, "ScrewDriverHole", true);
    }

    if (sawedDoor == 1) {
        ShowAfter(self, SawDoor, "SawDoor", true);
    }

    // The shovel lay in the box held shut by four bolts, which the player
    // then carried.
    if (getShovel == 1) {
        ShowAfter(self, Shovel, "Shovel", false);
        for (std::size_t i = 0; i < BoxBolts.size(); ++i) {
            Switch(self, BoxBolts, i, false, "BoxBolts");
        }
        if (auto* box = Part<ActionObject>(self, BoxShovel, "BoxShovel", "ActionObject")) {
            box->bolt = 0;
        }
        if (Inventory* inv = carried()) {
            inv->Bolt += 4;
        }
    }

    // The wall cage came off with four more bolts.
    if (screwCage == 1) {
        Switch(self, WallCage, false, "WallCage");
        if (Inventory* inv = carried()) {
            inv->Bolt += 4;
        }
    }

    if (digedFloor == 1) {
        ShowAfter(self, FloorHole, "FloorHole", true);
    }

    // The first key lay under the mug.
    if (getKey1 == 1) {
        Switch(self, Mug, false, "Mug");
        Switch(self, Key1, true, "Key1");
    }

    if (doorOpened == 1) {
        SceneObject* door = Element(MetalDoor, 0);
        if (auto* animator = Part<platform::Animator>(self, door, ElementName("MetalDoor", 0), "Animator")) {
            animator->SetBool("Open", true);
        }
        if (auto* collider = Part<platform::Collider>(self, door, ElementName("MetalDoor", 0), "collider")) {
            collider->SetEnabled(false);
        }
        Switch(self, MetalDoor, 1, false, "MetalDoor");
        if (auto* sound = Part<platform::AudioSource>(self, Element(MetalDoor, 2),
                                                      ElementName("MetalDoor", 2), "AudioSource")) {
            sound->SetEnabled(false);
        }
    }

    if (pickAxe == 1) {
        ShowAfter(self, PickAxeTool, "PickAxeTool", false);
        ShowAfter(self, AxeHole, "AxeHole", false);
        Switch(self, AxeBox, 0, false, "AxeBox");
        Switch(self, AxeBox, 1, false, "AxeBox");
    }

    if (digedSafe == 1) {
        ShowAfter(self, SafeHole, "SafeHole", true);
    }

    // The second key came out of the safe, which stays open and silent.
    if (getKey2 == 1) {
        ShowAfter(self, Key2, "Key2", false);
        if (auto* animator =
                Part<platform::Animator>(self, Element(Safe, 0), ElementName("Safe", 0), "Animator")) {
            animator->SetTrigger("Do");
        }
        if (auto* sound =
                Part<platform::AudioSource>(self, Element(Safe, 1), ElementName("Safe", 1), "AudioSource")) {
            sound->SetEnabled(false);
        }
    }

    if (boltDroped == 1) {
        if (Inventory* inv = carried()) {
            inv->Bolt = 0;
        }
        Switch(self, BoltsOnBed, true, "BoltsOnBed");
    }

    // A spent restart counter hides the continue button, whatever the
    // checkpoints above showed.
    if (RestartCounter <= 0 && engine().sceneName() != kMenuScene) {
        Switch(self, ContinueBtn, false, "ContinueBtn");
    }
}

UNHOOKED_REGISTER(Save);

} // namespace game
