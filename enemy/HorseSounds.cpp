/*
 * Plays the enemy's sounds by switching scene objects on and timing their switch-off. The Sound
 * methods pass their slot number to Play, which activates the object and schedules the slot's off
 * operation by name; that operation ends in Off. Slot is the shared lookup, so both directions
 * report a missing object the same way.
 */
#include "enemy/HorseSounds.h"

#include "platform/audio/AudioSource.h"
#include "platform/system/Log.h"

#include <array>
#include <string>

namespace game {

namespace {
/// The switch-off operation of each slot, by the name the delayed call uses.
constexpr std::array<const char*, 6> kOffNames{"soundOff",  "sound1Off", "sound2Off",
                                               "sound3Off", "sound4Off", "sound5Off"};
} // namespace

void HorseSounds::Reflect(platform::TypeBuilder<HorseSounds>& t) {
    t.Field("Sounds", &HorseSounds::Sounds);
    // The delayed calls go by name, so the off names registered here must match kOffNames letter
    // for letter, small initial included.
    t.Operation("Sound", &HorseSounds::Sound)
        .Operation("Sound1", &HorseSounds::Sound1)
        .Operation("Sound2", &HorseSounds::Sound2)
        .Operation("Sound3", &HorseSounds::Sound3)
        .Operation("Sound4", &HorseSounds::Sound4)
        .Operation("Sound5", &HorseSounds::Sound5)
        .Operation("soundOff", &HorseSounds::soundOff)
        .Operation("sound1Off", &HorseSounds::sound1Off)
        .Operation("sound2Off", &HorseSounds::sound2Off)
        .Operation("sound3Off", &HorseSounds::sound3Off)
        .Operation("sound4Off", &HorseSounds::sound4Off)
        .Operation("sound5Off", &HorseSounds::sound5Off);
}

void HorseSounds::Sound() {
    Play(0);
}
void HorseSounds::Sound1() {
    Play(1);
}
void HorseSounds::Sound2() {
    Play(2);
}
void HorseSounds::Sound3() {
    Play(3);
}
void HorseSounds::Sound4() {
    Play(4);
}
void HorseSounds::Sound5() {
    Play(5);
}

platform::SceneObject* HorseSounds::Slot(int slot) const {
    auto i = static_cast<std::size_t>(slot);
    // The cast makes a negative slot a huge number, so one comparison catches both ends.
    if (i >= Sounds.size() || !Sounds[i]) {
        platform::Log::Error("HorseSounds on \"" + object().path() + "\": no sound object in slot " +
                             std::to_string(slot));
        return nullptr;
    }
    return Sounds[i];
}

void HorseSounds::Play(int slot) {
    platform::SceneObject* o = Slot(slot);
    if (!o) {
        return;
    }
    // Already on: it keeps sounding; the switch-off already pending ends it.
    o->SetActive(true);
    auto* source = o->GetComponent<platform::AudioSource>();
    // Without a clip there is no length to time the switch-off by.
    if (!source || !source->clip) {
        platform::Log::Error("HorseSounds on \"" + object().path() + "\": sound object \"" + o->name() +
                             "\" has no audio source with a clip");
        return;
    }
    // Slot 2 with a clip of 3 seconds, for instance, schedules sound2Off 3 seconds from now.
    Invoke(kOffNames[static_cast<std::size_t>(slot)], source->clip->length());
}

void HorseSounds::Off(int slot) {
    if (platform::SceneObject* o = Slot(slot)) {
        o->SetActive(false);
    }
}

UNHOOKED_REGISTER(HorseSounds);

} // namespace game
