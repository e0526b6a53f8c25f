// The sound set: recipes read and checked; short ones are synthesised too,
// so that every value the reader lets through is one the synthesiser takes.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/audio/SoundSet.h"
#include "platform/audio/Synth.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/ContentLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        nlohmann::json doc = platform::ParseJsonText(fuzzing::Text(data, size), "sounds.json");
        for (const platform::synth::Recipe& r : platform::ReadSoundSet(doc, "sounds.json")) {
            // Long sounds are many samples of the same work; the seeds' sounds are short enough.
            if (r.length * static_cast<float>(r.rate) <= 48000.0f) {
                platform::synth::Render(r);
            }
        }
    } catch (const platform::ContentError&) {
    }
    return 0;
}
