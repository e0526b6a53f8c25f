// unhooked: the game's executable.

#include "app/AppOptions.h"
#include "app/Runners.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

// Turns the arguments into options and hands them to the headless or the windowed runner, whose
// return value becomes the exit status. A usage error exits with 2, a standard exception from a
// runner with 1, help with 0.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::AppOptions options;
    try {
        options = app::ParseCommandLine(args);
    } catch (const app::UsageError& e) {
        std::fprintf(stderr, "unhooked: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(app::HelpText().c_str(), stdout);
        return 0;
    }
    try {
        return options.headless ? app::RunHeadless(options) : app::RunWindowed(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unhooked: %s\n", e.what());
        return 1;
    }
}
