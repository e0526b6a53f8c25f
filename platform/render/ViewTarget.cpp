/*
 * Owns an offscreen colour and depth target for the 3D view and draws it to another framebuffer
 * with the finishing effects. Begin sizes and binds the target, the caller draws the scene into
 * it, and Finish samples its colour texture in one full-screen triangle. The target is kept
 * between frames and remade only when its scaled size in pixels changes.
 */
#include "platform/render/ViewTarget.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {

namespace {

// One triangle that covers the window, made from the vertex's number.
constexpr const char* kFinishVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The view, already tone mapped and sRGB, filtered up to the window's pixels;
// then the corners darkened, the grain (new each frame) and the overlay on top.
constexpr const char* kFinishFragment = R"(#version 330 core
in vec2 vUv;
out vec4 fragColour;
uniform sampler2D uView;
uniform vec2 uLook; // vignette, grain
uniform vec4 uOverlay;
uniform float uTime;
void main() {
    vec3 colour = texture(uView, vUv).rgb;
    vec2 q = vUv - 0.5;
    colour *= 1.0 - uLook.x * smoothstep(0.2, 0.75, dot(q, q) * 1.6);
    // The grain: an integer hash of the pixel and the moment, new each
    // frame (cheaper on a software renderer than the sine of a dot product).
    uvec2 pixel = uvec2(gl_FragCoord.xy);
    uint h = pixel.x * 1973u + pixel.y * 9277u + uint(fract(uTime * 7.31) * 65536.0) * 26699u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    float noise = float(h >> 8) * (1.0 / 16777216.0);
    colour += (noise - 0.5) * uLook.y;
    fragColour = vec4(mix(colour, uOverlay.rgb, clamp(uOverlay.a, 0.0, 1.0)), 1.0);
}
)";

} // namespace

ViewTarget::ViewTarget() : program_("view finish", kFinishVertex, kFinishFragment) {
    // It has no attributes, since the shader makes its vertices from their numbers, but a core
    // context needs a vertex array bound to draw.
    glGenVertexArrays(1, &vao_);
}

ViewTarget::~ViewTarget() {
    Release();
    glDeleteVertexArrays(1, &vao_);
}

// Can be called with nothing allocated, because deleting name 0 does nothing. The zeroed size
// makes the next Begin build the target anew.
void ViewTarget::Release() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
    width_ = height_ = 0;
}

void ViewTarget::Begin(int width, int height, float scale) {
    // A 1280 x 720 window at 0.5 gives 640 x 360; a scale of 0.1 is raised to 0.25 and gives 320 x
    // 180. Each side is at least one pixel, even for a window of size 0.
    scale = std::clamp(scale, 0.25f, 1.0f);
    int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    if (w != width_ || h != height_) {
        Release();
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has a single level, so the filter must not use mipmaps; linear smooths the
        // view as Finish enlarges it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping keeps the filter at the picture's border from blending in the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Release();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            throw std::runtime_error("the view's framebuffer is incomplete");
        }
        // The size is stored only once the framebuffer is complete. After a failure it stays 0, so
        // the next Begin tries again.
        width_ = w;
        height_ = h;
    }
    // Needed on every call, since an unchanged size skips the block above. Nothing is cleared
    // here: the last frame's pixels and depths remain until the caller clears them.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

void ViewTarget::Finish(GLuint framebuffer, int width, int height, const SceneLook& look) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    // The triangle must replace every pixel whatever depth is there, and the shader mixes the
    // overlay in itself. Both tests stay off after the call.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    program_.Use();
    glUniform1i(program_.Uniform("uView"), 0);
    glUniform2f(program_.Uniform("uLook"), Clamp01(look.vignette), std::max(look.grain, 0.0f));
    glUniform4fv(program_.Uniform("uOverlay"), 1, &look.overlay.x);
    glUniform1f(program_.Uniform("uTime"), look.time);
    glActiveTexture(GL_TEXTURE0);
    // Holds a picture only after Begin; Release sets the name to 0.
    glBindTexture(GL_TEXTURE_2D, colour_);
    glBindVertexArray(vao_);
    // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3) in clip space; clipping leaves
    // exactly the viewport, with vUv running from 0 to 1.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

} // namespace platform
