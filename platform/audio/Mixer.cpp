/*
 * Keeps the list of sounding voices and feeds it to an output back end. Each frame, Update first
 * collects settings from the tracked sources, then places the ear at the main camera, and only
 * then moves the sound on. A real-time output is handed the voices and plays them itself;
 * otherwise Advance moves them by the frame's time and, if the output wants samples, mixes them in
 * Render. Ended voices are removed after either path. Callers refer to voices by id, never by
 * pointer, since the list shifts as voices come and go.
 */
#include "platform/audio/Mixer.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Starting with the silent output means backend_ is set from the beginning, so the other methods
// use it without a null check.
Mixer::Mixer(Engine& engine) : engine_(engine), backend_(std::make_unique<SilentAudioBackend>()) {
    backend_->Open();
}

Mixer::~Mixer() {
    if (backend_) {
        backend_->Close();
    }
}

// The old output is closed before the new one opens, and the headphone mode is passed on before
// Open so that it can take effect there.
bool Mixer::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (backend_) {
        backend_->Close();
    }
    if (backend) {
        backend->SetHrtf(hrtf_);
    }
    bool opened = backend && backend->Open();
    if (!opened) {
        if (backend) {
            Log::Warning("sound output \"" + backend->name() + "\" could not be opened; playing silently");
        }
        backend = std::make_unique<SilentAudioBackend>();
        backend->Open();
    }
    backend_ = std::move(backend);
    // The new output takes every voice from where it has got to.
    for (Voice& v : voices_) {
        v.seeked = true;
    }
    return opened;
}

SilentAudioBackend* Mixer::silentBackend() {
    return dynamic_cast<SilentAudioBackend*>(backend_.get());
}

// --- The silent output -----------------------------------------------------------------

float Mixer::GainOf(const Voice& v) const {
    // A source in the master group itself is heard through the master volume only.
    float group = v.settings.group == VolumeGroup::Master ? 1.0f : volume(v.settings.group);
    // The master volume is left out, because Render multiplies it in and a real-time output
    // receives it separately. A volume of 0.8, a scale of 0.5 and a group at 0.5 give 0.2.
    return std::clamp(v.settings.volume, 0.0f, 1.0f) * v.scale * group;
}

