// Template files: one object built through the scene loader as a template
// (its uses of other templates read from the game's content).

#include "tests/fuzz/FuzzSupport.h"

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/ContentLibrary.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Engine& engine = fuzzing::SharedEngine();
    try {
        nlohmann::json tmpl = platform::ParseJsonText(fuzzing::Text(data, size), "Fuzz.json");
        platform::SceneLoader loader(engine, "Fuzz.json");
        loader.BuildTemplate(tmpl, "Fuzz");
        loader.TakeObjects(); // built detached; dropped again
    } catch (const platform::ContentError&) {
    }
    return 0;
}
