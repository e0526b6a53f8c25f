#pragma once
// The size of the game view in pixels. The window sets it when it opens and
// when it is resized; headless runs keep the default 1280 x 720. The
// interface lays out its rectangles against it and cameras take their
// aspect from it. Reached with engine.Require<Screen>().

#include "platform/math/Math.h"

#include <optional>

namespace platform {

class Engine;

class Screen {
public:
    Screen() = default;
    explicit Screen(Engine& /*engine*/) {}

    int width = 1280; ///< pixels
    int height = 720; ///< pixels
    /// Pixels per inch, for interfaces that size things physically.
    float dpi = 96.0f;
    /// What the player asked of the window (the settings): the window
    /// follows at its next frame. Headless runs have no window to follow.
    bool fullscreen = false;
    bool vsync = true; ///< frames paced by the display
    /// The 3D view's size as a part of the window's a side (0.25 to 1), as
    /// the player set it; none leaves it to the renderer (lower on a
    /// software renderer than on a graphics card).
    std::optional<float> renderScale;

    void SetSize(int w, int h) {
        width = w > 0 ? w : 1;
        height = h > 0 ? h : 1;
    }
    Vec2 size() const { return Vec2(static_cast<float>(width), static_cast<float>(height)); }
    float aspect() const { return static_cast<float>(width) / static_cast<float>(height > 0 ? height : 1); }
};

} // namespace platform
