/*
 * Draws a frame with OpenGL in a fixed order: the lamps' depth maps, the scene into a target of
 * its own at the render scale, that target scaled up into the caller's framebuffer, and the
 * interface on top. Geometry, surface textures and font atlases are uploaded when a draw first
 * needs them and found again by address. Scene meshes are culled, sorted and drawn singly, each
 * with the strongest lights that reach it and the shader variant for its number of shadowed
 * lights. GL state carries over between the steps, so their order matters.
 */
#include "platform/render/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

// Shared by the mesh programs and the depth pre-pass. `invariant` makes both compute the same
// gl_Position to the last bit, which the pre-pass relies on when the second pass compares depths
// for equality. Texture coordinates by example: on a face along x with uTextureScale 0.5, a scaled
// position of (0, 2, 6) takes its z and y, (6, 2), and gives (3, 1).
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec3 uAxisScale;
uniform float uTextureScale;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
invariant gl_Position;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    // Textures are projected along the face's main axis in the object's own
    // space, scaled to world units: a wall keeps its blocks the same size
    // whatever its length, and a carried tool's grain moves with it.
    vec3 p = aPosition * uAxisScale;
    vec3 n = abs(aNormal);
    vUv = (n.x >= n.y && n.x >= n.z ? p.zy : (n.y >= n.z ? p.xz : p.xy)) * uTextureScale;
    gl_Position = uViewProjection * world;
}
)";

// Colours arrive linear (converted once per draw on the CPU); textures are
// sRGB and decoded by the sampler.
// Lights: uLightPosition.w is the kind (0 point, 1 spot, 2 directional);
// uLightColour is the linear colour times intensity, .w the range;
// uLightDirection.w the cosine of the cone's half angle, uLightInner the
// cosine where the cone starts to soften.
//
// SHADOWED (0 to 4, one program each) is how many of the draw's lights cast
// shadows: they come first in the arrays, and each is shaded by code of its
// own that reads its own cube of depth maps. The other lights are looped
// over without any shadow code. A software renderer runs every branch of a
// fragment shader for every fragment (the branch only masks the result), so
// a shadow lookup behind an `if` in the loop cost every light its taps.
constexpr const char* kMeshFragment = R"(
#define MAX_LIGHTS 8
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColour;
uniform vec4 uColour;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform vec3 uFogColour;
uniform vec3 uFogParams;
uniform int uLightCount;
uniform vec4 uLightPosition[MAX_LIGHTS];
uniform vec4 uLightColour[MAX_LIGHTS];
uniform vec4 uLightDirection[MAX_LIGHTS];
uniform float uLightInner[MAX_LIGHTS];
uniform sampler2D uTexture;
uniform float uBump;
uniform float uExposure;
uniform int uToneMapping;
#if SHADOWED > 0
// Per shadowed light: its cube of depth maps and near, far, a texel's size a
// unit from the lamp, the filter's spread.
uniform samplerCubeShadow uShadowMap[SHADOWED];
uniform vec4 uShadowParams[SHADOWED];
uniform float uShadowStrength;
uniform float uShadowBias;

// Where a fragment is looked up in a lamp's cube, and (ref) the depth it is
// compared with there. The point is pushed off its surface along the normal
// by a texel's size there (so a surface does not shadow itself); major is
// its distance along the cube face's axis.
vec3 ShadowPoint(vec4 p, vec3 lightPosition, vec3 normal, out float ref, out float major) {
    vec3 d = vWorld - lightPosition;
    float reach = max(abs(d.x), max(abs(d.y), abs(d.z)));
    d += normal * reach * (p.z * 1.5 + uShadowBias);
    vec3 a = abs(d);
    major = max(a.x, max(a.y, a.z)) * (1.0 - uShadowBias);
    float ndc = (p.y + p.x) / (p.y - p.x) - 2.0 * p.y * p.x / ((p.y - p.x) * major);
    ref = ndc * 0.5 + 0.5;
    return d;
}

// How much of a lamp's light reaches the fragment (1 all, 0 none), by the
// sampler's own 2x2 filter of the comparison with what the lamp sees.
float Shadow(samplerCubeShadow map, vec4 p, vec3 lightPosition, vec3 normal) {
    float ref;
    float major;
    vec3 d = ShadowPoint(p, lightPosition, normal, ref, major);
    return 1.0 - uShadowStrength * (1.0 - texture(map, vec4(d, ref)));
}

