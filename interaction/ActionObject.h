#pragma once
// Every usable thing in the prison: the dead body, the hook, the sack, walls
// and floors to dig, cage doors to saw, bolts, boxes, locked doors, the
// cutscene trigger, the wall to break with the pickaxe and the hiding areas.
// One behaviour covers them all; bool flags set in the scene choose the kind.
// The look ray asks CheckAvailable before a held action starts, calls
// WhileTimingDo every WhileTimeAction seconds of holding on a ProgressTiming
// object, and DoSmthng when the hold reaches TimeAction.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <vector>

namespace platform {
class Animator;
class SceneObject;
} // namespace platform

namespace game {

class ActionObject : public platform::Behaviour {
public:
    platform::Ref<platform::Animator> m_Animator; ///< own animator: states "Close", "Do"; bool "Open"
    float TimeAction = 5.0f;                  ///< seconds of holding that complete the action
    float WhileTimeAction = 0.0f;             ///< period of the in-progress step, in seconds of holding

    platform::Ref<platform::SceneObject> Hint;     ///< shown when the needed key is missing
    platform::Ref<platform::SceneObject> DirtArea; ///< its collider's bounds: where pieces fall or are hidden
    std::vector<platform::Ref<platform::SceneObject>>
        WallHoleStages;                                  ///< hole stages, the last one the finished hole
    platform::Ref<platform::SceneObject> LinkObject;     ///< linked object; its role depends on the kind
    platform::Ref<platform::SceneObject> PlayerMiss;     ///< switched off when the sack covers the hung body
    platform::Ref<platform::SceneObject> ActionSoundEnd; ///< switched on after every completed action

    bool ProgressTiming = false; ///< progress survives a release; the in-progress step runs
    bool ByTool = false;         ///< the action needs a tool in hand
    bool DigObject = false;      ///< kind: dig (spoon, or shovel with DigByShovel)
    bool DigByShovel = false;
    bool Cell = false;            ///< kind: saw a cage door
    bool HideObjectInDig = false; ///< finishing the dig enables LinkObject's colliders
    bool DeadBody = false;        ///< kind: the dead body to pick up
    bool Hook = false;            ///< kind: the hook to hang the body on
    bool Available = false;       ///< result of the last CheckAvailable
    bool SackFloor = false;       ///< kind: the sack to pick up
    bool HangedDeadBody = false;  ///< kind: the hung body to cover with the sack
    bool HideDirtObj = false;     ///< kind: dirt hiding area
    bool Bolt = false;            ///< kind: screwed bolt, or loose bolt on the layer "Garbage"
    bool Animated = false;        ///< state "Do" follows the hold progress
    bool ScrewedObject = false;   ///< kind: held shut by bolts
    bool Box = false;             ///< kind: plain box
    bool LockedDoor = false;      ///< kind: door opened with a key
    bool Cutscene = false;        ///< kind: starts a cutscene
    bool AxeWall = false;         ///< kind: wall broken stage by stage with the pickaxe

    int StageIndex = 0;         ///< index in WallHoleStages of the stage shown
    float ProgressSaver = 0.0f; ///< saved hold time (the look ray writes it)
    int bolt = 0;               ///< bolts still holding a screwed object shut
    bool HomeDoor = false;      ///< the locked door is the player's home door

    // Called by the look ray.
    void CheckAvailable();
    void DoSmthng();
    void WhileTimingDo();

    // Also reachable from the scene.
    void grabBody();
    void HangBody();
    void grabSack();
    void DropSackOnBody();
    void DigEnd();

    void onFirstFrame() override;

    /// Open state of a box or screwed object (read by tests and the restore).
    bool isOpen() const { return Open; }
    platform::SceneObject* playerObject() const { return Player; }

    static void Reflect(platform::TypeBuilder<ActionObject>& t);

private:
    platform::Ref<platform::SceneObject> PlayerRoot;
    platform::Ref<platform::SceneObject> PlayerParent;
    platform::Ref<platform::SceneObject> Player;
    bool Open = false;

    void PlayScene();
    void AxingWall();
    void OpenLockedDoor();
    void OpenBox();
    void ScrewBolt();
    void TakeBolt();
    void OpenScrewedObject();
    void HideDirt();
    void HideBolt();
    void SpawnDirt();
    void WallDigStage();
};

} // namespace game
