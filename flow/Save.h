#pragma once
// The player's progress through the escape: fifteen checkpoint flags and two
// counters, each kept in the preference store under its own name. Behaviours
// find Save on the object tagged "GameManager" and call a setter the moment a
// checkpoint is reached; every write is flushed at once.
//
// When a scene starts, Save is created before every other behaviour of the
// load: the menu scene wipes the progress, then the stored values are read
// into the fields and Load rebuilds the world from them (objects switched,
// the enemy moved, the bolt count adjusted), so that every behaviour's first
// frame sees the restored state.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace game {

class Save : public platform::Behaviour {
public:
    // --- Progress: 1 means reached. A key missing from the store leaves the
    // --- scene's value. Declared in key order.
    std::int32_t hookFree = 0;       ///< freed from the hook
    std::int32_t coverBody = 0;      ///< sack dropped over the hung body
    std::int32_t diggedWall = 0;     ///< wall between the rooms dug through
    std::int32_t getWoodFile = 0;    ///< wood file taken
    std::int32_t screwDriver = 0;    ///< screwdriver taken
    std::int32_t sawedDoor = 0;      ///< cage door between the rooms sawn through
    std::int32_t getShovel = 0;      ///< shovel taken
    std::int32_t screwCage = 0;      ///< wall cage unscrewed and opened
    std::int32_t digedFloor = 0;     ///< floor dug through
    std::int32_t getKey1 = 0;        ///< first key (metal door) taken
    std::int32_t doorOpened = 0;     ///< metal door open
    std::int32_t pickAxe = 0;        ///< pickaxe taken
    std::int32_t digedSafe = 0;      ///< wall in front of the safe broken open
    std::int32_t getKey2 = 0;        ///< second key (from the safe) taken
    std::int32_t boltDroped = 0;     ///< all bolts got rid of
    std::int32_t RestartCounter = 0; ///< while 0 or less the continue button is hidden at game start
    std::int32_t Intro = 0;          ///< 1 once the intro has played

    // --- What Load switches (set in the scene). In the arrays element 0 is
    // --- the scene before the checkpoint, 1 after it, 2 a further object the
    // --- checkpoint switches off.
    platform::Ref<platform::SceneObject> Enemy;
    platform::Ref<platform::SceneObject> HangedPlayer;
    platform::Ref<platform::SceneObject> Player;
    platform::Ref<platform::SceneObject> FPSController; ///< carries the player's Inventory
    platform::Ref<platform::SceneObject> EnemyNewPosition;
    platform::Ref<platform::SceneObject> BedBody;
    platform::Ref<platform::SceneObject> HookedBody;
    platform::Ref<platform::SceneObject> SackFloor;
    platform::Ref<platform::SceneObject> SackBody;
    /// The empty noose on the hook, shown from the fall until the sack covers
    /// the hung body (after a restart only as a sight, no longer as evidence);
    /// optional (a level without one shows nothing there).
    platform::Ref<platform::SceneObject> PlayerMiss;
    std::vector<platform::Ref<platform::SceneObject>> Spoon;           ///< 2
    std::vector<platform::Ref<platform::SceneObject>> WallHole;        ///< 3
    std::vector<platform::Ref<platform::SceneObject>> WoodFile;        ///< 2
    std::vector<platform::Ref<platform::SceneObject>> FileHole;        ///< 3
    std::vector<platform::Ref<platform::SceneObject>> ScrewDriverTool; ///< 2
    std::vector<platform::Ref<platform::SceneObject>> ScrewDriverHole; ///< 3
    std::vector<platform::Ref<platform::SceneObject>> SawDoor;         ///< 3
    std::vector<platform::Ref<platform::SceneObject>> Shovel;          ///< 2
    platform::Ref<platform::SceneObject> BoxShovel;          ///< the shovel's box, an ActionObject
    std::vector<platform::Ref<platform::SceneObject>> BoxBolts;        ///< the box's bolts, any number
    platform::Ref<platform::SceneObject> WallCage;
    std::vector<platform::Ref<platform::SceneObject>> FloorHole; ///< 3
    platform::Ref<platform::SceneObject> Mug;
    platform::Ref<platform::SceneObject> Key1;           ///< the first key as it lies after a restart
    std::vector<platform::Ref<platform::SceneObject>> MetalDoor;   ///< 3: door (animator, collider), off while open, sound
    std::vector<platform::Ref<platform::SceneObject>> PickAxeTool; ///< 2
    std::vector<platform::Ref<platform::SceneObject>> AxeHole;     ///< 2
    std::vector<platform::Ref<platform::SceneObject>> AxeBox;      ///< 2
    std::vector<platform::Ref<platform::SceneObject>> SafeHole;    ///< 3
    std::vector<platform::Ref<platform::SceneObject>> Key2;        ///< 2
    std::vector<platform::Ref<platform::SceneObject>> Safe;        ///< 2: safe (animator), sound
    platform::Ref<platform::SceneObject> BoltsOnBed;
    platform::Ref<platform::SceneObject> ContinueBtn; ///< the continue button of the interface
    platform::Ref<platform::SceneObject> IntroObj;    ///< the intro sequence

    /// The seventeen preference keys, in the order they are read.
    static const std::vector<std::string_view>& Keys();

    /// Scene start: wipe in the menu, read the store, rebuild.
    void onCreated() override;

    /// Rebuilds the world from the progress fields (once per scene start).
    void Load();
    /// Deletes the seventeen progress keys (no flush; the fields keep their values).
    void DeleteSave();

    // Checkpoint setters: field := 1, store 1 under its key, flush.
    void HookFree(); ///< also switches ContinueBtn on
    void CoverBody();
    void DiggedWall(); ///< also switches ContinueBtn on
    void GetWoodFile();
    void ScrewDriver();
    void SawedDoor();
    void GetShovel();
    void ScrewCage();
    void DigedFloor();
    void GetKey1();
    void DoorOpened();
    void PickAxe();
    void DigedSafe();
    void GetKey2();
    void BoltDroped();
    /// Intro := 1, stored and flushed.
    void IntroSave();
    /// RestartCounter lowered by one, stored and flushed.
    void Restarted();

    /// The field stored under a progress key (null for another key).
    std::int32_t* Field(std::string_view key);

    static void Reflect(platform::TypeBuilder<Save>& t);

private:
    /// field := 1, stored under its key, flushed.
    void Record(std::int32_t Save::*field);
};

} // namespace game