// The same softened by four taps across the edge (a softness of 0 puts them
// on one point): for the lamp that lights the mesh most, whose shadow shows
// best. Each cube lookup is dear on a software renderer, so the others take one.
float SoftShadow(samplerCubeShadow map, vec4 p, vec3 lightPosition, vec3 normal) {
    float ref;
    float major;
    vec3 d = ShadowPoint(p, lightPosition, normal, ref, major);
    vec3 a = abs(d);
    vec3 side = normalize(cross(d, a.y < a.x || a.y < a.z ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 other = normalize(cross(d, side));
    vec3 s1 = side * (p.w * major);
    vec3 s2 = other * (p.w * major);
    float lit = 0.25 * (texture(map, vec4(d + s1 + s2, ref)) + texture(map, vec4(d - s1 + s2, ref)) +
                        texture(map, vec4(d + s1 - s2, ref)) + texture(map, vec4(d - s1 - s2, ref)));
    return 1.0 - uShadowStrength * (1.0 - lit);
}
#endif

// Light i's diffuse light and highlight on the fragment, `lit` the part of it
// that is not shadowed.
void AddLight(int i, float lit, vec3 n, vec3 v, inout vec3 light, inout vec3 shine) {
    int kind = int(uLightPosition[i].w + 0.5);
    vec3 l;
    float attenuation = lit;
    if (kind == 2) {
        l = -uLightDirection[i].xyz;
    } else {
        vec3 toLight = uLightPosition[i].xyz - vWorld;
        float d = length(toLight);
        l = toLight / max(d, 1e-5);
        float x = d / max(uLightColour[i].w, 1e-3);
        float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
        attenuation *= window * window / (1.0 + 25.0 * x * x);
        if (kind == 1) {
            float c = dot(-l, uLightDirection[i].xyz);
            attenuation *= smoothstep(uLightDirection[i].w, uLightInner[i], c);
        }
    }
    float diffuse = max(dot(n, l), 0.0);
    vec3 radiance = uLightColour[i].rgb * attenuation;
    light += radiance * diffuse;
    vec3 h = normalize(l + v);
    // The highlight's power of 32 by squaring five times: a pow() is a
    // logarithm and an exponential on a software renderer.
    float s = max(dot(n, h), 0.0);
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    shine += radiance * s * 0.12 * step(0.0, diffuse);
}

void main() {
    vec3 toEye = uCameraPosition - vWorld;
    float eyeDistance = length(toEye);
    vec3 v = toEye / max(eyeDistance, 1e-5);
    vec3 n = normalize(vNormal);
    // Surfaces are lit on the side the camera sees (rooms seen from inside).
    if (dot(n, v) < 0.0) {
        n = -n;
    }
    vec3 faceNormal = n;
    vec4 surface = texture(uTexture, vUv);
    vec3 albedo = uColour.rgb * surface.rgb;
    if (uBump > 0.0) {
        // Bump from the texture's height by screen-space derivatives: the
        // height's slope across the pixel tilts the normal.
        vec3 dpx = dFdx(vWorld);
        vec3 dpy = dFdy(vWorld);
        float dhx = dFdx(surface.a);
        float dhy = dFdy(surface.a);
        vec3 r1 = cross(dpy, n);
        vec3 r2 = cross(n, dpx);
        float det = dot(dpx, r1);
        vec3 grad = sign(det) * (dhx * r1 + dhy * r2);
        n = normalize(abs(det) * n - uBump * 0.04 * grad);
    }
    vec3 light = uAmbient;
    vec3 shine = vec3(0.0);
    // SHADOWED_LIGHTS is SOFT_SHADOWED_LIGHT(0); SHADOWED_LIGHT(1); ... for this program's count.
#define SOFT_SHADOWED_LIGHT(i) AddLight(i, SoftShadow(uShadowMap[i], uShadowParams[i], uLightPosition[i].xyz, faceNormal), n, v, light, shine)
#define SHADOWED_LIGHT(i) AddLight(i, Shadow(uShadowMap[i], uShadowParams[i], uLightPosition[i].xyz, faceNormal), n, v, light, shine)
    SHADOWED_LIGHTS
    for (int i = SHADOWED; i < uLightCount; ++i) {
        AddLight(i, 1.0, n, v, light, shine);
    }
    vec3 colour = (albedo * light + shine) * uExposure + uEmission;
    if (uFogMode == 1) {
        float f = clamp((eyeDistance - uFogParams.x) / max(uFogParams.y - uFogParams.x, 1e-3), 0.0, 1.0);
        colour = mix(colour, uFogColour, f);
    } else if (uFogMode == 2) {
        colour = mix(uFogColour, colour, exp(-uFogParams.z * eyeDistance));
    }
    if (uToneMapping == 1) {
        // A filmic curve: dark tones stay, bright ones roll off before white.
        colour = clamp((colour * (2.51 * colour + 0.03)) / (colour * (2.43 * colour + 0.59) + 0.14), 0.0, 1.0);
    }
    vec3 encoded = pow(max(colour, vec3(0.0)), vec3(1.0 / 2.2));
    fragColour = vec4(encoded, uColour.a);
}
)";

// The depth pre-pass: the mesh program's own vertex stage (so that depths
// match exactly), no colour.
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Positions come in window pixels and uProjection maps them to clip space; z stays 0, as the
// interface is layered by drawing order and not by depth.
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = aUv;
    vColour = aColour;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// Unlike the mesh shader this one converts no colours: they are written as given, already sRGB.
// White texels leave the vertex colour as it is, and a coverage atlas, read as white with alpha,
// only thins it out.
constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = vColour * texture(uTexture, vUv); }
)";

// Copied to the vertex buffer byte for byte, so the order of the fields has to match the attribute
// offsets set in Renderer's constructor: position at 0, texture coordinates at 8, colour at 16, 32
// bytes in all.
struct UiVertex {
    float x, y, u, v, r, g, b, a;
};

// A run of neighbouring vertices that share a texture and go out in one draw call; `first` and
// `count` are in vertices, not bytes.
struct UiBatch {
    GLuint texture;
    GLint first;
    GLsizei count;
};

// Uploads an image without mipmaps and leaves it bound. With `alphaOnly` the pixels are one byte
// of coverage each, and sampling has to yield white with that coverage in alpha; desktop GL and
// WebGL get there by different ways.
GLuint MakeTexture(int width, int height, GLenum format, const void* pixels, bool alphaOnly) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL expects rows to start at multiples of 4 bytes by default; a coverage row 5 pixels wide
    // would be read as 8 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#if UNHOOKED_GLES
    // WebGL cannot swizzle: a coverage atlas goes up as white pixels with the
    // coverage in alpha.
    std::vector<std::uint8_t> white;
    // A coverage byte of 128 becomes the pixel 255, 255, 255, 128. Without pixels there is nothing
    // to expand, and the texture keeps the single-channel format.
    if (alphaOnly && pixels) {
        const auto* coverage = static_cast<const std::uint8_t*>(pixels);
        white.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
        for (std::size_t i = 0; i < white.size() / 4; ++i) {
            white[i * 4 + 3] = coverage[i];
        }
        // From here on the image is treated as plain RGBA. `white` is declared outside this block
        // because `pixels` points into it until glTexImage2D has copied the data.
        pixels = white.data();
        format = GL_RGBA;
        alphaOnly = false;
    }
