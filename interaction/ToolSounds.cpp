/*
 * Switches the tool sound objects on and off. Shovel, spoon, key and pickaxe also play a random
 * clip if they have a randomiser; wood file and screwdriver are switched on only while the look
 * ray reports a held action. Key and pickaxe schedule SoundEnd for when their clip runs out.
 */
#include "interaction/ToolSounds.h"

#include "ambience/SoundRandomiser.h"
#include "interaction/PlayerViewRay.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Engine.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(ToolSounds);

namespace {

void Switch(SceneObject* sound, bool on) {
    if (sound) {
        sound->SetActive(on);
    }
}

// Switches a sound object on and plays one of its clips at random.
void StartRandom(SceneObject* sound) {
    if (!sound) {
        return;
    }
    sound->SetActive(true);
    if (auto* r = sound->GetComponent<SoundRandomiser>()) {
        r->Play();
    }
}

float ClipLength(SceneObject* sound) {
    auto* source = sound ? sound->GetComponent<AudioSource>() : nullptr;
    // A missing object, source or clip gives 0, so SoundEnd is then scheduled with no delay.
    return source && source->clip ? source->clip->length() : 0.0f;
}

} // namespace

void ToolSounds::onFirstFrame() {
    Player = engine().FindWithTag("Player");
    playerViewRay = Player ? Player->GetComponent<PlayerViewRay>() : nullptr;
}

void ToolSounds::ShovelSnd() {
    StartRandom(Shovel);
}

void ToolSounds::SpoonSnd() {
    StartRandom(Spoon);
}

void ToolSounds::KeySnd() {
    StartRandom(Key);
    // SoundEnd switches off all six sounds, so another one started in the meantime is cut when the
    // key clip's time is up.
    Invoke("SoundEnd", ClipLength(Key));
}

void ToolSounds::WoodFileSnd() {
    // Without this test, an animation event arriving after the hold has ended would switch the
    // sound on again.
    if (playerViewRay && playerViewRay->isPressed) {
        Switch(WoodFile, true);
    }
}

void ToolSounds::PickAxeSnd() {
    StartRandom(PickAxe);
    Invoke("SoundEnd", ClipLength(PickAxe));
}

void ToolSounds::ScrewDriverSnd() {
    if (playerViewRay && playerViewRay->isPressed) {
        Switch(ScrewDriver, true);
    }
}

void ToolSounds::SoundsOff() {
    // A pickaxe blow plays to the end of its clip.
    Switch(Shovel, false);
    Switch(Spoon, false);
    Switch(Key, false);
    Switch(WoodFile, false);
    Switch(ScrewDriver, false);
}

void ToolSounds::SoundEnd() {
    SoundsOff();
    Switch(PickAxe, false);
}

} // namespace game
