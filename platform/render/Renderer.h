#pragma once
// The OpenGL 3.3 core renderer: forward shading of the scene's meshes with a
// handful of point, spot and directional lights per object (only those that
// reach it), an ambient term and fog (linear or exponential), procedural
// surface textures with mipmaps and a bump from their height, see-through
// materials drawn after the solids from far to near, a full-screen overlay
// colour, and the interface (panels, images, text) on top in window pixels.
// Meshes outside the view are skipped; solids are drawn nearest first so
// that hidden fragments are rejected before they are shaded. The main lamps
// cast shadows from cubes of depth maps (ShadowMaps).
//
// Colours are taken as sRGB, lit in linear space, scaled by the exposure,
// tone mapped when the scene asks for it, and written back as sRGB. The 3D
// view is drawn at the render scale into a target of its own and scaled up
// to the window by one pass that adds the vignette, the film grain and the
// overlay colour (ViewTarget); the interface is drawn at the window's size.

#include "platform/render/Font.h"
#include "platform/render/FrameView.h"
#include "platform/render/GlProgram.h"
#include "platform/render/ShadowMaps.h"
#include "platform/render/ViewTarget.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

/// The six planes of a camera's view volume, for skipping what it cannot see.
struct Frustum {
    explicit Frustum(const Mat4& viewProjection);
    /// Whether a sphere is at least partly inside.
    bool Sees(Vec3 centre, float radius) const;
    std::array<Vec4, 6> planes;
};

class Renderer {
public:
    /// At most this many lights shade one object (the strongest near it).
    static constexpr int kMaxLightsPerObject = 8;

    /// Needs a current OpenGL 3.3 core context. Throws std::runtime_error
    /// when a shader does not build.
    explicit Renderer(std::unique_ptr<Font> font = Font::LoadDefault());
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws the frame into the bound framebuffer, `width` x `height` pixels.
    void Render(const FrameView& frame, int width, int height);
    /// The bound framebuffer's pixels, RGBA, bottom row first.
    static std::vector<std::uint8_t> ReadPixels(int width, int height);

    Font& font() { return *font_; }
    /// Meshes drawn by the last Render (after culling what the camera cannot see).
    int lastDrawCount() const { return lastDrawCount_; }
    /// Lamps that cast shadows in the last Render, and how many of their
    /// cubes had to be drawn again (the others were still valid).
    int lastShadowLights() const { return shadows_->lastActive(); }
    int lastShadowRedraws() const { return shadows_->lastRedrawn(); }
    /// Of those, the faces whose still casters were drawn again as well.
    int lastShadowStillRedraws() const { return shadows_->lastStillRedrawn(); }
    /// Lay the solids' depth down first, then shade only what shows.
    void SetDepthPrepass(bool on) { depthPrepass_ = on; }
    /// The 3D view's size as a part of the window's a side (0.25 to 1; the
    /// interface always has the window's). A software renderer, which pays
    /// for every shaded pixel on the processor, starts at
    /// kSoftwareRenderScale, a graphics card at 1.
    static constexpr float kSoftwareRenderScale = 0.5f;
    void SetRenderScale(float scale);
    float renderScale() const { return renderScale_; }
    /// The scale it started at for this GPU.
    float ownRenderScale() const { return ownRenderScale_; }
    /// Whether the context's renderer is one of Mesa's or another software
    /// rasteriser (llvmpipe, softpipe, SwiftShader).
    static bool SoftwareRenderer();
    /// Drops the GPU copies of meshes and surface textures (a scene was unloaded).
    void ForgetMeshes();

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ebo = 0;
        GLsizei indexCount = 0;
        std::uint64_t revision = 0;
        Vec3 centre{0.0f};
        float radius = 0.0f;
    };
    // A mesh that survived culling, with its world bounding sphere.
    struct Pending {
        const MeshDraw* draw = nullptr;
        const GpuMesh* mesh = nullptr;
        Vec3 centre{0.0f};
        Vec3 axisScale{1.0f};
        float radius = 0.0f;
        float distance = 0.0f;
    };
    const GpuMesh* Upload(const MeshGeometry& geometry);
    /// The draw's mesh on the GPU with its world bounds; false for nothing to draw.
    bool Prepare(const MeshDraw& draw, Pending& out);
    void DrawShadows(const FrameView& frame, const Frustum& view);
    void DrawScene(const FrameView& frame, const Mat4& viewProjection);
    void DrawMesh(const Pending& p, const std::vector<LightDraw>& lights, const SceneLook& look);
    void DrawInterface(const FrameView& frame, int width, int height);
    GLuint FaceTexture(const FontFace& face);
    GLuint SurfaceTexture(const TextureImage& image);

    std::unique_ptr<Font> font_;
    /// The mesh shader for 0 to ShadowMaps::kMaxLights shadowed lights: [0]
    /// each shadow by the sampler's 2x2 filter, [1] the shadow of the lamp
    /// that lights a mesh most softened by four of them (a softness above 0).
    std::array<std::array<GlProgram, ShadowMaps::kMaxLights + 1>, 2> meshPrograms_;
    bool softShadows_ = true;
    GlProgram depthProgram_;
    GlProgram uiProgram_;
    std::unique_ptr<ShadowMaps> shadows_;
    std::unique_ptr<ViewTarget> view_;
    std::unordered_map<const MeshGeometry*, GpuMesh> meshes_;
    std::unordered_map<const FontFace*, GLuint> faceTextures_;
    std::unordered_map<const TextureImage*, GLuint> surfaceTextures_;
    GLuint whiteTexture_ = 0;
    GLuint discTexture_ = 0;
    GLuint uiVao_ = 0;
    GLuint uiVbo_ = 0;
    int lastDrawCount_ = 0;
    bool depthPrepass_ = true;
    float renderScale_ = 1.0f;
    float ownRenderScale_ = 1.0f;
};

/// A framebuffer of its own (colour and depth) for screenshots and tests, so
/// that what is read back never depends on the window being visible.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    void Bind() const;
    /// Copies the image to the window's framebuffer, `width` x `height`.
    void BlitToWindow(int width, int height) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    GLuint fbo_ = 0;
    GLuint colour_ = 0;
    GLuint depth_ = 0;
};

} // namespace platform