#endif
    GLint internal = alphaOnly ? GL_R8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // GL's default minifying filter reads mipmaps; as none are made here, the texture would count
    // as incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#if !UNHOOKED_GLES
    if (alphaOnly) {
        // Coverage atlases read as white with the coverage in alpha.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
#endif
    return texture;
}

// A white disc with a soft one-texel edge, for round images (the joystick).
std::vector<std::uint8_t> DiscPixels(int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size));
    float r = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = static_cast<float>(x) + 0.5f - r;
            float dy = static_cast<float>(y) + 0.5f - r;
            // The sum comes to the radius less the distance from the centre, clamped to 0..1. With
            // size 128 the radius is 64: a texel in the middle gets 1, while the outermost one
            // beside the horizontal axis, 63.502 away, gets about 0.498 and is stored as 126.
            float cover = Clamp01(r - 1.0f - std::sqrt(dx * dx + dy * dy) + 1.0f);
            pixels[static_cast<std::size_t>(y * size + x)] = static_cast<std::uint8_t>(cover * 255.0f);
        }
    }
    return pixels;
}

Mat4 ViewProjection(const CameraView& camera, float aspect) {
    // Our camera looks along +z with y up: a left-handed view.
    Mat4 world = Compose(camera.position, camera.rotation, Vec3(1.0f));
    // The camera's place in the world, without scale, turned round: the inverse takes world
    // positions into the camera's space.
    Mat4 view = glm::inverse(world);
    Mat4 projection =
        glm::perspectiveLH_NO(camera.fieldOfView * kDegToRad, aspect, camera.nearClip, camera.farClip);
    return projection * view;
}

// An sRGB colour (as content writes it) in linear light, for the shader.
Vec3 Linear(Color c) {
    // Negative channels are cut to 0 first, because a fractional power of a negative number is
    // undefined. 0.5 becomes about 0.218; the mesh shader undoes this with a power of 1 / 2.2 at
    // its end.
    return glm::pow(glm::max(Vec3(c), Vec3(0.0f)), Vec3(2.2f));
}

// How strongly a light reaches a sphere, for choosing the few that shade it.
float Reach(const LightDraw& light, Vec3 centre, float radius) {
    // A directional light has no distance to fall off with, so its large factor puts it ahead of
    // lamps of similar intensity when only a few lights can be kept.
    if (light.kind == LightDraw::Kind::Directional) {
        return light.intensity * 1000.0f;
    }
    Vec3 toCentre = centre - light.position;
    float centreDistance = glm::length(toCentre);
    // Measured to the sphere's nearest point, 0 when the lamp is inside it, so that a large mesh
    // counts as reached as soon as its edge is.
    float d = std::max(0.0f, centreDistance - radius);
    // This also catches a range of 0 or less, which keeps the division by the range further down
    // from dividing by zero.
    if (d >= light.range) {
        return 0.0f;
    }
    // A lamp inside the sphere skips the cone test: the sphere surrounds it, so some part may lie
    // in the cone whatever the direction. The condition also keeps centreDistance above 0 for the
    // divisions.
    if (light.kind == LightDraw::Kind::Spot && centreDistance > radius) {
        // Outside the cone: the angle to the sphere's centre is wider than
        // the cone's half angle and the sphere's own angular radius.
        float half = Clamp(light.spotAngle * 0.5f, 0.5f, 89.0f) * kDegToRad;
        float toAxis = std::acos(Clamp(glm::dot(toCentre / centreDistance, NormalizedOrZero(light.direction)), -1.0f, 1.0f));
        // With a cone of 30 degrees the half angle is 15. A sphere of radius 1 at distance 2 spans
        // asin(0.5) = 30 degrees to either side, so it is dropped only once its centre is more
        // than 45 degrees off the axis.
        if (toAxis > half + std::asin(Clamp(radius / centreDistance, 0.0f, 1.0f))) {
            return 0.0f;
        }
    }
    // The same falloff as in the shader's AddLight, less its fade to zero at the range, which
    // hardly matters for ranking. Range 10, centre 7 away, radius 2: d is 5, x is 0.5, and the
    // intensity is divided by 7.25.
    float x = d / light.range;
    return light.intensity / (1.0f + 25.0f * x * x);
}

} // namespace

Frustum::Frustum(const Mat4& viewProjection) {
    // The clip-space planes (Gribb and Hartmann) from the rows of the matrix.
    Mat4 m = glm::transpose(viewProjection);
    // The planes in order: left, right, bottom, top, near, far. Their normals point inward, so a
    // point is inside where the plane's value is positive.
    planes[0] = m[3] + m[0];
    planes[1] = m[3] - m[0];
    planes[2] = m[3] + m[1];
    planes[3] = m[3] - m[1];
    planes[4] = m[3] + m[2];
    planes[5] = m[3] - m[2];
    for (Vec4& p : planes) {
        // Scaled to a normal of length 1, so that a plane's value at a point is its distance in
        // world units and can be compared with a sphere's radius in Sees.
        p /= std::max(glm::length(Vec3(p)), 1e-12f);
    }
}

bool Frustum::Sees(Vec3 centre, float radius) const {
    // A sphere is rejected only when it lies wholly behind one plane. Near the frustum's corners
    // one that is just outside may still pass, which costs a draw but loses nothing visible.
    for (const Vec4& p : planes) {
        if (glm::dot(Vec3(p), centre) + p.w < -radius) {
            return false;
        }
    }
    return true;
}

