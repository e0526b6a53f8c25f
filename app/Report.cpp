/*
 * Puts the engine's state at the moment of the call into one JSON object, looking up the player
 * and the enemy by tag.
 */
#include "app/Report.h"

#include "app/Autoplay.h"

#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"

namespace app {

namespace {
nlohmann::json TaggedObject(platform::Engine& engine, const char* tag) {
    // The active one first; else any object with the tag, so that a
    // deactivated player still shows up.
    platform::SceneObject* found = engine.FindWithTag(tag);
    if (!found) {
        for (platform::SceneObject* o : engine.AllObjects()) {
            if (o->tag() == tag) {
                found = o;
                break;
            }
        }
    }
    if (!found) {
        // Becomes a JSON null, so the key stays in the report even without such an object.
        return nullptr;
    }
    platform::Vec3 p = found->transform().position();
    // The JSON library makes an object of a list of pairs that start with a text; the three plain
    // numbers become an array.
    return {{"name", found->name()},
            {"path", found->path()},
            {"position", {p.x, p.y, p.z}},
            {"active", found->activeInHierarchy()}};
}
} // namespace

nlohmann::json MakeReport(platform::Engine& engine, const Autoplay* bot) {
    nlohmann::json r;
    r["scene"] = engine.sceneName();
    r["sceneIndex"] = engine.sceneIndex();
    r["frames"] = engine.time().frameCount;
    r["gameTime"] = engine.time().time;
    r["frameTime"] = engine.time().unscaledTime;
    r["timeScale"] = engine.time().timeScale;
    r["prefs"] = engine.prefs().ToJson();
    r["player"] = TaggedObject(engine, "Player");
    r["enemy"] = TaggedObject(engine, "Enemy");
    r["objects"] = engine.AllObjects().size();
    if (bot) {
        // Assigned first, since it replaces the whole value; route and mode are then added to it.
        r["autoplay"] = bot->outcome().ToJson();
        r["autoplay"]["route"] = bot->route().file.string();
        r["autoplay"]["mode"] = bot->mode();
    }
    return r;
}

} // namespace app
