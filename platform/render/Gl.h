#pragma once
// The OpenGL the renderer draws with: OpenGL 3.3 core through libepoxy on the
// desktop, OpenGL ES 3.0 (WebGL 2) in the browser. The shaders are written
// once, for 3.3; GlProgram turns their first line into ES 3.00's with the
// precisions ES asks for. The few calls ES names otherwise are given here.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define UNHOOKED_GLES 1

// ES has only the plural and the float forms of these.
inline void glDrawBuffer(GLenum buffer) {
    glDrawBuffers(1, &buffer);
}
inline void glClearDepth(double depth) {
    glClearDepthf(static_cast<GLfloat>(depth));
}
#else
#include <epoxy/gl.h>
#define UNHOOKED_GLES 0
#endif
