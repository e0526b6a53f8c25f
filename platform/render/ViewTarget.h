#pragma once
// The 3D view drawn at a render scale: the scene goes into a target of its
// own, a fraction of the window's size a side, and one full-screen pass
// scales it up to the window and finishes the picture there: the vignette,
// the film grain and the overlay colour (the lightning's shadow) at the
// window's own resolution, so that the grain stays fine and the corners
// smooth however coarse the view. The interface is drawn after it, at full
// resolution.
//
// A software renderer pays for every shaded pixel, and the lit, textured,
// shadowed surfaces cost far more a pixel than the pass that scales them up:
// at half the size a side the view costs about a quarter, for a picture a
// little softer.

#include "platform/render/FrameView.h"
#include "platform/render/GlProgram.h"

namespace platform {

class ViewTarget {
public:
    /// Needs a current OpenGL 3.3 core context.
    ViewTarget();
    ~ViewTarget();
    ViewTarget(const ViewTarget&) = delete;
    ViewTarget& operator=(const ViewTarget&) = delete;

    /// Binds the view's target for a window of `width` x `height` at `scale`
    /// (made again when the size changes) and sets the viewport to it.
    void Begin(int width, int height, float scale);
    int width() const { return width_; }
    int height() const { return height_; }
    /// Scales the view up into `framebuffer` (the caller's target), `width` x
    /// `height`, with the look's vignette, grain and overlay.
    void Finish(GLuint framebuffer, int width, int height, const SceneLook& look);

private:
    void Release();

    GlProgram program_;
    GLuint vao_ = 0;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    GLuint depth_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace platform
