/*
 * Builds GLSL programs from source and owns them. Construction compiles both stages, each first
 * fitted to desktop GL or to WebGL, and links them; a failure at either step ends in an exception
 * that carries the driver's log. Afterwards uniform locations are asked from GL once per name and
 * remembered with the program, and both move together when the program changes hands.
 */
#include "platform/render/GlProgram.h"

#include <stdexcept>
#include <utility>

namespace platform {

namespace {

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    // GL counts the terminating zero in this length and reports 0 when there is no log; one byte
    // is kept even then.
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

// The shaders' first line names GLSL 3.30; WebGL 2 takes GLSL ES 3.00, which
// reads the same code once it is told the precision of floats and samplers.
std::string ForThisGl(const char* source) {
    std::string text = source;
#if UNHOOKED_GLES
    // Matched to the letter, newline included: a source whose first line differs goes to the ES
    // compiler as it stands.
    constexpr std::string_view kDesktop = "#version 330 core\n";
    if (text.starts_with(kDesktop)) {
        text.replace(0, kDesktop.size(),
                     "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                     "precision highp sampler2D;\nprecision highp samplerCubeShadow;\n");
    }
#endif
    return text;
}

GLuint Compile(std::string_view name, GLenum kind, const char* shaderSource) {
    GLuint shader = glCreateShader(kind);
    std::string text = ForThisGl(shaderSource);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = ShaderLog(shader);
        glDeleteShader(shader);
        throw std::runtime_error("shader '" + std::string(name) + "' (" +
                                 (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                 ") does not compile: " + log);
    }
    return shader;
}

} // namespace

GlProgram::GlProgram(std::string_view name, const char* vertexSource, const char* fragmentSource) {
    GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // GL only marks an attached shader for deletion, so both live on as long as the program holds
    // them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(id_, length, nullptr, log.data());
        glDeleteProgram(id_);
        id_ = 0;
        throw std::runtime_error("shader '" + std::string(name) + "' does not link: " + log);
    }
}

GlProgram::~GlProgram() {
    if (id_ != 0) {
        glDeleteProgram(id_);
    }
}

GlProgram::GlProgram(GlProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), uniforms_(std::move(other.uniforms_)) {}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
    if (this != &other) {
        if (id_ != 0) {
            glDeleteProgram(id_);
        }
        // The old program is gone by now; leaving 0 in `other` keeps its destructor from deleting
        // the one taken over.
        id_ = std::exchange(other.id_, 0);
        uniforms_ = std::move(other.uniforms_);
    }
    return *this;
}

GLint GlProgram::Uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) {
        return it->second;
    }
    GLint location = glGetUniformLocation(id_, name);
    // A location of -1 is remembered as well, so an absent uniform costs one query and no more.
    uniforms_.emplace(name, location);
    return location;
}

} // namespace platform
