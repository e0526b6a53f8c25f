/*
 * Switches sound objects on and uses the clip's length as the delay of the call that switches them
 * off again. SoundOn and Sound1On start a separate object, while onEnabled only times the object's
 * own sound. SelfSound decides in both end methods what goes off: this object when set, else Sound
 * or Sound1.
 */
#include "ambience/SoundEnder.h"

#include "ambience/SoundRandomiser.h"
#include "platform/audio/AudioSource.h"
#include "platform/system/Log.h"

namespace game {

namespace {
platform::AudioSource* SourceOf(platform::SceneObject* o) {
    return o ? o->GetComponent<platform::AudioSource>() : nullptr;
}
} // namespace

void SoundEnder::Reflect(platform::TypeBuilder<SoundEnder>& t) {
    t.Field("Sound", &SoundEnder::Sound)
        .Field("Sound1", &SoundEnder::Sound1)
        .Field("SelfSound", &SoundEnder::SelfSound);
    // The end methods are private but registered under the same strings that Invoke is given, so
    // rename both together.
    t.Operation("SoundOn", &SoundEnder::SoundOn)
        .Operation("Sound1On", &SoundEnder::Sound1On)
        .Operation("SoundEnd", &SoundEnder::SoundEnd)
        .Operation("SoundEnd1", &SoundEnder::SoundEnd1);
}

void SoundEnder::onEnabled() {
    if (!SelfSound) {
        return;
    }
    platform::AudioSource* own = SourceOf(&object());
    if (!own || !own->clip) {
        platform::Log::Error("SoundEnder on \"" + object().path() +
                             "\": its own sound has no audio source with a clip");
        return;
    }
    Invoke("SoundEnd", own->clip->length());
}

void SoundEnder::SoundOn() {
    if (!Sound) {
        platform::Log::Error("SoundEnder on \"" + object().path() + "\": no Sound object set");
        return;
    }
    Sound->SetActive(true);
    platform::AudioSource* source = SourceOf(Sound);
    // No clip means no length to wait for: no switch-off is scheduled and the object stays on.
    if (!source || !source->clip) {
        return;
    }
    if (auto* randomiser = Sound->GetComponent<SoundRandomiser>()) {
        randomiser->Play();
    }
    // The length is read after Play, which may have swapped the clip: if a 2-second clip replaces
    // a 5-second one, the object goes off after 2 seconds.
    Invoke("SoundEnd", source->clip->length());
}

void SoundEnder::Sound1On() {
    if (!Sound1) {
        platform::Log::Error("SoundEnder on \"" + object().path() + "\": no Sound1 object set");
        return;
    }
    Sound1->SetActive(true);
    platform::AudioSource* source = SourceOf(Sound1);
    if (source && source->clip) {
        Invoke("SoundEnd1", source->clip->length());
    }
}

void SoundEnder::SoundEnd() {
    if (SelfSound) {
        object().SetActive(false);
    } else if (Sound) {
        Sound->SetActive(false);
    }
}

void SoundEnder::SoundEnd1() {
    if (SelfSound) {
        object().SetActive(false);
    } else if (Sound1) {
        Sound1->SetActive(false);
    }
}

UNHOOKED_REGISTER(SoundEnder);

} // namespace game
