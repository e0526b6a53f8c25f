#pragma once
// The demo the title screen offers ("Watch the escape"): the escape bot
// plays GameScene for a watcher. It plays on a preference store of its own,
// in memory, that holds the player's sound, volume, display and caption
// settings but none of his progress and none of the settings that change how
// the game answers the bot's keys and mouse (bindings, inverted look,
// sensitivity) or how hard the enemy is: the demo starts as a new player's
// game, and the player's checkpoints survive it.
//
// While it plays, the window's keys, mouse and fingers go to the watcher's
// own input, where only Escape is read: Escape goes back to the menu. A few
// seconds after the bot is done (the win screen, or it gave up) the demo goes
// back to the menu by itself. Whichever way GameScene is left, the player's
// store is back in place before the menu's objects start.

#include "app/AppOptions.h"
#include "app/Autoplay.h"
#include "app/Route.h"

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"

#include <memory>

namespace platform {
class PreferenceStore;
} // namespace platform

namespace app {

class Demo : public platform::EngineSystem {
public:
    /// Real time the win screen (or where the bot gave up) stays before the menu comes back.
    static constexpr float kEndShown = 6.0f;

    /// Answers the title screen's button on `engine` (its DemoRequest).
    Demo(platform::Engine& engine, Route route);
    /// Adds the demo to the engine as a service, with the route of --route or
    /// the content's own. Null when the content has no route, or the route
    /// cannot be read (a warning names the file and the place): the title
    /// screen then does not offer the demo, and the game plays as ever.
    static Demo* Offer(platform::Engine& engine, const AppOptions& options);

    /// Whether the bot plays (from the demo's GameScene being built until it is left).
    bool playing() const { return playing_; }
    /// Where the window's events go: the watcher's input while the demo plays, else the game's.
    platform::Input& WindowInput() { return playing_ ? watcher_ : engine_.input(); }
    /// Before each frame: Escape, the bot's inputs, the way back once it is done.
    void Feed(float realDt);
    /// Puts the player's store back (the application closes during the demo).
    void Leave();
    /// The last demo's bot (its outcome for the report); null before the first.
    const Autoplay* bot() const { return bot_.get(); }

    void onSceneBuilt() override;

private:
    void Start();

    platform::Engine& engine_;
    Route route_;
    std::unique_ptr<Autoplay> bot_;
    std::unique_ptr<platform::PreferenceStore> playerStore_; // put aside while the demo plays
    platform::Input watcher_;
    bool starting_ = false;
    bool playing_ = false;
    bool leaving_ = false;
    float doneFor_ = 0.0f;
};

} // namespace app
