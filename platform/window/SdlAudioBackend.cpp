/*
 * Open starts SDL's audio and a device whose own thread then calls Callback, which passes SDL's
 * buffer on to the mixer's pull function. Close undoes this in reverse, and also serves the
 * destructor, a failed Open and a second Open. The pull function and the channel count are shared
 * with the audio thread, so they are set before the device exists.
 */
#include "platform/window/SdlAudioBackend.h"

#include "platform/system/Log.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace platform {

SdlAudioBackend::~SdlAudioBackend() {
    Close();
}

bool SdlAudioBackend::Open(int rate, int channels, Pull pull) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("no sound: SDL audio does not start: ") + SDL_GetError());
        return false;
    }
    subsystemStarted_ = true;
    pull_ = std::move(pull);
    channels_ = channels;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(bufferFrames_);
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The mixer's format exactly: SDL converts for the device if it must.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log::Warning(std::string("no sound: cannot open the sound device: ") + SDL_GetError());
        Close();
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    deviceName_ = std::string("SDL audio (") + (driver ? driver : "?") + ")";
    // SDL opens devices paused; the callbacks begin here.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioBackend::Close() {
    if (device_ != 0) {
        // Returns once the callback has finished: no pull after this.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    // SDL counts the starts of a subsystem, so one successful start is matched by exactly one
    // quit, however often Close is called.
    if (subsystemStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
    pull_ = nullptr;
}

std::string SdlAudioBackend::name() const {
    return deviceName_.empty() ? "SDL audio" : deviceName_;
}

void SdlAudioBackend::Callback(void* self, Uint8* stream, int bytes) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    // A frame is one float per channel: 8192 bytes in stereo are 2048 floats, so 1024 frames.
    int frames = bytes / static_cast<int>(sizeof(float)) / std::max(backend->channels_, 1);
    if (!backend->pull_) {
        // Zero is silence in the float format.
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        return;
    }
    // SDL's stream is suitably aligned for the float format it was opened with.
    backend->pull_(reinterpret_cast<float*>(static_cast<void*>(stream)), frames);
}

} // namespace platform
