#include "app/Runners.h"

#include <cstdio>

namespace app {

int RunWindowed(const AppOptions& /*options*/) {
    std::fputs("unhooked: the window is not built yet; use --headless\n", stderr);
    return 2;
}

} // namespace app
