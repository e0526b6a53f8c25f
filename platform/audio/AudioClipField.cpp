// Clip fields in scene files: a sound's name, looked up in the audio library.

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/scene/Engine.h"

namespace platform {

void FieldCodec<AudioClip*>::Read(const nlohmann::json& v, AudioClip*& out, FieldReader& r) {
    out = nullptr;
    if (v.is_null()) {
        return;
    }
    ExpectJson(v, nlohmann::json::value_t::string, "a sound name", r);
    AudioLibrary& library = r.engine().Require<AudioLibrary>();
    out = library.Find(v.get<std::string>());
    if (!out) {
        r.Fail("no sound named \"" + v.get<std::string>() + "\" in " + library.file().string());
    }
}

nlohmann::json FieldCodec<AudioClip*>::Write(const AudioClip* clip) {
    return clip ? nlohmann::json(clip->name()) : nlohmann::json(nullptr);
}

} // namespace platform
