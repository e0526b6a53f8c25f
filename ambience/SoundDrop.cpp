/*
 * Turns speed into a tag and the tag into a sound. onFrame retags the object by its current speed,
 * onTriggerEnter goes by that tag, so a contact is judged by the speed at the last frame update,
 * and a delayed SoundEnd switches the sound object off.
 */
#include "ambience/SoundDrop.h"

#include "ambience/SoundRandomiser.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace game {

namespace {
constexpr float kImpactSpeed = 0.5f; ///< units per second
} // namespace

void SoundDrop::Reflect(platform::TypeBuilder<SoundDrop>& t) {
    t.Field("Sound", &SoundDrop::Sound).Field("Tag", &SoundDrop::Tag);
    t.Operation("SoundEnd", &SoundDrop::SoundEnd);
}

void SoundDrop::onFirstFrame() {
    // Replaces whatever Tag held before; onFrame needs it to give the tag back once the object
    // slows down.
    Tag = object().tag();
}

void SoundDrop::onFrame() {
    auto* body = object().GetComponent<platform::Rigidbody>();
    float speed = body ? glm::length(body->velocity()) : 0.0f;
    const std::string& wanted = speed >= kImpactSpeed ? std::string("ImpactSound") : Tag;
    if (!wanted.empty() && object().tag() != wanted) {
        object().SetTag(wanted);
    }
}

void SoundDrop::onTriggerEnter(platform::Collider& other) {
    if (!other.object().CompareTag("ImpactSurface") || !object().CompareTag("ImpactSound") || !Sound) {
        return;
    }
    Sound->SetActive(true);
    if (auto* randomiser = Sound->GetComponent<SoundRandomiser>()) {
        randomiser->Play();
    }
    // Read after Play, which may have put another clip on the source; without a clip no SoundEnd
    // is scheduled and the sound object stays on.
    auto* source = Sound->GetComponent<platform::AudioSource>();
    if (source && source->clip) {
        Invoke("SoundEnd", source->clip->length());
    }
}

void SoundDrop::SoundEnd() {
    if (Sound) {
        Sound->SetActive(false);
    }
}

UNHOOKED_REGISTER(SoundDrop);

} // namespace game
