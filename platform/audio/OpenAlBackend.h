#pragma once
// The window's sound output on OpenAL Soft: every voice is an OpenAL source
// placed in the world, heard by a listener on the player's head (the main
// camera), with the distance model the audio sources declare (full volume
// within the source's minDistance, halved each time the distance doubles,
// faded to nothing at its maxDistance) and, for headphones, HRTF.
//
// The library mixes on its own thread and its own clock; once a frame the
// mixer hands this back end the voices, and it passes on what changed (new
// voices, stopped ones, volume, pitch, loop, place, pause) and reads back
// where each voice is and which have ended.
//
// Which device: the library's default output, or whatever its configuration
// file chooses (ALSOFT_CONF); `drivers=wave` with a `[wave] file=` records
// what would be heard into a WAV file, with no sound card (the tests).

#include "platform/audio/AudioBackend.h"

#include <map>
#include <memory>

namespace platform {

class OpenAlBackend : public AudioBackend {
public:
    OpenAlBackend();
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    bool Open() override;
    void Close() override;
    bool realtime() const override { return true; }
    std::string name() const override;
    void Play(const Ear& ear, float master, bool paused, std::vector<Voice>& voices) override;
    void SetHrtf(Hrtf mode) override;
    bool hrtfActive() const override;

    /// OpenAL sources in use (one per sounding voice).
    int sourceCount() const { return static_cast<int>(sources_.size()); }

private:
    struct Device;
    struct Source {
        unsigned id = 0;
        bool started = false;
    };
    struct Buffer {
        std::shared_ptr<const std::vector<float>> samples; // keeps the key alive
        unsigned id = 0;
    };
    unsigned BufferFor(const Voice& v);
    void Place(unsigned source, const Ear& ear, const Voice& v);
    void ApplyHrtf();

    std::unique_ptr<Device> device_;
    Hrtf hrtf_ = Hrtf::Auto;
    std::map<Voice::Id, Source> sources_;
    std::map<const std::vector<float>*, Buffer> buffers_;
};

} // namespace platform
