// The windowless programs (the headless game under node): no window to open.

#include "app/Runners.h"

#include <stdexcept>

namespace app {

int RunWindowed(const AppOptions&) {
    throw std::runtime_error("this build has no window: run it with --headless");
}

} // namespace app
