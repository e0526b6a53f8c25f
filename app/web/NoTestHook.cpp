#include "app/web/TestHook.h"

namespace app {

// The game's own page reports nothing.
void PublishForTests(platform::Engine&, float) {}

} // namespace app
