#pragma once
// The mixer's sound device on SDL audio: the device's thread pulls float
// frames from the mixer whenever its buffer runs low, so sound keeps the
// device's own clock.

#include "platform/audio/AudioBackend.h"

#include <SDL2/SDL_audio.h>

namespace platform {

class SdlAudioBackend : public AudioBackend {
public:
    /// `bufferFrames`: frames per device buffer (1024 at 44.1 kHz is about
    /// 23 ms of latency).
    explicit SdlAudioBackend(int bufferFrames = 1024) : bufferFrames_(bufferFrames) {}
    ~SdlAudioBackend() override;

    bool Open(int rate, int channels, Pull pull) override;
    void Close() override;
    bool realtime() const override { return true; }
    std::string name() const override;

private:
    static void Callback(void* self, Uint8* stream, int bytes);

    int bufferFrames_;
    int channels_ = 0;
    SDL_AudioDeviceID device_ = 0;
    bool subsystemStarted_ = false;
    Pull pull_;
    std::string deviceName_;
};

} // namespace platform
