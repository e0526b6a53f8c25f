#pragma once
// The title screen's "Watch the escape" button: the escape bot plays the
// game for a watcher. The bot belongs to the application, so the button only
// asks for it through the engine's DemoRequest service; where no application
// answers (a build without the bot) the button hides itself.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <functional>

namespace game {

/// How the application starts the demo: set before the menu loads.
class DemoRequest {
public:
    explicit DemoRequest(platform::Engine&) {}
    /// Starts the game with the bot playing; null when no one answers.
    std::function<void()> start;
};

class WatchDemo : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> Loading; ///< the loading overlay shown until the game is loaded

    /// Hides the button when no application answers the request.
    void onCreated() override;
    /// The button's click: the loading overlay, then the demo.
    void Watch();

    static void Reflect(platform::TypeBuilder<WatchDemo>& t);

private:
    platform::Routine watchDelay();
    bool asked_ = false; // one demo per press, however often it is clicked
};

} // namespace game
