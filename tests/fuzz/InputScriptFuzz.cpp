// Input scripts: parsed, then fed to the input for a few hundred frames.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/reflect/FieldCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        platform::InputScript script = platform::InputScript::Parse(fuzzing::Text(data, size), "fuzz.txt");
        platform::Input input;
        for (int frame = 0; frame < 300 && !script.finished(); ++frame) {
            script.FeedFrame(input, 1.0f / 60.0f);
            input.BeginFrame();
        }
    } catch (const platform::ContentError&) {
    }
    return 0;
}
