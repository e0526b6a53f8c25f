#include "app/web/TestHook.h"

#include "app/Report.h"

#include "platform/scene/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

#include <emscripten/emscripten.h>

namespace app {

void PublishForTests(platform::Engine& engine, float dt) {
    // A quarter of a second between reports keeps the page's frames cheap.
    static float sinceLast = 1.0f;
    sinceLast += dt;
    if (sinceLast < 0.25f) {
        return;
    }
    sinceLast = 0.0f;
    nlohmann::json report = MakeReport(engine, nullptr);
    // Where each button (and the joystick's area) on screen is, so that the test taps them as a
    // player sees them: [left, bottom, right, top] in drawable pixels.
    nlohmann::json& buttons = report["buttons"];
    buttons = nlohmann::json::object();
    auto place = [&](platform::SceneObject& o) {
        if (auto* rect = o.GetComponent<platform::RectTransform>(); rect && o.activeInHierarchy()) {
            platform::ScreenRect r = rect->screenRect();
            buttons[o.path()] = {r.min.x, r.min.y, r.max.x, r.max.y};
        }
    };
    for (platform::Button* b : engine.FindComponents<platform::Button>()) {
        place(b->object());
    }
    // The player's own body (the report's "player" is whichever object with
    // the tag is active, a cutscene's double included).
    for (platform::SceneObject* o : engine.AllObjects()) {
        if (o->name() == "FPSController" && o->path() == "PlayerRoot/Player/FPSController") {
            platform::Vec3 p = o->transform().position();
            report["rig"] = {{"active", o->activeInHierarchy()}, {"position", {p.x, p.y, p.z}}};
        }
    }
    // The touch joystick's area, where a finger swings the hanging player.
    if (platform::SceneObject* stick = engine.Find("PlayerRoot/PlayerCanvas/Controls/JoystickArea")) {
        place(*stick);
    }
    std::string text = report.dump();
    EM_ASM({ Module.unhookedReport = UTF8ToString($0); }, text.c_str());
}

} // namespace app
