#pragma once
// The two ways to run the game. Both return the process exit code:
// 0 success, 2 bad command line or content, 1 anything else.

#include "app/AppOptions.h"
#include "platform/input/InputScript.h"

#include <memory>

namespace platform {
class Engine;
class PreferenceStore;
} // namespace platform

namespace app {

/// No window and no sound device: fixed frame time, driven by an input script.
int RunHeadless(const AppOptions& options);
/// The SDL window with the OpenGL renderer and sound; also --screenshot.
int RunWindowed(const AppOptions& options);

/// The engine both runners use: content folder, seed, preference store in
/// the data folder, the control-mode override. A replayed recording brings
/// the preferences the game started with: they are kept in memory, so a
/// replay neither sees nor changes the player's own store. A store given
/// (the browser's) is used instead of the data folder's file. Throws ContentError.
std::unique_ptr<platform::Engine> MakeEngine(const AppOptions& options,
                                             const platform::InputScript::Start* recording = nullptr,
                                             std::unique_ptr<platform::PreferenceStore> store = nullptr);

/// The options with what a recording says about its start (seed, scene,
/// controls, the view's size) wherever the command line did not say otherwise.
AppOptions WithRecordingStart(AppOptions options, const platform::InputScript::Start& start);

} // namespace app
