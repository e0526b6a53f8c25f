#pragma once
// The enemy's sight. Each frame it casts a fan of sight rays from the ray
// objects placed on the enemy, in order, and stops at the first one that
// ends on something that matters: the player (a chase, unless he is safe at
// home and not busy) or alarm evidence ("Alarm", "DirtAlarm"; a chase aimed
// at the player as well). The first sighting latches Spotted; later ones do
// not restart the chase, but every frame the player is seen still records
// the lose-screen hint (2 at home, 3 elsewhere) on the body.
//
// The sight holds no state besides the latch; the brain, the body, the voice
// and the animator sit on the same object and are looked up when used, so a
// cutscene may call PlayerSpotted before the sight's own first frame.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"

#include <vector>

namespace platform {
class Animator;
}

namespace game {

class AICharacterControl;
class FirstPersonController;
class HorseSounds;
class ThirdPersonCharacter;

class EnemyVision : public platform::Behaviour {
public:
    /// Layers the sight rays pass through; the rays test every other layer.
    platform::LayerMask IgnoreRaycast = platform::LayerMask::None();
    /// Length of every sight ray (world units).
    float Range = 10.0f;
    /// Ray origins, cast in this order; each ray runs along its object's forward axis.
    std::vector<platform::Ref<platform::SceneObject>> Rays;
    /// The player object; set in the scene, replaced by the object tagged
    /// "Player" at each sighting.
    platform::Ref<platform::SceneObject> Player;
    /// Latch: a sighting has started the chase; PlayerSpotted and AlarmSpotted then do nothing.
    bool Spotted = false;
    /// The object whose collider the last player-sighting ray hit.
    platform::Ref<platform::Transform> SpottedObject;
    /// Switched on by every sighting.
    platform::Ref<platform::SceneObject> Stoppers;
    /// Practice: the sight casts no rays and no sighting starts a chase (the
    /// cutscene's included), so the enemy walks its round and never catches.
    bool Blind = false;

    /// The sight-ray scan.
    void onFrame() override;

    /// Starts the chase on the player (also called by the cutscene).
    void PlayerSpotted();
    /// Starts the chase because evidence was seen.
    void AlarmSpotted();
    /// Waits 10 s of game time, then clears the latch (for the scene).
    platform::Routine SpottedFalse();

    static void Reflect(platform::TypeBuilder<EnemyVision>& t);

private:
    /// What one sight ray decided.
    enum class RayResult { Nothing, StopScan };
    RayResult CastRay(const platform::SceneObject& origin);
    /// The player branch of the scan, after a ray ended on a "Player" object.
    void SeePlayer(platform::SceneObject& hit);

    /// The steps both sightings share: Stoppers on, the player re-found and
    /// made the brain's target, the chase started.
    void StartChase();
    /// The latch and the alarm cry.
    void LatchAndCry();
    /// The steps both sightings end with: the patrol layer off, and the black
    /// screen when the player is in the shaft.
    void StopPatrolLayerAndShaft();

    AICharacterControl* Brain() const;
    ThirdPersonCharacter* Body() const;
    platform::Animator* EnemyAnimator() const;
    FirstPersonController* PlayerController() const;
};

} // namespace game