// Needs a current GL context: the initialisers already compile programs and ask GL for the
// renderer's name. Without a font given, the built-in one is used.
Renderer::Renderer(std::unique_ptr<Font> font)
    : font_(font ? std::move(font) : Font::BuiltIn()), depthProgram_("depth", kMeshVertex, kDepthFragment),
      uiProgram_("interface", kUiVertex, kUiFragment), shadows_(std::make_unique<ShadowMaps>()),
      view_(std::make_unique<ViewTarget>()), renderScale_(SoftwareRenderer() ? kSoftwareRenderScale : 1.0f),
      ownRenderScale_(renderScale_) {
    // One mesh program for each pair of filter kind and number of shadowed lights. DrawMesh picks
    // by the same two indices, so this table and its choice have to change together.
    for (int soft = 0; soft < 2; ++soft) {
        for (int shadowed = 0; shadowed <= ShadowMaps::kMaxLights; ++shadowed) {
            // The version line must be the first of a shader and the count must be defined before
            // the body uses it, which is why kMeshFragment itself starts without a version.
            // GlProgram recognises this exact line to adapt it for WebGL.
            std::string source =
                std::string("#version 330 core\n#define SHADOWED ") + std::to_string(shadowed);
            source.append("\n#define SHADOWED_LIGHTS");
            for (int i = 0; i < shadowed; ++i) {
                // For two shadowed lights with the soft filter this writes
                // "SOFT_SHADOWED_LIGHT(0); SHADOWED_LIGHT(1);" on the define's line. The index is
                // a literal because GLSL 3.30 does not allow sampler arrays to be indexed by a
                // loop variable.
                source.append(i == 0 && soft ? " SOFT_SHADOWED_LIGHT(" : " SHADOWED_LIGHT(")
                    .append(std::to_string(i))
                    .append(");");
            }
            source.append("\n").append(kMeshFragment);
            meshPrograms_[static_cast<std::size_t>(soft)][static_cast<std::size_t>(shadowed)] =
                GlProgram(std::string(soft ? "soft " : "") + "mesh with " + std::to_string(shadowed) +
                              " shadowed lights",
                          kMeshVertex, source.c_str());
        }
    }
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // Multiplying by white changes nothing, so plain quads and untextured meshes go through the
    // same shaders as textured ones.
    whiteTexture_ = MakeTexture(1, 1, GL_RGBA, white, false);
    std::vector<std::uint8_t> disc = DiscPixels(128);
    discTexture_ = MakeTexture(128, 128, GL_RED, disc.data(), true);

    // The vertex array remembers the buffer and the layout of UiVertex, so DrawInterface only has
    // to bind it and refill the buffer each frame.
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
}

// The GL context has to be current still, since the names are given back to it here.
Renderer::~Renderer() {
    ForgetMeshes();
    // Font atlases are released only here; ForgetMeshes leaves them alone, as they belong to the
    // font and not to a scene.
    for (auto& [face, texture] : faceTextures_) {
        glDeleteTextures(1, &texture);
    }
    glDeleteTextures(1, &whiteTexture_);
    glDeleteTextures(1, &discTexture_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteVertexArrays(1, &uiVao_);
}

// Empties the caches that are keyed by address. It has to run when geometry or images are
// destroyed: a new object at an old address, with the same revision for a mesh, would otherwise be
// drawn with the old one's GPU copy.
void Renderer::ForgetMeshes() {
    for (auto& [image, texture] : surfaceTextures_) {
        glDeleteTextures(1, &texture);
    }
    surfaceTextures_.clear();
    for (auto& [geometry, mesh] : meshes_) {
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ebo);
        glDeleteVertexArrays(1, &mesh.vao);
    }
    meshes_.clear();
    shadows_->Forget();
}

