#pragma once
// What the browser test reads from the page: the headless report (the
// player's place, the store, the scene) and where the buttons on screen are,
// as Module.unhookedReport, a few times a second. Only the test page's build has it; the game's own page
// links a version that does nothing.

namespace platform {
class Engine;
}

namespace app {

void PublishForTests(platform::Engine& engine, float dt);

} // namespace app
