#pragma once
// The passage cutscene: a double of the player walks through a scripted
// animation while the player object is switched off, and the player is put
// back where the double ends. A chasing enemy follows the double meanwhile;
// carrying two or more bolts through the passage gives the player away. A
// click shows the skip button for a few seconds, and the skip loads the game
// scene afresh.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace platform {
class Animator;
class SceneObject;
} // namespace platform

namespace game {

class Cutscene : public platform::Behaviour {
public:
    platform::Ref<platform::Animator> m_Animator;     ///< the cutscene's own animator, found when it starts
    platform::Ref<platform::SceneObject> PlayerScene; ///< scene: the player double (a child of this object)
    platform::Ref<platform::SceneObject> Player;      ///< scene: the player object (with Inventory)
    platform::Ref<platform::SceneObject>
        PlayerParent;                                ///< scene: the player's parent, switched with the player
    platform::Ref<platform::SceneObject> boltSound;  ///< scene: the bolt rattle sound object
    platform::Ref<platform::SceneObject> SkipButton; ///< scene: the skip button

    /// Starts the cutscene (called by the action object that switched it on).
    void StartAnimation();
    /// Ends it: the player back at the double, a chasing enemy re-targets him.
    void CutsceneEnd();
    /// The point where carried bolts are heard (cutscene animation event).
    void BoltSound();
    /// Shows the skip button unless it shows already.
    void SkipOn();
    /// Shows the skip button for 3 s (a timed routine).
    platform::Routine SkipOff();
    /// The skip button: loads the game scene.
    void SkipCutscene();
    /// Loads "GameScene" (the checkpoint restore rebuilds it).
    void LoadGameScene();

    /// A left click while the passage plays (the double is shown) shows the skip button.
    void onFrame() override;

    /// The skip button is showing.
    bool skipShowing() const { return skipdelay; }

    static void Reflect(platform::TypeBuilder<Cutscene>& t);

private:
    bool skipdelay = false; ///< the skip button is showing
};

} // namespace game
