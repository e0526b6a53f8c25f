/*
 * Plays the voices it is handed as OpenAL sources, one source to a voice, around one device and
 * context. Open makes the context current before any al call and builds the reverb; Play then
 * reconciles the source map with the voice list each time it is called: it creates what is new,
 * updates what is kept and deletes what is gone. BufferFor turns samples into OpenAL buffers that
 * are shared between voices and kept until Close, and Place sets where and how loud a source is
 * heard. Close undoes everything in dependency order, and Play does nothing while no device is
 * open.
 */
#include "platform/audio/OpenAlBackend.h"

#include "platform/system/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
// OpenAL Soft's extensions (HRTF, the EFX reverb) where the library has them;
// the browser's OpenAL on Web Audio has the core API only, so there sounds
// play without HRTF and without the stone's reverb.
#if __has_include(<AL/alext.h>)
#define UNHOOKED_OPENAL_SOFT 1
#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>
#else
#define UNHOOKED_OPENAL_SOFT 0
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace platform {

namespace {

/// Our world has x right, y up and z forward; OpenAL's has z backward, so
/// positions and directions cross over with z turned round.
void ToAl(Vec3 v, ALfloat out[3]) {
    // A point at (1, 2, 3) goes over as (1, 2, -3). The listener and the sources must both pass
    // through here, or left and right would swap for the player.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

#if UNHOOKED_OPENAL_SOFT
ALCint HrtfRequest(Hrtf mode) {
    switch (mode) {
    case Hrtf::On:
        return ALC_TRUE;
    case Hrtf::Off:
        return ALC_FALSE;
    case Hrtf::Auto:
        break;
    }
    // Auto leaves the choice to the library, which can weigh the output device and its own
    // configuration.
    return ALC_DONT_CARE_SOFT;
}
#endif

} // namespace

// Plain handles with no destructor: dropping a Device frees nothing in OpenAL, so Open's failure
// paths and Close release them by hand. Reverb and slot are either both 0 or both made, and a slot
// of 0 is the test for "no reverb" throughout.
struct OpenAlBackend::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool hrtfExtension = false;
    // Lives in the Device so that the warning comes once per opening and not on every frame the
    // sources run short.
    bool warnedNoSource = false;
    // The stone's answer: one reverb that every sound with a place sends to.
    ALuint reverb = 0;
    ALuint reverbSlot = 0;
};

namespace {

/// A stone corridor's reverb, kept low under the direct sound so that where
/// a sound comes from stays plain.
constexpr float kReverbLevel = 0.5f;

#if UNHOOKED_OPENAL_SOFT
// Leaves effect and slot at 0 when the extension is absent or any step fails. Needs the device's
// context to be current, since the al calls act on that.
void MakeReverb(ALCdevice* device, ALuint& effect, ALuint& slot) {
    if (alcIsExtensionPresent(device, "ALC_EXT_EFX") != ALC_TRUE) {
        return;
    }
    // OpenAL holds the first error until it is read. Reading it here drops an old one, so the
    // single check at the end answers for this whole sequence and nothing earlier.
    alGetError();
    alGenEffects(1, &effect);
    alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    const EFXEAXREVERBPROPERTIES r = EFX_REVERB_PRESET_STONECORRIDOR;
    alEffectf(effect, AL_REVERB_DENSITY, r.flDensity);
    alEffectf(effect, AL_REVERB_DIFFUSION, r.flDiffusion);
    alEffectf(effect, AL_REVERB_GAIN, r.flGain);
    alEffectf(effect, AL_REVERB_GAINHF, r.flGainHF);
    alEffectf(effect, AL_REVERB_DECAY_TIME, r.flDecayTime);
    alEffectf(effect, AL_REVERB_DECAY_HFRATIO, r.flDecayHFRatio);
    alEffectf(effect, AL_REVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
    alEffectf(effect, AL_REVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
    alEffectf(effect, AL_REVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
    alEffectf(effect, AL_REVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
    alEffectf(effect, AL_REVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
    // The answer fades with distance as the direct sound does.
    alEffectf(effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, 1.0f);
    alEffecti(effect, AL_REVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
    alGenAuxiliaryEffectSlots(1, &slot);
    // Attaching comes after the parameters: a slot takes the effect's values at this moment, and
    // later changes to the effect would not reach it until it is attached again.
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    alAuxiliaryEffectSlotf(slot, AL_EFFECTSLOT_GAIN, kReverbLevel);
    if (alGetError() != AL_NO_ERROR) {
        // No reverb, then: the sound is the same without it.
        if (alIsAuxiliaryEffectSlot(slot)) {
            alDeleteAuxiliaryEffectSlots(1, &slot);
        }
        if (alIsEffect(effect)) {
            alDeleteEffects(1, &effect);
        }
        effect = 0;
        slot = 0;
    }
}

void DeleteReverb(ALuint effect, ALuint slot) {
    alDeleteAuxiliaryEffectSlots(1, &slot);
    alDeleteEffects(1, &effect);
}

/// Where a source's answer goes: the reverb's slot, or none (slot 0).
void SendToReverb(ALuint source, ALuint slot) {
    // Uses the source's send number 0 with no filter. A slot of 0 unhooks a source that had been
    // sending before.
    alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot ? slot : AL_EFFECTSLOT_NULL), 0,
               AL_FILTER_NULL);
}
#else
// Without the extension headers these do nothing, so the slot stays 0 and the callers need no
// conditions of their own.
void MakeReverb(ALCdevice*, ALuint&, ALuint&) {}
void DeleteReverb(ALuint, ALuint) {}
void SendToReverb(ALuint, ALuint) {}
#endif

} // namespace

// Defined here and not in the header because the unique_ptr to Device needs the complete type,
// which only this file has.
OpenAlBackend::OpenAlBackend() = default;

OpenAlBackend::~OpenAlBackend() {
    Close();
}

// Closes first, so opening again replaces the old device instead of leaking it. On failure device_
// stays empty.
bool OpenAlBackend::Open() {
    Close();
    auto d = std::make_unique<Device>();
    d->device = alcOpenDevice(nullptr);
    if (!d->device) {
        return false;
    }
    std::vector<ALCint> attributes;
#if UNHOOKED_OPENAL_SOFT
    d->hrtfExtension = alcIsExtensionPresent(d->device, "ALC_SOFT_HRTF") == ALC_TRUE;
    if (d->hrtfExtension) {
        attributes = {ALC_HRTF_SOFT, HrtfRequest(hrtf_)};
    }
#endif
    // The attribute list must end in 0. Without HRTF support that 0 is the whole list and the
    // context gets its defaults.
    attributes.push_back(0);
    d->context = alcCreateContext(d->device, attributes.data());
    if (!d->context || alcMakeContextCurrent(d->context) != ALC_TRUE) {
        if (d->context) {
            alcDestroyContext(d->context);
        }
        alcCloseDevice(d->device);
        return false;
    }
    // The audio sources' model: the inverse distance from the reference
    // (minDistance) to maxDistance, where the game's own fade takes over.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    MakeReverb(d->device, d->reverb, d->reverbSlot);
    // Must come before the log line: name() and hrtfActive() both read device_.
    device_ = std::move(d);
    Log::Info("sound: " + name() + (hrtfActive() ? ", with HRTF" : "") +
              (device_->reverbSlot ? ", with the stone's reverb" : ""));
    return true;
}

void OpenAlBackend::Close() {
    if (!device_) {
        return;
    }
    // Sources go first. OpenAL refuses to delete a buffer that a source still holds, or an effect
    // slot that a source still sends to.
    for (auto& [id, s] : sources_) {
        alSourceStop(s.id);
        alDeleteSources(1, &s.id);
    }
    sources_.clear();
    for (auto& [key, b] : buffers_) {
        alDeleteBuffers(1, &b.id);
    }
    buffers_.clear();
    if (device_->reverbSlot) {
        DeleteReverb(device_->reverb, device_->reverbSlot);
    }
    // The context is let go before it is destroyed, and destroyed before the device closes,
    // because a device with a context left on it will not close.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(device_->context);
    alcCloseDevice(device_->device);
    device_.reset();
}

std::string OpenAlBackend::name() const {
    std::string n = UNHOOKED_OPENAL_SOFT ? "OpenAL Soft" : "OpenAL";
    if (device_) {
        // The comparison avoids "OpenAL Soft (OpenAL Soft)" when the device reports the library's
        // own name.
        if (const ALCchar* device = alcGetString(device_->device, ALC_DEVICE_SPECIFIER); device && n != device) {
            n += std::string(" (") + device + ")";
        }
    }
    return n;
}

void OpenAlBackend::SetHrtf(Hrtf mode) {
    // Remembered even with no device open, as Open reads it when it creates the context. An open
    // device is reset in place, so its sources and buffers stay.
    hrtf_ = mode;
#if UNHOOKED_OPENAL_SOFT
    if (device_ && device_->hrtfExtension) {
        ALCint attributes[] = {ALC_HRTF_SOFT, HrtfRequest(mode), 0};
        alcResetDeviceSOFT(device_->device, attributes);
    }
#endif
}

bool OpenAlBackend::hrtfActive() const {
    if (!device_ || !device_->hrtfExtension) {
        return false;
    }
#if UNHOOKED_OPENAL_SOFT
    ALCint on = ALC_FALSE;
    // Asks the device what is really in use, which can differ from the mode requested.
    alcGetIntegerv(device_->device, ALC_HRTF_SOFT, 1, &on);
    return on == ALC_TRUE;
#else
    return false;
#endif
}

unsigned OpenAlBackend::BufferFor(const Voice& v) {
    // Voices playing the same sample vector share one buffer. The key is the vector's address, and
    // the stored shared_ptr keeps it alive, so that address cannot come to mean other samples.
    if (auto it = buffers_.find(v.samples.get()); it != buffers_.end()) {
        return it->second.id;
    }
    // 16-bit samples: every OpenAL takes them, and half the memory of floats.
    std::vector<std::int16_t> pcm(v.samples->size());
    std::transform(v.samples->begin(), v.samples->end(), pcm.begin(), [](float s) {
        // Clamping comes before scaling so a loud sample cannot wrap round: 0.5 becomes 16384,
        // while 1.0 and 1.7 both become 32767.
        return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    alBufferData(id, v.channels >= 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), v.clipRate);
    if (alGetError() != AL_NO_ERROR) {
        // Returns 0 and caches nothing, so a later voice with these samples tries again.
        alDeleteBuffers(1, &id);
        return 0;
    }
    buffers_.emplace(v.samples.get(), Buffer{v.samples, id});
    return id;
}

void OpenAlBackend::Place(unsigned source, const Ear& ear, const Voice& v) {
    const VoiceSettings& s = v.settings;
    // Decides between a place in the world and none. Both branches set the same properties, since
    // a source keeps its old values when a voice changes from one to the other.
    Heard h = HeardFrom(ear, s);
    float gain = v.gain;
    ALfloat at[3] = {0.0f, 0.0f, 0.0f};
    if (h.positional) {
        ToAl(h.at, at);
        // Keeps the reference distance above zero and the maximum above the reference. With both
        // settings at 0 they become 0.001 and 0.001001.
        float nearest = std::max(s.minDistance, 1e-3f);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_REFERENCE_DISTANCE, nearest);
        alSourcef(source, AL_MAX_DISTANCE, std::max(s.maxDistance, nearest * 1.001f));
        // With rolloff 1 the level past the reference is reference / distance: a minDistance of 2
        // heard from 8 away gives 0.25. FarFade is multiplied on top of that through the gain.
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
        gain *= FarFade(h.distance, s.minDistance, s.maxDistance);
        if (device_->reverbSlot) {
            SendToReverb(source, device_->reverbSlot);
        }
    } else {
        // No place: on the listener's head, at full level.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        if (device_->reverbSlot) {
            SendToReverb(source, 0);
        }
    }
    alSourcefv(source, AL_POSITION, at);
    alSourcef(source, AL_GAIN, gain);
    // OpenAL does not accept a pitch of 0. Play pauses such a voice, so this tiny pitch is not
    // heard.
    alSourcef(source, AL_PITCH, std::max(s.pitch, 1e-3f));
    alSourcei(source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
}

void OpenAlBackend::Play(const Ear& ear, float master, bool paused, std::vector<Voice>& voices) {
    if (!device_) {
        return;
    }
    alListenerf(AL_GAIN, master);
    // An ear without a place leaves the listener where it was last put.
    if (ear.placed) {
        ALfloat position[3];
        ALfloat orientation[6];
        ToAl(ear.position, position);
        ToAl(ear.forward, orientation);
        ToAl(ear.up, orientation + 3);
        alListenerfv(AL_POSITION, position);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    // Ids of the voices that keep their source in this call; the sweep at the end deletes the
    // others.
    std::set<Voice::Id> live;
    for (Voice& v : voices) {
        // Skipped voices stay out of the live set, so a source left from an earlier call is
        // deleted below.
        if (v.ended || v.frames == 0) {
            continue;
        }
        auto [it, fresh] = sources_.try_emplace(v.id);
        Source& s = it->second;
        if (fresh) {
            alGetError();
            alGenSources(1, &s.id);
            unsigned buffer = alGetError() == AL_NO_ERROR ? BufferFor(v) : 0;
            if (buffer == 0) {
                // No source or buffer left: the voice ends rather than
                // sounding forever in silence.
                if (!device_->warnedNoSource) {
                    Log::Warning("sound: OpenAL has no source left; a sound is not heard");
                    device_->warnedNoSource = true;
                }
                if (alIsSource(s.id)) {
                    alDeleteSources(1, &s.id);
                }
                sources_.erase(it);
                v.ended = true;
                continue;
            }
            alSourcei(s.id, AL_BUFFER, static_cast<ALint>(buffer));
        }
        live.insert(v.id);
        ALint state = AL_INITIAL;
        alGetSourcei(s.id, AL_SOURCE_STATE, &state);
        // Only a source that has been played can have run out. The voice stays in the live set
        // this time; in the next call its ended flag skips it and the sweep frees the source. A
        // paused source reports AL_PAUSED and so does not count as ended.
        if (s.started && state == AL_STOPPED) {
            v.ended = true; // played to its end since the last frame
            continue;
        }
        Place(s.id, ear, v);
        // The seek comes before the play call, so a new voice starts at its offset and not at the
        // beginning.
        if (v.seeked) {
            alSourcef(s.id, AL_SEC_OFFSET, static_cast<ALfloat>(v.position));
            v.seeked = false;
        }
        // A pitch of 0 or less holds the voice where it is, just as pausing does, and it resumes
        // from there.
        const bool sounds = !paused && !v.held && v.settings.pitch > 0.0f;
        if (sounds && state != AL_PLAYING) {
            alSourcePlay(s.id);
            s.started = true;
        } else if (!sounds && state == AL_PLAYING) {
            alSourcePause(s.id);
        }
        // Before the first play the source would report 0 and wipe the position the voice was
        // given.
        if (s.started) {
            ALfloat offset = 0.0f;
            alGetSourcef(s.id, AL_SEC_OFFSET, &offset);
            v.position = offset;
        }
    }
    // Removes the sources of voices that have ended or are no longer in the list. erase returns
    // the next iterator, so the loop must not step again.
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (live.count(it->first) == 0) {
            alSourceStop(it->second.id);
            alDeleteSources(1, &it->second.id);
            it = sources_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform
