#pragma once
// A linked GLSL program with its uniform locations looked up by name. Needs a
// current OpenGL 3.3 core context.

#include "platform/render/Gl.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

class GlProgram {
public:
    GlProgram() = default;
    /// Compiles and links; throws std::runtime_error with the driver's log.
    GlProgram(std::string_view name, const char* vertexSource, const char* fragmentSource);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    GlProgram(GlProgram&& other) noexcept;
    GlProgram& operator=(GlProgram&& other) noexcept;

    GLuint id() const { return id_; }
    void Use() const { glUseProgram(id_); }
    /// -1 when the program has no such active uniform (GL ignores sets to -1).
    GLint Uniform(const char* name);

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

} // namespace platform
