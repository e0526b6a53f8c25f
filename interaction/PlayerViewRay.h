#pragma once
// The player's look ray and action control. Each frame a ray from the eyes
// finds what the player looks at; a press of the action control (the phone
// button or key E) then grabs a throwable, starts a held action on an action
// object, takes a tool, picks up a dirt piece or presses a key of the code
// safe. A held action runs the hold timer and fills the progress slider until
// the action object completes; letting go or looking away cancels it.
//
// The same behaviour owns the tool in hand (TakeTool, dropTool, ToolAction,
// ToolStop) and the carried objects (GrabThrowing, Put, Throw, GrabDirt).

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"
#include "platform/time/Routine.h"

#include <vector>

namespace platform {
class Animator;
class SceneObject;
} // namespace platform

namespace game {

class FirstPersonController;
class Inventory;

class PlayerViewRay : public platform::Behaviour {
public:
    platform::LayerMask IgnoreRaycast = platform::LayerMask::None(); ///< layers the look ray passes through
    float Range = 2.0f;                                              ///< length of the look ray (world units)
    platform::Ref<platform::SceneObject> Ray; ///< origin of the look ray; the ray runs along its forward axis
    platform::Ref<platform::SceneObject>
        ActionButton; ///< phone "ActionButton", or "HintE" in PC mode (looked up)
    platform::Ref<platform::SceneObject> PutButton; ///< phone "Put"; empty in PC mode (looked up)
    platform::Ref<platform::SceneObject>
        Controls; ///< phone control panel "Controls"; empty in PC mode (looked up)
    platform::Ref<platform::SceneObject> GrabPoint;  ///< where a carried throwable is held (tag "GrabPoint")
    platform::Ref<platform::SceneObject> ThrowPoint; ///< start and direction of a throw (tag "ThrowPoint")
    platform::Ref<platform::SceneObject> DropPoint;  ///< where a put-down object goes (tag "DropPoint")
    platform::Ref<platform::SceneObject> Player;     ///< the player object (tag "Player")
    platform::Ref<platform::SceneObject> TimerSliderParent; ///< the object tagged "GameManager"
    platform::Ref<platform::SceneObject> TimerSlider;   ///< the hold-progress slider "TimerSlider" below it
    platform::Ref<platform::SceneObject> CameraHead;    ///< the player's head (tag "CameraHead")
    platform::Ref<platform::Animator> Animator_Head;    ///< the head's animator; bool "Action"
    bool tool = false;                                  ///< the ray rests on a tool
    bool throwing = false;                              ///< the ray rests on a throwable
    bool actionObject = false;                          ///< the ray rests on an action object
    bool dirt = false;                                  ///< the ray rests on a dirt piece
    bool passwordButton = false;                        ///< the ray rests on a code button of the safe
    platform::Ref<platform::SceneObject> PasswordButton; ///< the code button under the ray
    platform::Ref<platform::SceneObject> Tool;           ///< the tool under the ray
    platform::Ref<platform::SceneObject> Tool1;          ///< the last tool taken in hand (kept after a drop)
    platform::Ref<platform::SceneObject> Dirt;           ///< the dirt piece under the ray
    platform::Ref<platform::SceneObject> GrabedDirt;     ///< the carried dirt object
    platform::Ref<platform::SceneObject>
        Throwing; ///< the throwable under the ray; while carrying, the carried one
    platform::Ref<platform::SceneObject> ActionObject; ///< the action target under the ray
    float ThrowForce = 5.0f;                       ///< impulse of a throw
    bool Grabed = false;                           ///< the hands are busy (object, dirt or the body)
    bool DirtGrabed = false;                       ///< a dirt piece is carried
    platform::RoutineHandle ThrowTimer;            ///< the running charged-throw routine
    bool UpdateStopper = false; ///< the action control was hidden since the ray left a usable object
    std::vector<platform::Ref<platform::SceneObject>> Hints; ///< hint objects HintsOff hides
    bool isPressed = false;                          ///< a held action is running
    float timer = 0.0f;                              ///< the hold timer (seconds)
    std::vector<platform::Ref<platform::SceneObject>>
        ActionSound;                                 ///< [0]: the sound of a held action done by hand
    float currentSizeThrowingObj = 0.0f;             ///< the carried throwable's own scale
    bool HomeDoorOpened = false;                     ///< the player's home door has been opened

    // --- Action control. ---------------------------------------------------
    /// Press of the action control (phone button pointer-down, key E).
    void OnPointerDown();
    /// Release of the action control (phone button pointer-up, key E up).
    void OnPointerUp();
    /// The action-object branch of a press: checks the tool in hand.
    void CheckNDoAction();
    /// Waits 5 s, then hides every object of Hints.
    platform::Routine HintsOff();

    // --- Carrying and throwing. ----------------------------------------------
    /// Press of the put control (key G): starts a charged throw.
    void ThrowTimerStart();
    /// The charged throw: waits 0.5 s, then throws.
    platform::Routine throwTimer();
    /// Release of the put control (key G up): puts down, or throws the mug.
    void ThrowClick();
    /// Throws the carried throwable from ThrowPoint.
    void Throw();
    /// Puts the carried throwable at DropPoint and drops the tool in hand.
    void Put();

    void onFirstFrame() override;
    void onFrame() override;

    static void Reflect(platform::TypeBuilder<PlayerViewRay>& t);

private:
    // The press branches and the tool in hand.
    void GrabThrowing();
    void TakeTool();
    void GrabDirt();
    /// Types the digit of the code button under the ray on the safe.
    void PressPassBtn();
    void ToolToInventary();
    void dropTool();
    void ToolAction();
    void ToolStop();
    void DoAction();
    void EndAction();

    FirstPersonController* controller() const;
    Inventory* inventory() const;
    bool pcControls() const;
    void ShowPut(bool on);
    void SetActiveFlagAfterRelease();
};

} // namespace game
