#pragma once
// Turns the running scene into what the renderer draws: the main camera, the
// scene's render settings, every visible mesh renderer, every shining light,
// and the interface's images and labels in drawing order (canvases by their
// sorting order, then each canvas's elements parents first, in scene order).

#include "platform/render/FrameView.h"

namespace platform {

class Engine;

/// The frame as the engine's scene stands now. Interface rectangles use the
/// engine's Screen size; the caller keeps it equal to the drawable's.
FrameView CollectFrame(Engine& engine);

/// Where a world point lands on the screen in pixels (origin bottom-left),
/// seen through `camera` on a `width` x `height` view; z is the distance in
/// front of the camera (negative: behind it).
Vec3 ProjectToScreen(const CameraView& camera, Vec3 world, int width, int height);

} // namespace platform