// Returns the GPU copy of a geometry, made or refilled when the revision differs, or null when
// there is nothing to draw. Callers keep the pointer while further meshes are uploaded, so meshes_
// has to be a container whose elements stay in place as it grows.
const Renderer::GpuMesh* Renderer::Upload(const MeshGeometry& geometry) {
    auto it = meshes_.find(&geometry);
    if (it != meshes_.end() && it->second.revision == geometry.revision) {
        return &it->second;
    }
    // Geometry that has become empty is not drawn, but its earlier buffers stay in the cache until
    // ForgetMeshes.
    if (geometry.positions.empty() || geometry.indices.empty()) {
        return nullptr;
    }
    GpuMesh mesh;
    if (it != meshes_.end()) {
        // Takes over the existing GL names, so that a changed mesh refills its own buffers instead
        // of leaving them behind unowned.
        mesh = it->second;
    } else {
        glGenVertexArrays(1, &mesh.vao);
        glGenBuffers(1, &mesh.vbo);
        glGenBuffers(1, &mesh.ebo);
    }
    std::vector<float> interleaved;
    interleaved.reserve(geometry.positions.size() * 6);
    Vec3 lo(std::numeric_limits<float>::max());
    Vec3 hi(std::numeric_limits<float>::lowest());
    for (std::size_t i = 0; i < geometry.positions.size(); ++i) {
        Vec3 p = geometry.positions[i];
        // A vertex without a normal gets one pointing up, which keeps the two arrays in step when
        // `normals` is shorter.
        Vec3 n = i < geometry.normals.size() ? geometry.normals[i] : Vec3(0, 1, 0);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    mesh.centre = (lo + hi) * 0.5f;
    // Half the diagonal of the bounding box, so the sphere holds every vertex though it may be
    // wider than needed: a box of 2 x 2 x 1 has a diagonal of 3 and a radius of 1.5.
    mesh.radius = glm::length(hi - lo) * 0.5f;
    mesh.indexCount = static_cast<GLsizei>(geometry.indices.size());
    mesh.revision = geometry.revision;
    // Bound before the index buffer, because GL stores the element buffer binding in the current
    // vertex array; that is what lets a draw bind the vertex array alone.
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(geometry.indices.size() * sizeof(std::uint32_t)),
                 geometry.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Six floats to a vertex, 24 bytes: the position at 0, the normal at 12. The locations 0 and 1
    // are those kMeshVertex declares.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    // Unbound so that a later index buffer binding does not end up in this mesh's vertex array.
    glBindVertexArray(0);
    return &(meshes_[&geometry] = mesh);
}

bool Renderer::SoftwareRenderer() {
    // GL returns null here when no context is current; that counts as a hardware renderer.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "SwiftShader"}) {
        if (renderer.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Values outside a quarter to 1 are pulled to the nearer end: 2 becomes 1, and 0.1 becomes 0.25.
void Renderer::SetRenderScale(float scale) {
    renderScale_ = std::clamp(scale, 0.25f, 1.0f);
}

void Renderer::Render(const FrameView& frame, int width, int height) {
    GLint target = 0;
    // Asked before anything is drawn, since the shadow and view passes bind framebuffers of their
    // own. The caller thus chooses the destination simply by binding it.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    if (frame.hasCamera) {
        // The lamps' depth maps first, into their own framebuffer; then the
        // view into its own target at the render scale, scaled up into the
        // caller's target with the finishing touches.
        float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
        Mat4 viewProjection = ViewProjection(frame.camera, aspect);
        DrawShadows(frame, Frustum(viewProjection));
        view_->Begin(width, height, renderScale_);
        Color bg = frame.camera.background;
        // The background's alpha is ignored; the view starts out opaque.
        glClearColor(bg.x, bg.y, bg.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawScene(frame, viewProjection);
        view_->Finish(static_cast<GLuint>(target), width, height, frame.look);
    } else {
        // Without a camera the window is cleared to black directly, and the interface can still be
        // shown on it.
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // DrawInterface sets neither framebuffer nor viewport, so it depends on both branches leaving
    // the caller's target bound with a viewport of the full size.
    DrawInterface(frame, width, height);
}

// Fills in what culling and drawing need to know about a mesh, uploading it if necessary. False
// means there is nothing to draw: no geometry, full transparency or empty arrays. `out` points
// into the frame and into meshes_, so it must not outlive either; its distance is left for
// DrawScene to set.
bool Renderer::Prepare(const MeshDraw& draw, Pending& out) {
    if (!draw.geometry || draw.color.w <= 0.0f) {
        return false;
    }
    const GpuMesh* mesh = Upload(*draw.geometry);
    if (!mesh) {
        return false;
    }
    out = Pending{};
    out.draw = &draw;
    out.mesh = mesh;
    out.centre = Vec3(draw.model * Vec4(mesh->centre, 1.0f));
    // The lengths of the matrix's first three columns are the scales along the object's own axes,
    // whatever its rotation.
    out.axisScale = Vec3(glm::length(Vec3(draw.model[0])), glm::length(Vec3(draw.model[1])),
                         glm::length(Vec3(draw.model[2])));
    // The largest scale is used for all directions, so the sphere still encloses a stretched mesh:
    // a radius of 1.5 under scales of 2, 1 and 3 becomes 4.5.
    out.radius = mesh->radius * std::max({out.axisScale.x, out.axisScale.y, out.axisScale.z});
    return true;
}

void Renderer::DrawShadows(const FrameView& frame, const Frustum& view) {
    if (!frame.look.shadows || frame.look.shadowLights <= 0) {
        // DrawMesh asks shadows_ for slots whatever this setting is, so those of an earlier frame
        // have to be dropped here.
        shadows_->Clear();
        return;
    }
    // Every solid that blocks light, seen by the camera or not: a bar
    // behind the view still shadows the floor in front of it.
    std::vector<ShadowCaster> casters;
    casters.reserve(frame.meshes.size());
    for (const MeshDraw& draw : frame.meshes) {
        Pending p;
        // The limit of 0.999 is the one DrawScene uses to tell solid from see-through, so a mesh
        // is treated alike in both. Prepare comes last, so that meshes which cast nothing are not
        // uploaded for this pass.
        if (!draw.castShadows || draw.color.w < 0.999f || !Prepare(draw, p)) {
            continue;
        }
        // The depth maps are drawn from the same vertex arrays as the view, so casters need no
        // second copy of their geometry.
        casters.push_back({draw.source, draw.model, p.mesh->vao, p.mesh->indexCount, p.centre, p.radius});
    }
    shadows_->Render(frame, view.planes, casters);
}

void Renderer::DrawScene(const FrameView& frame, const Mat4& viewProjection) {
    // Depth testing, blending and culling are set anew here, as the shadow pass and the last
    // frame's interface may have left them otherwise.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    shadows_->BindCubes();
    int fogMode = !frame.look.fog ? 0 : frame.look.fogDensity > 0.0f ? 2 : 1;
    // The soft filter only where the scene asks for a softness.
    softShadows_ = frame.look.shadowSoftness > 0.0f;
    for (GlProgram& program : meshPrograms_[softShadows_ ? 1 : 0]) {
        // What is the same for every mesh of the frame, in every variant.
        program.Use();
        // Uniform values belong to a program and survive switching to another, so setting them
        // here once serves the whole frame. Variants without shadows lack some of these names; the
        // location is then -1 and GL skips the call.
        glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(program.Uniform("uCameraPosition"), 1, glm::value_ptr(frame.camera.position));
        glUniform3fv(program.Uniform("uAmbient"), 1, glm::value_ptr(Linear(frame.look.ambient)));
        glUniform1i(program.Uniform("uFogMode"), fogMode);
        glUniform3fv(program.Uniform("uFogColour"), 1, glm::value_ptr(Linear(frame.look.fogColor)));
        glUniform3f(program.Uniform("uFogParams"), frame.look.fogStart, frame.look.fogEnd, frame.look.fogDensity);
        glUniform1f(program.Uniform("uExposure"), frame.look.exposure);
        glUniform1i(program.Uniform("uToneMapping"), frame.look.toneMapping ? 1 : 0);
        glUniform1i(program.Uniform("uTexture"), 0);
        glUniform1f(program.Uniform("uShadowStrength"), std::clamp(frame.look.shadowStrength, 0.0f, 1.0f));
        glUniform1f(program.Uniform("uShadowBias"), std::max(frame.look.shadowBias, 0.0f));
    }
    // DrawMesh binds surface textures to whichever unit is active, and uTexture reads unit 0;
    // binding the cubes may have left another one active.
    glActiveTexture(GL_TEXTURE0);

    // What the camera can see: each mesh's bounding sphere against the view
    // frustum. Solids are drawn near to far, so that the depth test throws
    // away hidden fragments before they are shaded; see-through surfaces
    // after them, far to near, without writing depth so that they never
    // hide each other.
    Frustum frustum(viewProjection);
    std::vector<Pending> solid;
    std::vector<Pending> transparent;
    solid.reserve(frame.meshes.size());
    for (const MeshDraw& draw : frame.meshes) {
        Pending p;
        // Prepare has to succeed before Sees is asked, because it computes the sphere that is
        // tested.
        if (!Prepare(draw, p) || !frustum.Sees(p.centre, p.radius)) {
            continue;
        }
        // Distance to the sphere's near side: a wall the camera stands beside
        // counts as near even when its centre is far away.
        p.distance = std::max(0.0f, glm::length(p.centre - frame.camera.position) - p.radius);
        (draw.color.w < 0.999f ? transparent : solid).push_back(p);
    }
    std::sort(solid.begin(), solid.end(), [](const Pending& a, const Pending& b) { return a.distance < b.distance; });
    std::sort(transparent.begin(), transparent.end(),
              [](const Pending& a, const Pending& b) { return a.distance > b.distance; });
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (depthPrepass_) {
        // Depth first, without colour: every pixel is then shaded once, by
        // the surface that shows.
        depthProgram_.Use();
        // The matrices are set just as for the mesh programs; the vertex stage's other uniforms
        // affect only outputs that this fragment stage does not read.
        glUniformMatrix4fv(depthProgram_.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        for (const Pending& p : solid) {
            glUniformMatrix4fv(depthProgram_.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(p.draw->model));
            glBindVertexArray(p.mesh->vao);
            glDrawElements(GL_TRIANGLES, p.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The surface that shows now has exactly the depth already stored, so GL_LESS would reject
        // it and leave the solids unshaded. Nothing new is to be written either, hence the depth
        // mask goes off.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
    }
    for (const Pending& p : solid) {
        DrawMesh(p, frame.lights, frame.look);
    }
    // See-through meshes had no part in the pre-pass, so they are tested strictly against the
    // solids' depth again.
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Only the near side of a see-through object, so that its alpha is what
    // shows. Meshes wind counter-clockwise seen from outside; our view is
    // left-handed, which mirrors that to clockwise on screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    for (const Pending& p : transparent) {
        DrawMesh(p, frame.lights, frame.look);
    }
    // Solids are drawn from both sides, since rooms are seen from within; culling must not leak
    // into the next frame.
    glDisable(GL_CULL_FACE);
    // glClear obeys the depth mask: left off, the next frame's clear would not reset the depth
    // buffer.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    // Counts the meshes that passed culling, each once; draws of the pre-pass and the shadow maps
    // are not included.
    lastDrawCount_ = static_cast<int>(solid.size() + transparent.size());
}

// Picks the lights for one mesh, selects the matching program and draws. Relies on DrawScene
// having set the uniforms common to the frame, the blend and depth state, and texture unit 0 as
// the active one.
void Renderer::DrawMesh(const Pending& p, const std::vector<LightDraw>& lights, const SceneLook& look) {
    const MeshDraw& draw = *p.draw;
    // The strongest few lights that reach this object; the fragment shader
    // loops over these only.
    std::array<std::pair<float, const LightDraw*>, kMaxLightsPerObject> chosen{};
    int count = 0;
    for (const LightDraw& light : lights) {
        float reach = Reach(light, p.centre, p.radius);
        // Drops lights that are out of range or whose intensity is 0 or negative.
        if (reach <= 0.0f) {
            continue;
        }
        if (count < kMaxLightsPerObject) {
            chosen[static_cast<std::size_t>(count++)] = {reach, &light};
            continue;
        }
        // Once the list is full, a new light takes the weakest one's place if it reaches further:
        // with 0.2 as the lowest entry, 0.3 replaces it and 0.1 is dropped. min_element looks at
        // the whole array, which is right only because no entry is unused by now.
        auto weakest = std::min_element(chosen.begin(), chosen.end());
        if (weakest->first < reach) {
            *weakest = {reach, &light};
        }
    }
    // Those that cast a shadow this frame first: the program for that many
    // shadowed lights reads their cubes, the rest are lit without shadows.
    auto shadowedEnd = std::stable_partition(chosen.begin(), chosen.begin() + count, [this](const auto& c) {
        return shadows_->SlotOf(c.second) >= 0;
    });
    // Used as an index into the program table below, so shadows_ must not hand out more than
    // ShadowMaps::kMaxLights slots.
    int shadowed = static_cast<int>(shadowedEnd - chosen.begin());
    // The one that lights it most first: its shadow gets the soft filter.
    std::sort(chosen.begin(), shadowedEnd, [](const auto& a, const auto& b) { return a.first > b.first; });
    GlProgram& program = meshPrograms_[softShadows_ ? 1 : 0][static_cast<std::size_t>(shadowed)];
    program.Use();

    // Light i of the shader is entry i of each array, in the order of `chosen`. The shader
    // declares room for MAX_LIGHTS, 8, so kMaxLightsPerObject must not be raised above that on its
    // own.
    std::array<Vec4, kMaxLightsPerObject> position{};
    std::array<Vec4, kMaxLightsPerObject> colour{};
    std::array<Vec4, kMaxLightsPerObject> direction{};
    std::array<float, kMaxLightsPerObject> inner{};
    std::array<GLint, ShadowMaps::kMaxLights> shadowUnit{};
    std::array<Vec4, ShadowMaps::kMaxLights> shadowParams{};
    for (int i = 0; i < count; ++i) {
        const LightDraw& l = *chosen[static_cast<std::size_t>(i)].second;
        auto k = static_cast<std::size_t>(i);
        // The shader turns this back into a whole number and branches on it; the values have to
        // agree with AddLight.
        float kind = l.kind == LightDraw::Kind::Point ? 0.0f : l.kind == LightDraw::Kind::Spot ? 1.0f : 2.0f;
        position[k] = Vec4(l.position, kind);
        colour[k] = Vec4(Linear(l.color) * std::max(l.intensity, 0.0f), l.range);
        // Clamped exactly as in Reach, so that a mesh is not culled from a cone that the shader
        // would still light.
        float half = Clamp(l.spotAngle * 0.5f, 0.5f, 89.0f) * kDegToRad;
        direction[k] = Vec4(NormalizedOrZero(l.direction), std::cos(half));
        // The light fades over the outer fifth of the cone. For 30 degrees the half angle is 15
        // and the fade starts at 12; the cosines, about 0.966 and 0.978, are in the rising order
        // smoothstep needs.
        inner[k] = std::cos(half * 0.8f);
        if (i < shadowed) {
            // The slot tells which cube belongs to the lamp, while k is its place in this mesh's
            // list. A lamp listed first may own slot 2, so uShadowMap[0] then reads unit
            // kFirstUnit + 2.
            int slot = shadows_->SlotOf(&l);
            shadowUnit[k] = ShadowMaps::kFirstUnit + slot;
            shadowParams[k] = shadows_->ParamsOf(slot, look);
        }
    }
    glUniform1i(program.Uniform("uLightCount"), count);
    // With no lights the arrays keep an earlier mesh's values, but the shader's loop stops at
    // uLightCount and does not read them.
    if (count > 0) {
        glUniform4fv(program.Uniform("uLightPosition"), count, glm::value_ptr(position[0]));
        glUniform4fv(program.Uniform("uLightColour"), count, glm::value_ptr(colour[0]));
        glUniform4fv(program.Uniform("uLightDirection"), count, glm::value_ptr(direction[0]));
        glUniform1fv(program.Uniform("uLightInner"), count, inner.data());
    }
    // Sampler uniforms start at unit 0, where the surface texture is. GL refuses a draw in which
    // samplers of different types share a unit, so the cubes' units must be set before drawing.
    if (shadowed > 0) {
        glUniform1iv(program.Uniform("uShadowMap"), shadowed, shadowUnit.data());
        glUniform4fv(program.Uniform("uShadowParams"), shadowed, glm::value_ptr(shadowParams[0]));
    }

    // The inverse transpose keeps normals perpendicular to stretched surfaces: with x doubled, the
    // normal (1, 1, 0) becomes (0.5, 1, 0). The result has no unit length; the fragment shader
    // normalises it.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(draw.model)));
    glUniformMatrix4fv(program.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(draw.model));
    glUniformMatrix3fv(program.Uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
    Vec3 albedo = Linear(draw.color);
    // Alpha is a share and not a colour, so it is passed on without the conversion to linear
    // light.
    glUniform4f(program.Uniform("uColour"), albedo.x, albedo.y, albedo.z, draw.color.w);
    // Emission is converted like a colour, so it is given in sRGB terms although it is a plain
    // vector.
    glUniform3fv(program.Uniform("uEmission"), 1, glm::value_ptr(Linear(Color(draw.emission, 1.0f))));
    glUniform3fv(program.Uniform("uAxisScale"), 1, glm::value_ptr(p.axisScale));
    glUniform1f(program.Uniform("uTextureScale"), draw.textureScale);
    // A value of 0 lets the shader skip the bump step, as the white texture has no slope to tilt
    // the normal by.
    glUniform1f(program.Uniform("uBump"), draw.texture ? std::max(draw.bump, 0.0f) : 0.0f);
    glBindTexture(GL_TEXTURE_2D, draw.texture ? SurfaceTexture(*draw.texture) : whiteTexture_);
    glBindVertexArray(p.mesh->vao);
    glDrawElements(GL_TRIANGLES, p.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
}

// Uploads an image on first use and afterwards finds it by address alone. There is no revision to
// compare, so changed pixels do not show until ForgetMeshes has emptied the cache.
GLuint Renderer::SurfaceTexture(const TextureImage& image) {
    auto it = surfaceTextures_.find(&image);
    if (it != surfaceTextures_.end()) {
        return it->second;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // In this format the sampler decodes rgb from sRGB but returns alpha unchanged, so the height
    // stays as stored. GL reads width * height * 4 bytes, which `rgba` must hold.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Filters within the nearest mipmap level only: 4 texels a lookup instead of the 8 that
    // blending two levels takes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Texture coordinates come from positions and run well beyond 0..1, so the image has to
    // repeat.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    surfaceTextures_[&image] = texture;
    return texture;
}

// Finds a face's atlas texture by the face's address, so the font has to keep its faces in place
// for as long as the renderer uses them.
GLuint Renderer::FaceTexture(const FontFace& face) {
    auto it = faceTextures_.find(&face);
    if (it != faceTextures_.end()) {
        return it->second;
    }
    GLuint texture = MakeTexture(face.atlasWidth, face.atlasHeight, GL_RED, face.atlas.data(), true);
    faceTextures_[&face] = texture;
    return texture;
}

// Collects the whole interface as triangles in one list, then uploads it once and draws it batch
// by batch. The list keeps the order of frame.ui, since later elements must cover earlier ones.
void Renderer::DrawInterface(const FrameView& frame, int width, int height) {
    std::vector<UiVertex> vertices;
    std::vector<UiBatch> batches;
    auto quad = [&](GLuint texture, Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi, Color c) {
        // uvLo.y is the texture's top row, drawn at the quad's top (hi.y).
        if (batches.empty() || batches.back().texture != texture) {
            // Only neighbours with the same texture are joined. Two white quads in a row make one
            // batch of 12 vertices; with a text between them there are three batches, so the
            // layering holds.
            batches.push_back({texture, static_cast<GLint>(vertices.size()), 0});
        }
        // Corners run from lower left counter-clockwise. The lower ones take uvHi.y, as the
        // texture's last row belongs at the bottom.
        UiVertex a{lo.x, lo.y, uvLo.x, uvHi.y, c.x, c.y, c.z, c.w};
        UiVertex b{hi.x, lo.y, uvHi.x, uvHi.y, c.x, c.y, c.z, c.w};
        UiVertex d{hi.x, hi.y, uvHi.x, uvLo.y, c.x, c.y, c.z, c.w};
        UiVertex e{lo.x, hi.y, uvLo.x, uvLo.y, c.x, c.y, c.z, c.w};
        vertices.insert(vertices.end(), {a, b, d, a, d, e});
        batches.back().count += 6;
    };

    // With a camera the overlay is laid over the view as it is scaled up.
    if (!frame.hasCamera && frame.look.overlay.w > 0.0f) {
        quad(whiteTexture_, Vec2(0.0f), Vec2(static_cast<float>(width), static_cast<float>(height)),
             Vec2(0.0f), Vec2(1.0f), frame.look.overlay);
    }
    for (const UiDraw& ui : frame.ui) {
        if (ui.color.w <= 0.0f) {
            continue;
        }
        if (ui.kind == UiDraw::Kind::Quad) {
            GLuint texture = ui.shape == UiDraw::Shape::Circle ? discTexture_ : whiteTexture_;
            quad(texture, ui.rect.min, ui.rect.max, Vec2(0.0f), Vec2(1.0f), ui.color);
            continue;
        }
        if (ui.text.empty()) {
            continue;
        }
        const FontFace& face = font_->Face(ui.fontSize);
        GLuint texture = FaceTexture(face);
        float boxWidth = ui.rect.max.x - ui.rect.min.x;
        // Without wrapping a width of 0 is handed over in place of the box's width.
        std::vector<TextLine> lines = Font::Layout(face, ui.text, ui.wrap ? boxWidth : 0.0f);
        float lineHeight = face.lineHeight;
        // The text's height from the first line's ascent to the last line's descent, which is
        // negative. With ascent 18, descent -6, line height 28 and three lines it is 24 + 56 = 80.
        float block = face.ascent - face.descent + lineHeight * static_cast<float>(lines.size() - 1);
        // The y axis points up, so `top` is the upper edge of the text. A block of 80 centred in a
        // box from 0 to 100 starts at 90 and ends at 10; aligned to the start, it rests on the
        // box's lower edge.
        float top = ui.alignY == UiDraw::Align::End      ? ui.rect.max.y
                    : ui.alignY == UiDraw::Align::Middle ? (ui.rect.min.y + ui.rect.max.y + block) * 0.5f
                                                         : ui.rect.min.y + block;
        // Rounded so that the first baseline falls on a whole pixel; between two rows, linear
        // filtering would smear the glyphs.
        float baseline = std::round(top - face.ascent);
        for (const TextLine& line : lines) {
            // Worked out per line, since the lines differ in width: one of 120 centred in a box
            // from 0 to 200 starts at 40.
            float x = ui.alignX == UiDraw::Align::Start ? ui.rect.min.x
                      : ui.alignX == UiDraw::Align::Middle
                          ? (ui.rect.min.x + ui.rect.max.x - line.width) * 0.5f
                          : ui.rect.max.x - line.width;
            x = std::round(x);
            // The loop has no step of its own: NextCodepoint moves i past the bytes it has read,
            // which also carries it on when a glyph is missing.
            for (std::size_t i = 0; i < line.text.size();) {
                std::uint32_t cp = NextCodepoint(line.text, i);
                const Glyph* g = face.Find(cp);
                // A character the face lacks is left out and takes up no room.
                if (!g) {
                    continue;
                }
                // A space moves the pen on but needs no quad.
                if (cp != ' ') {
                    Vec2 pen(x, baseline);
                    quad(texture, pen + g->min, pen + g->max, g->uvMin, g->uvMax, ui.color);
                }
                x += g->advance;
            }
            baseline -= lineHeight;
        }
    }
    // Leaves before blending and the depth test are touched.
    if (vertices.empty()) {
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that an opaque target stays opaque: alpha 0.5 over 1 gives
    // 0.5 + 0.5 = 1, where the colour factors would give 0.75 and a screenshot would have holes.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    uiProgram_.Use();
    // One unit is one pixel with the origin at the bottom left, as ScreenRect has it.
    Mat4 projection = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
    glUniformMatrix4fv(uiProgram_.Uniform("uProjection"), 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1i(uiProgram_.Uniform("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // The buffer gets new storage each time, so the driver need not wait for an earlier frame
    // still reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    for (const UiBatch& batch : batches) {
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
    }
    glBindVertexArray(0);
    // The depth test stays off; DrawScene turns it on for itself.
    glDisable(GL_BLEND);
}

// Reads whatever framebuffer is bound for reading, from the lower left corner up. The rows
// therefore come bottom first, as WritePng expects with `bottomUp`.
std::vector<std::uint8_t> Renderer::ReadPixels(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Rows are packed without padding to match the vector's size; with an alignment of 8, a row of
    // 3 pixels would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth and stencil share one buffer, attached to both points at once below.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The window's framebuffer is bound again before the status is judged, so this also holds when
    // the constructor throws.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error("the off-screen framebuffer is incomplete");
    }
}

// Like the renderer, the target has to be destroyed while its GL context is current.
OffscreenTarget::~OffscreenTarget() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
}

// Binds for drawing and reading alike, so Renderer::Render finds it as its destination and
// ReadPixels reads from it. The viewport is not changed.
void OffscreenTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

// Copies the colour to the window and stretches it to the given size without regard to
// proportions; afterwards the window is bound for both drawing and reading.
void OffscreenTarget::BlitToWindow(int width, int height) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Linear filtering is allowed for colour only; adding the depth or stencil bit to the mask
    // would make GL reject the copy.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace platform
