#include "platform/audio/Mixer.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/system/Log.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
/// A voice within this much of its clip's end has ended: it absorbs the
/// rounding of frame times summed in floats (far below one sample).
constexpr double kEndSlack = 1e-6;
} // namespace

struct Mixer::Voice {
    VoiceId id = 0;
    std::shared_ptr<const std::vector<float>> samples;
    int clipRate = 1;
    int channels = 1;
    std::size_t frames = 0;
    double length = 0.0;   // seconds
    double position = 0.0; // seconds into the clip
    VoiceSettings settings;
    float scale = 1.0f;
    bool held = false;
    bool ended = false;
    std::uint64_t startFrame = 0;

    float SampleAt(std::size_t frame, int channel) const {
        int c = std::min(channel, channels - 1);
        return (*samples)[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    }

    /// Moves the position on; a voice that runs off its clip's end ends
    /// (or wraps round when it loops).
    void Move(double seconds) {
        position += seconds;
        if (position >= length - kEndSlack) {
            if (settings.loop && length > 0.0) {
                position = std::fmod(position, length);
                if (position >= length - kEndSlack) {
                    position = 0.0;
                }
            } else {
                position = length;
                ended = true;
            }
        }
    }
};

Mixer::Mixer(Engine& engine) : engine_(engine), backend_(std::make_unique<SilentAudioBackend>()) {
    backend_->Open(kRate, kChannels, [this](float* out, int frames) { Mix(out, frames); });
}

Mixer::~Mixer() {
    if (backend_) {
        backend_->Close();
    }
}

bool Mixer::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (backend_) {
        backend_->Close();
    }
    auto pull = [this](float* out, int frames) { Mix(out, frames); };
    bool opened = backend && backend->Open(kRate, kChannels, pull);
    if (!opened) {
        if (backend) {
            Log::Warning("sound output \"" + backend->name() + "\" could not be opened; playing silently");
        }
        backend = std::make_unique<SilentAudioBackend>();
        backend->Open(kRate, kChannels, pull);
    }
    std::lock_guard lock(mutex_);
    backend_ = std::move(backend);
    return opened;
}

SilentAudioBackend* Mixer::silentBackend() {
    return dynamic_cast<SilentAudioBackend*>(backend_.get());
}

// --- Output -------------------------------------------------------------------------

void Mixer::RenderLocked(float* out, int frames, bool advance) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * kChannels, 0.0f);
    for (Voice& v : voices_) {
        if (v.held || v.ended || v.frames == 0) {
            continue;
        }
        const float gain = masterVolume_ * std::clamp(v.settings.volume, 0.0f, 1.0f) * v.scale;
        const double step = std::max(0.0f, v.settings.pitch) / static_cast<double>(kRate);
        for (int i = 0; i < frames; ++i) {
            double p = v.position + step * i;
            if (p >= v.length) {
                if (!v.settings.loop) {
                    break;
                }
                p = std::fmod(p, v.length);
            }
            double at = p * v.clipRate;
            auto i0 = std::min(static_cast<std::size_t>(at), v.frames - 1);
            std::size_t i1 = i0 + 1 < v.frames ? i0 + 1 : (v.settings.loop ? 0 : i0);
            float k = static_cast<float>(at - static_cast<double>(i0));
            for (int c = 0; c < kChannels; ++c) {
                float s = v.SampleAt(i0, c) + (v.SampleAt(i1, c) - v.SampleAt(i0, c)) * k;
                out[i * kChannels + c] += s * gain * (c == 0 ? v.settings.left : v.settings.right);
            }
        }
        if (advance) {
            v.Move(step * frames);
        }
    }
    for (int i = 0; i < frames * kChannels; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

void Mixer::Mix(float* out, int frames) {
    std::lock_guard lock(mutex_);
    if (paused_) {
        std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * kChannels, 0.0f);
        return;
    }
    RenderLocked(out, frames, true);
    RemoveEndedLocked();
}

void Mixer::AdvanceLocked(double seconds, std::uint64_t skipFrame) {
    for (Voice& v : voices_) {
        if (!v.held && !v.ended && v.startFrame != skipFrame) {
            v.Move(seconds * std::max(0.0f, v.settings.pitch));
        }
    }
}

void Mixer::RemoveEndedLocked() {
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
}

void Mixer::Advance(double seconds) {
    std::lock_guard lock(mutex_);
    if (paused_ || seconds <= 0.0) {
        return;
    }
    if (backend_->wantsSamples()) {
        auto from = static_cast<long long>(std::floor(clock_ * kRate));
        auto to = static_cast<long long>(std::floor((clock_ + seconds) * kRate));
        int n = static_cast<int>(to - from);
        scratch_.resize(static_cast<std::size_t>(n) * kChannels);
        RenderLocked(scratch_.data(), n, false);
        backend_->Record(scratch_.data(), n);
    }
    clock_ += seconds;
    AdvanceLocked(seconds, engine_.time().frameCount);
    RemoveEndedLocked();
}

void Mixer::onInterface() {
    // Sources pass on the volume, pitch and loop their behaviours set.
    std::vector<AudioSource*> sources = tracked_;
    for (AudioSource* s : sources) {
        s->PassSettings();
    }
    if (!backend_->realtime()) {
        Advance(engine_.time().unscaledDeltaTime);
    }
}

// --- Listener -------------------------------------------------------------------------

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return masterVolume_;
}

void Mixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    masterVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

bool Mixer::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void Mixer::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

// --- Voices -------------------------------------------------------------------------

Mixer::Voice* Mixer::FindLocked(VoiceId id) {
    for (Voice& v : voices_) {
        if (v.id == id) {
            return v.ended ? nullptr : &v;
        }
    }
    return nullptr;
}

const Mixer::Voice* Mixer::FindLocked(VoiceId id) const {
    return const_cast<Mixer*>(this)->FindLocked(id);
}

Mixer::VoiceId Mixer::Start(const AudioClip& clip, double offset, const VoiceSettings& settings,
                            float scale) {
    if (clip.frames() == 0) {
        return 0;
    }
    Voice v;
    v.samples = clip.sharedSamples();
    v.clipRate = clip.sampleRate();
    v.channels = clip.channels();
    v.frames = clip.frames();
    v.length = clip.lengthExact();
    v.settings = settings;
    v.scale = std::max(0.0f, scale);
    v.startFrame = engine_.time().frameCount;
    v.position = 0.0;
    v.Move(std::max(0.0, offset));
    if (v.ended) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    v.id = nextId_++;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void Mixer::SetHeld(VoiceId id, bool held) {
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(id)) {
        v->held = held;
    }
}

void Mixer::Change(VoiceId id, const VoiceSettings& settings) {
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(id)) {
        v->settings = settings;
    }
}

bool Mixer::IsPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = FindLocked(id);
    return v && !v->held;
}

bool Mixer::Exists(VoiceId id) const {
    std::lock_guard lock(mutex_);
    return FindLocked(id) != nullptr;
}

double Mixer::Position(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = FindLocked(id);
    return v ? v->position : 0.0;
}

void Mixer::Seek(VoiceId id, double seconds) {
    std::lock_guard lock(mutex_);
    if (Voice* v = FindLocked(id)) {
        v->position = 0.0;
        v->Move(std::max(0.0, seconds));
    }
}

int Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

void Mixer::Track(AudioSource& source) {
    if (std::find(tracked_.begin(), tracked_.end(), &source) == tracked_.end()) {
        tracked_.push_back(&source);
    }
}

void Mixer::Untrack(AudioSource& source) {
    std::erase(tracked_, &source);
}

} // namespace platform
