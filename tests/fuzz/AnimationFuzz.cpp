// Animation files: the first byte chooses a clip or an animator controller
// (whose clips come from the game's content); the rest is the file.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/anim/AnimationLibrary.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/ContentLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    platform::AnimationLibrary& library = fuzzing::SharedEngine().Require<platform::AnimationLibrary>();
    bool controller = data[0] & 1;
    try {
        nlohmann::json doc = platform::ParseJsonText(fuzzing::Text(data + 1, size - 1), "Fuzz.json");
        if (controller) {
            library.AddController("Fuzz", doc, "Fuzz.json");
        } else {
            library.AddClip("Fuzz", doc, "Fuzz.json");
        }
    } catch (const platform::ContentError&) {
    }
    return 0;
}
