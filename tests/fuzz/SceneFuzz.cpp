// Scene files: parsed, built through the scene loader, placed with their
// creation hooks and run for a frame. A broken file must end in a
// ContentError, never in a crash, a leak or undefined behaviour.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/ContentLibrary.h"

#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = "/tmp/unhooked-fuzz-scene-" + std::to_string(::getpid()) + ".json";
    std::string text = fuzzing::Text(data, size);
    platform::Engine& engine = fuzzing::SharedEngine();
    try {
        platform::ParseJsonText(text, file); // malformed text stops here, without touching the disk
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        engine.LoadSceneNow(file);
        engine.RunFrame(0.02f);
    } catch (const platform::ContentError&) {
    }
    return 0;
}
