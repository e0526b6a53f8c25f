#pragma once
// The two ways to run the game. Both return the process exit code:
// 0 success, 2 bad command line or content, 1 anything else.

#include "app/AppOptions.h"

#include <memory>

namespace platform {
class Engine;
}

namespace app {

/// No window and no sound device: fixed frame time, driven by an input script.
int RunHeadless(const AppOptions& options);
/// The SDL window with the OpenGL renderer and sound; also --screenshot.
int RunWindowed(const AppOptions& options);

/// The engine both runners use: content folder, seed, preference store in
/// the data folder, the control-mode override. Throws ContentError.
std::unique_ptr<platform::Engine> MakeEngine(const AppOptions& options);

} // namespace app
