#pragma once
// Shadows of the main lamps. Each frame the few lamps that cast shadows and
// are nearest the view (at most SceneLook::shadowLights) each get a cube of
// six depth maps seen from the lamp, drawn from every mesh that blocks light
// within the lamp's range. The mesh shader compares a fragment's distance to
// the lamp with the cube's and filters the comparison (the sampler's own 2x2
// filter, and four taps spread by the softness), so the bars and the enemy
// lay soft-edged shadows on the floor and the walls.
//
// A face of a cube is only drawn again when something it sees moved (the
// signature of its casters' poses changes): a lamp over still bars costs
// nothing after the first frame, and the enemy walking under a lamp redraws
// only the faces he is seen in. Each cube keeps a second one drawn from the
// casters that stand still (the walls, the bars, the bed); a face that only
// a moving caster changed is copied from it and the movers drawn over the
// copy, so the enemy or the swinging man costs his own few meshes a face,
// not the whole room's.
// Directional lights cast no shadows here (the level has none that need it).

#include "platform/render/FrameView.h"
#include "platform/render/GlProgram.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

/// A mesh that may block a lamp's light: its GPU triangles and world bounds.
struct ShadowCaster {
    /// What it is drawn for (its renderer), followed from frame to frame to
    /// tell the casters that move from those that stand still; null for one
    /// that is not followed (taken as standing still).
    const void* source = nullptr;
    Mat4 model{1.0f};
    GLuint vao = 0;
    GLsizei indexCount = 0;
    Vec3 centre{0.0f};
    float radius = 0.0f;
};

class ShadowMaps {
public:
    static constexpr int kMaxLights = 4;
    /// The texture units the cubes are bound to: kFirstUnit and the next ones.
    static constexpr int kFirstUnit = 1;
    /// How close to a lamp its maps start (world units).
    static constexpr float kNear = 0.05f;

    /// Needs a current OpenGL 3.3 core context.
    ShadowMaps();
    ~ShadowMaps();
    ShadowMaps(const ShadowMaps&) = delete;
    ShadowMaps& operator=(const ShadowMaps&) = delete;

    /// Chooses this frame's shadow lamps among `frame.lights` (nearest the
    /// camera first, those whose reach the view can see) and draws the cubes
    /// that changed. Binds its own framebuffer and viewport: the caller
    /// binds its target again afterwards.
    void Render(const FrameView& frame, const std::array<Vec4, 6>& viewPlanes,
                const std::vector<ShadowCaster>& casters);
    /// Turns the shadows off for the frame (the scene has none).
    void Clear();
    /// Every cube is drawn again at its next use (the meshes were dropped).
    void Forget();

    /// The slot of one of this frame's lights (an element of frame.lights),
    /// -1 when it casts no shadow this frame.
    int SlotOf(const LightDraw* light) const;
    /// Binds each slot's cube to texture unit kFirstUnit + slot.
    void BindCubes() const;
    /// A slot's figures for the mesh shader: near, far, the size of a texel a
    /// unit from the lamp, the filter's spread.
    Vec4 ParamsOf(int slot, const SceneLook& look) const;

    /// A caster that has not moved for this many frames counts as standing still.
    static constexpr int kRestFrames = 30;

    /// Cube faces drawn again by the last Render (the others were still valid).
    int lastRedrawn() const { return lastRedrawn_; }
    /// Of those, the faces whose still casters had to be drawn again too (the
    /// rest were copied from the still cube with only the movers drawn).
    int lastStillRedrawn() const { return lastStillRedrawn_; }
    /// Lamps casting shadows in the last Render.
    int lastActive() const;

private:
    struct Slot {
        GLuint cube = 0;  // what the mesh shader reads: every caster
        GLuint still = 0; // the casters standing still only
        int resolution = 0;
        const LightDraw* light = nullptr; // this frame's light, or null
        Vec3 position{0.0f};
        float range = 0.0f;
        std::array<std::uint64_t, 6> signature{};      // what each face was last drawn from
        std::array<std::uint64_t, 6> stillSignature{}; // the same for the still cube; 0 not drawn
        bool drawn = false;
    };
    // When a followed caster's pose last changed.
    struct Motion {
        std::uint64_t pose = 0;
        long changed = 0;
        long seen = 0;
    };
    void Allocate(Slot& slot, int resolution);
    /// Notes which casters moved lately (moving_ follows `casters`).
    void FollowMotion(const std::vector<ShadowCaster>& casters);
    /// Draws the faces whose casters moved.
    void DrawCube(Slot& slot, const std::vector<const ShadowCaster*>& casters);
    void DrawFace(GLuint cube, int face, const Mat4& viewProjection,
                  const std::vector<const ShadowCaster*>& casters, bool clear);

    GlProgram program_;
    GLuint framebuffer_ = 0;
    GLuint copyFramebuffer_ = 0; // reads a still face to copy it
    GLuint emptyCube_ = 0; // bound to the units of unused slots
    std::array<Slot, kMaxLights> slots_{};
    std::unordered_map<const void*, Motion> motion_;
    std::vector<char> moving_;                 // per caster of this frame: moved within kRestFrames
    const ShadowCaster* casterBase_ = nullptr; // this frame's casters, which moving_ follows
    long frame_ = 0;
    int lastRedrawn_ = 0;
    int lastStillRedrawn_ = 0;
};

} // namespace platform