// Adds the voices into one stereo buffer, reading each from its current position. Voices are not
// changed here; Advance moves them afterwards.
void Mixer::Render(float* out, int frames) {
    constexpr int kChannels = SilentAudioBackend::kChannels;
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * kChannels, 0.0f);
    for (const Voice& v : voices_) {
        if (v.held || v.ended || v.frames == 0) {
            continue;
        }
        const float gain = masterVolume() * GainOf(v);
        const auto [left, right] = ChannelGains(ear_, v.settings);
        // Seconds of clip per output frame. At pitch 2 each output frame covers 2/44100 s, so the
        // clip runs in half its time; a negative pitch counts as 0.
        const double step = std::max(0.0f, v.settings.pitch) / static_cast<double>(kRate);
        auto sampleAt = [&v](std::size_t frame, int channel) {
            // A mono clip feeds both sides from its one channel; channels beyond the second are
            // not heard.
            int c = std::min(channel, v.channels - 1);
            return (*v.samples)[frame * static_cast<std::size_t>(v.channels) + static_cast<std::size_t>(c)];
        };
        for (int i = 0; i < frames; ++i) {
            double p = v.position + step * i;
            if (p >= v.length) {
                if (!v.settings.loop) {
                    break;
                }
                // Wraps a looping voice: with a 2.5 s clip, 2.75 s reads from 0.25 s.
                p = std::fmod(p, v.length);
            }
            double at = p * v.clipRate;
            auto i0 = std::min(static_cast<std::size_t>(at), v.frames - 1);
            // The neighbour for interpolation. Past the last frame a loop blends into frame 0,
            // while a single play repeats the last frame, so the read stays inside the buffer.
            std::size_t i1 = i0 + 1 < v.frames ? i0 + 1 : (v.settings.loop ? 0 : i0);
            float k = static_cast<float>(at - static_cast<double>(i0));
            for (int c = 0; c < kChannels; ++c) {
                // Linear interpolation between clip frames: a position of 10.25 takes three
                // quarters of frame 10 and one quarter of frame 11.
                float s = sampleAt(i0, c) + (sampleAt(i1, c) - sampleAt(i0, c)) * k;
                out[i * kChannels + c] += s * gain * (c == 0 ? left : right);
            }
        }
    }
    // Clamped after all voices are summed, so two voices at 0.7 give 1.0 rather than 1.4.
    for (int i = 0; i < frames * kChannels; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

void Mixer::RemoveEnded() {
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
}

void Mixer::Advance(double seconds) {
    if (paused_ || seconds <= 0.0) {
        return;
    }
    if (backend_->wantsSamples()) {
        // Both ends are rounded down from the running clock, so fractions of a frame carry over.
        // Sixteen steps of 1/64 s give 11025 frames in all; rounding each step by itself would
        // give 689 × 16 = 11024.
        auto from = static_cast<long long>(std::floor(clock_ * kRate));
        auto to = static_cast<long long>(std::floor((clock_ + seconds) * kRate));
        int n = static_cast<int>(to - from);
        scratch_.resize(static_cast<std::size_t>(n) * SilentAudioBackend::kChannels);
        Render(scratch_.data(), n);
        backend_->Record(scratch_.data(), n);
    }
    clock_ += seconds;
    const std::uint64_t thisFrame = engine_.time().frameCount;
    for (Voice& v : voices_) {
        // A voice started in this frame keeps its position until the next one, whether Update or a
        // direct call brought us here.
        if (!v.held && !v.ended && v.startFrame != thisFrame) {
            v.Move(seconds * std::max(0.0f, v.settings.pitch));
        }
    }
    RemoveEnded();
}

void Mixer::Update() {
    // Sources pass on their volume, pitch, loop and place.
    std::vector<AudioSource*> sources = tracked_;
    // Goes through a copy because PassSettings may call Untrack, which would change the list
    // during the loop.
    for (AudioSource* s : sources) {
        s->PassSettings();
    }
    // Heard by the view: the player's head, the intro's camera.
    ear_ = Ear{};
    // The ear was reset just above, so without a main camera it is the default one and not last
    // frame's.
    if (Camera* camera = MainCamera(engine_)) {
        const Transform& t = camera->transform();
        ear_ = Ear{true, t.position(), t.forward(), t.up(), t.right()};
    }
    if (backend_->realtime()) {
        for (Voice& v : voices_) {
            // Gains are worked out after the sources have passed on their settings, so the output
            // gets this frame's volumes.
            v.gain = GainOf(v);
        }
        backend_->Play(ear_, masterVolume(), paused_, voices_);
        RemoveEnded();
    } else {
        Advance(engine_.time().unscaledDeltaTime);
    }
}

// --- Listener -------------------------------------------------------------------------

float Mixer::volume(VolumeGroup group) const {
    return volumes_[static_cast<std::size_t>(group)];
}

void Mixer::SetVolume(VolumeGroup group, float volume) {
    auto i = static_cast<std::size_t>(group);
    if (i < volumes_.size()) {
        // The finite check comes first because clamp lets a NaN through. So 1.7 becomes 1, and NaN
        // or infinity becomes 0.
        volumes_[i] = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    }
}

void Mixer::SetHrtf(Hrtf mode) {
    hrtf_ = mode;
    backend_->SetHrtf(mode);
}

// --- Voices -------------------------------------------------------------------------

Voice* Mixer::Find(VoiceId id) {
    for (Voice& v : voices_) {
        if (v.id == id) {
            // A voice marked as ended counts as gone even before RemoveEnded takes it out. The
            // pointer is good only until voices_ next changes.
            return v.ended ? nullptr : &v;
        }
    }
    return nullptr;
}

const Voice* Mixer::Find(VoiceId id) const {
    return const_cast<Mixer*>(this)->Find(id);
}

Mixer::VoiceId Mixer::Start(const AudioClip& clip, double offset, const VoiceSettings& settings,
                            float scale) {
    if (clip.frames() == 0) {
        return 0;
    }
    Voice v;
    // Shares the clip's buffer, so the voice can sound on without the clip object.
    v.samples = clip.sharedSamples();
    v.clipRate = clip.sampleRate();
    v.channels = clip.channels();
    v.frames = clip.frames();
    v.length = clip.lengthExact();
    v.settings = settings;
    v.scale = std::max(0.0f, scale);
    v.startFrame = engine_.time().frameCount;
    v.Move(std::max(0.0, offset));
    // An offset that already ends the voice starts nothing and returns 0, as an empty clip does.
    // Ids count up from 1, so 0 can stand for no voice.
    if (v.ended) {
        return 0;
    }
    v.gain = GainOf(v);
    v.id = nextId_++;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

// Takes the voice out at once instead of marking it as ended; an unknown id changes nothing.
void Mixer::Stop(VoiceId id) {
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void Mixer::SetHeld(VoiceId id, bool held) {
    if (Voice* v = Find(id)) {
        v->held = held;
    }
}

void Mixer::Change(VoiceId id, const VoiceSettings& settings) {
    if (Voice* v = Find(id)) {
        // Replaces the settings as a whole but leaves the voice's position, hold and one-shot
        // scale alone.
        v->settings = settings;
    }
}

bool Mixer::IsPlaying(VoiceId id) const {
    const Voice* v = Find(id);
    return v && !v->held;
}

bool Mixer::Exists(VoiceId id) const {
    return Find(id) != nullptr;
}

double Mixer::Position(VoiceId id) const {
    const Voice* v = Find(id);
    return v ? v->position : 0.0;
}

void Mixer::Seek(VoiceId id, double seconds) {
    if (Voice* v = Find(id)) {
        // Move counts from the current position, so it is set to 0 first: seeking to 2 s in a
        // voice at 5 s must not land at 7.
        v->position = 0.0;
        v->Move(std::max(0.0, seconds));
        v->seeked = true;
    }
}

void Mixer::Track(AudioSource& source) {
    // Sources call this on every start, so a source already listed is not added again and passes
    // on its settings once a frame.
    if (std::find(tracked_.begin(), tracked_.end(), &source) == tracked_.end()) {
        tracked_.push_back(&source);
    }
}

void Mixer::Untrack(AudioSource& source) {
    std::erase(tracked_, &source);
}

} // namespace platform
