/*
 * Plays a clip through the engine's mixer at this component's volume, and finds which ClickSound
 * on an object's chain of parents answers for it.
 */
#include "platform/ui/ClickSound.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace platform {

void ClickSound::Play() {
    if (!clip) {
        return;
    }
    Mixer::VoiceSettings settings;
    settings.volume = volume;
    engine().Require<Mixer>().Start(*clip, 0.0, settings);
}

ClickSound* ClickSound::Above(SceneObject& object) {
    for (Transform* t = &object.transform(); t; t = t->parent()) {
        // A disabled sound does not end the search: with the one on a button switched off, an
        // enabled one further up is used.
        if (auto* sound = t->object().GetComponent<ClickSound>(); sound && sound->isActiveAndEnabled()) {
            return sound;
        }
    }
    return nullptr;
}

void ClickSound::Reflect(TypeBuilder<ClickSound>& t) {
    t.Field("clip", &ClickSound::clip).Field("volume", &ClickSound::volume);
    t.Operation("Play", &ClickSound::Play);
}

UNHOOKED_REGISTER(ClickSound);

} // namespace platform
