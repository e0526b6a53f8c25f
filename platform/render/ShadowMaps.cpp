/*
 * Keeps depth cubes for a few lamps and redraws just the faces whose contents changed. Render
 * first hashes each followed caster's pose to sort movers from resting ones, then picks lamps,
 * matches them to slots left from earlier frames and hands each slot to DrawCube. There a face is
 * skipped, or rebuilt from a cached depth map of the resting casters with the movers drawn on top.
 * SlotOf, BindCubes and ParamsOf read the slots that Render filled, so they belong after it in the
 * same frame.
 */
#include "platform/render/ShadowMaps.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Attribute 0 of each caster's vertex array must hold the position; no other attribute is read.
constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// Nothing to compute: the rasterizer writes the depth by itself.
constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// The cube's faces in OpenGL's order (+x, -x, +y, -y, +z, -z), each looking
// along its axis with the up direction the cube map expects.
struct Face {
    Vec3 look;
    Vec3 up;
};
constexpr std::array<Face, 6> kFaces{{
    {{1, 0, 0}, {0, -1, 0}},
    {{-1, 0, 0}, {0, -1, 0}},
    {{0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {0, 0, -1}},
    {{0, 0, 1}, {0, -1, 0}},
    {{0, 0, -1}, {0, -1, 0}},
}};

// A cautious test: false means the sphere lies wholly behind one plane, while a sphere near a
// corner may pass though it is outside. The planes must have unit normals pointing inwards, or the
// radius would not compare with the distance. At signed distance -3, a radius of 2 is rejected and
// a radius of 4 is kept.
bool SphereInPlanes(const std::array<Vec4, 6>& planes, Vec3 centre, float radius) {
    for (const Vec4& p : planes) {
        if (glm::dot(Vec3(p), centre) + p.w < -radius) {
            return false;
        }
    }
    return true;
}

std::array<Vec4, 6> PlanesOf(const Mat4& viewProjection) {
    // GLM stores columns, so after the transpose m[i] is row i. A visible point satisfies -w <= x,
    // y, z <= w, and each of the six inequalities becomes a row 3 plus or minus row 0, 1 or 2.
    Mat4 m = glm::transpose(viewProjection);
    std::array<Vec4, 6> planes{m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (Vec4& p : planes) {
        // Scaled by the normal's length so that a dot product gives world units; the floor avoids
        // a division by zero for a degenerate matrix.
        p /= std::max(glm::length(Vec3(p)), 1e-12f);
    }
    return planes;
}

// FNV-1a over raw bytes: what a cube was drawn from, to tell when it must be drawn again.
void Mix(std::uint64_t& h, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ bytes[i]) * 1099511628211ull;
    }
}

// A caster's pose as it matters to its shadow: to about a millimetre and a
// thousandth of its axes. A body resting on the floor still wavers by
// millionths of a unit from one physics step to the next; counted exactly,
// that would draw its lamp's faces again every frame for nothing.
void MixPose(std::uint64_t& h, const Mat4& model) {
    // The matrix's bottom row is left out, which is constant for an affine pose. At 1024 steps a
    // unit, 2.0 and 2.0001 both round to 2048, while 2.001 gives 2049 and counts as a move.
    std::array<std::int32_t, 12> q{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) {
            q[static_cast<std::size_t>(column * 3 + row)] =
                static_cast<std::int32_t>(std::lround(model[column][row] * 1024.0f));
        }
    }
    Mix(h, q.data(), sizeof(q));
}

// The mesh counts along with the pose, so swapping the geometry of a caster that stays put also
// changes the signature.
void MixCaster(std::uint64_t& h, const ShadowCaster& c) {
    MixPose(h, c.model);
    Mix(h, &c.vao, sizeof(c.vao));
    Mix(h, &c.indexCount, sizeof(c.indexCount));
}

// Each signature starts from this one value, so equal inputs in equal order give equal hashes. A
// face without movers keeps it as its moving signature.
constexpr std::uint64_t kEmptySignature = 1469598103934665603ull;

// Allocates storage without contents: a face holds undefined depths until it is cleared or copied
// into. The new cube stays bound to the active texture unit.
GLuint MakeCube(int resolution) {
    GLuint cube = 0;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    }
    // Compared by the sampler, filtered 2x2: a lookup returns how much of the
    // neighbourhood is lit, not a raw depth.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // Lookups give the result of comparing the reference depth with the stored one: lit where the
    // reference is less than or equal to it.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return cube;
}

} // namespace

ShadowMaps::ShadowMaps() : program_("shadow", kShadowVertex, kShadowFragment) {
    glGenFramebuffers(1, &framebuffer_);
    glGenFramebuffers(1, &copyFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, copyFramebuffer_);
    // With no colour attachment, the draw and read buffers must be none for a 3.3 framebuffer to
    // be complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    emptyCube_ = MakeCube(1);
    // An empty cube reads as far away: nothing is shadowed by it.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Depth only: no colour to draw or read.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    for (int face = 0; face < 6; ++face) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                               emptyCube_, 0);
        // Depth 1 is the far plane. The clear value is context state, and DrawFace clears with
        // whatever value is current then.
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
#if !UNHOOKED_GLES
    // (ES filters across a cube's faces always.)
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
#endif
}

// Slots that were never allocated hold name 0, which the delete calls ignore. The context must
// still be current.
ShadowMaps::~ShadowMaps() {
    for (Slot& s : slots_) {
        glDeleteTextures(1, &s.cube);
        glDeleteTextures(1, &s.still);
    }
    glDeleteTextures(1, &emptyCube_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteFramebuffers(1, &copyFramebuffer_);
}

// Only the links to lights go. The cubes, positions and signatures stay, which is how Render finds
// a lamp's old cube again after calling this.
void ShadowMaps::Clear() {
    for (Slot& s : slots_) {
        s.light = nullptr;
    }
    lastRedrawn_ = 0;
    lastStillRedrawn_ = 0;
}

void ShadowMaps::Forget() {
    for (Slot& s : slots_) {
        // Signatures know a mesh by its vertex array name and index count, and OpenGL may hand a
        // deleted name out again. Without this reset a new mesh could pass for the old one.
        s.drawn = false;
        s.stillSignature = {};
    }
    // Casters seen next are entered afresh, as standing still.
    motion_.clear();
}

int ShadowMaps::lastActive() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.light; }));
}

int ShadowMaps::SlotOf(const LightDraw* light) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        // Matches by address, so the pointer must come from the same list of lights that Render
        // was given. The null check keeps a null light from matching a free slot.
        if (slots_[i].light == light && light) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Both cubes are remade together, because DrawCube copies whole faces between them at a single
// size.
void ShadowMaps::Allocate(Slot& slot, int resolution) {
    if (slot.cube && slot.resolution == resolution) {
        return;
    }
    glDeleteTextures(1, &slot.cube);
    glDeleteTextures(1, &slot.still);
    slot.cube = MakeCube(resolution);
    slot.still = MakeCube(resolution);
    slot.resolution = resolution;
    // The new textures hold nothing yet, so no earlier signature may vouch for them.
    slot.drawn = false;
    slot.stillSignature = {};
}

void ShadowMaps::FollowMotion(const std::vector<ShadowCaster>& casters) {
    ++frame_;
    // DrawCube subtracts this pointer to get a caster's index in moving_, so the vector must not
    // be changed or reallocated before Render ends.
    casterBase_ = casters.data();
    moving_.assign(casters.size(), 0);
    for (std::size_t i = 0; i < casters.size(); ++i) {
        const ShadowCaster& c = casters[i];
        if (!c.source) {
            continue;
        }
        std::uint64_t pose = kEmptySignature;
        MixCaster(pose, c);
        // A newcomer is dated kRestFrames back and so counts as still at once. Casters sharing a
        // source but differing in pose or mesh would overwrite each other's entry and keep
        // counting as moving.
        auto [it, added] = motion_.try_emplace(c.source, Motion{pose, frame_ - kRestFrames, frame_});
        Motion& m = it->second;
        if (m.pose != pose) {
            m.pose = pose;
            m.changed = frame_;
        }
        m.seen = frame_;
        // A pose that last changed in frame 100 counts as moving through frame 129 (difference 29)
        // and as still from frame 130.
        moving_[i] = frame_ - m.changed < kRestFrames ? 1 : 0;
    }
    // Forget the renderers that are gone or hidden.
    std::erase_if(motion_, [this](const auto& entry) { return entry.second.seen != frame_; });
}

void ShadowMaps::Render(const FrameView& frame, const std::array<Vec4, 6>& viewPlanes,
                        const std::vector<ShadowCaster>& casters) {
    // Both calls come before the early return: a frame without shadows must leave no slot with a
    // light, and the motion history goes on being followed.
    Clear();
    FollowMotion(casters);
    const SceneLook& look = frame.look;
    int wanted = std::clamp(look.shadowLights, 0, kMaxLights);
    if (!look.shadows || wanted == 0) {
        return;
    }
    int resolution = std::clamp(look.shadowResolution, 32, 2048);

    // The lamps whose light the view can see, nearest the camera first.
    std::vector<const LightDraw*> lamps;
    // A range beyond kNear is needed for a projection whose far plane lies past its near plane.
    // Lamps whose sphere of light misses the view are dropped before the count is limited.
    for (const LightDraw& l : frame.lights) {
        if (l.shadows && l.kind != LightDraw::Kind::Directional && l.intensity > 0.0f && l.range > kNear &&
            SphereInPlanes(viewPlanes, l.position, l.range)) {
            lamps.push_back(&l);
        }
    }
    Vec3 eye = frame.camera.position;
    std::sort(lamps.begin(), lamps.end(), [eye](const LightDraw* a, const LightDraw* b) {
        return glm::length(a->position - eye) < glm::length(b->position - eye);
    });
    if (static_cast<int>(lamps.size()) > wanted) {
        lamps.resize(static_cast<std::size_t>(wanted));
    }

    // A lamp keeps the slot it had (and with it a cube that may still be
    // valid); the others take the free slots.
    std::vector<const LightDraw*> unplaced;
    // All matches are made before any free slot is given out, so a new lamp cannot take the cube
    // of one that is still here. Position and range must be exactly equal, and the test for a null
    // light stops two identical lamps from sharing a slot.
    for (const LightDraw* l : lamps) {
        auto same = std::find_if(slots_.begin(), slots_.end(), [l](const Slot& s) {
            return !s.light && s.drawn && s.position == l->position && s.range == l->range;
        });
        if (same != slots_.end()) {
            same->light = l;
        } else {
            unplaced.push_back(l);
        }
    }
    for (const LightDraw* l : unplaced) {
        // Prefer a slot no lamp used lately over one whose cube may come back.
        auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.light && !s.drawn; });
        if (free == slots_.end()) {
            // This always finds one: there are at most kMaxLights lamps, as many as there are
            // slots, and each takes one.
            free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.light; });
        }
        free->light = l;
        // The cube holds another lamp's depths, so every face must be drawn.
        free->drawn = false;
    }

    // Render ends by undoing the offset, the colour mask and the framebuffer binding; the depth,
    // blend, cull and viewport state stays as set here. Depth writes must be on for the clears to
    // work, and with culling off both sides of a triangle block light.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Slope-scaled offset: surfaces seen edge-on from the lamp do not shadow themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Positive values push depths away from the lamp: 1.5 times the surface's depth slope plus two
    // of the smallest depth steps.
    glPolygonOffset(1.5f, 2.0f);
    program_.Use();
    std::vector<const ShadowCaster*> inReach;
    for (Slot& slot : slots_) {
        if (!slot.light) {
            continue;
        }
        // Comes before DrawCube, since a changed resolution clears the drawn flag that it reads.
        Allocate(slot, resolution);
        const LightDraw& l = *slot.light;
        inReach.clear();
        for (const ShadowCaster& c : casters) {
            // Keeps a caster whose sphere enters the lamp's range: at distance 7 with radius 3 its
            // nearest point is 4 away, inside a range of 5.
            if (glm::length(c.centre - l.position) - c.radius < l.range) {
                inReach.push_back(&c);
            }
        }
        if (slot.position != l.position || slot.range != l.range) {
            slot.drawn = false;
            slot.stillSignature = {};
        }
        // DrawCube builds its matrices from the slot's own position and range, so they are stored
        // first.
        slot.position = l.position;
        slot.range = l.range;
        DrawCube(slot, inReach);
        // Set only now, because DrawCube uses the old value to decide whether the signatures can
        // be relied on.
        slot.drawn = true;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowMaps::DrawCube(Slot& slot, const std::vector<const ShadowCaster*>& casters) {
    glViewport(0, 0, slot.resolution, slot.resolution);
    // Six square views of 90 degrees meet edge to edge and cover every direction from the lamp.
    Mat4 projection = glm::perspectiveRH_NO(glm::radians(90.0f), 1.0f, kNear, slot.range);
    std::vector<const ShadowCaster*> still;
    std::vector<const ShadowCaster*> moving;
    for (int face = 0; face < 6; ++face) {
        const Face& f = kFaces[static_cast<std::size_t>(face)];
        Mat4 viewProjection = projection * glm::lookAtRH(slot.position, slot.position + f.look, f.up);
        std::array<Vec4, 6> planes = PlanesOf(viewProjection);
        still.clear();
        moving.clear();
        std::uint64_t stillSignature = kEmptySignature;
        // With the matrix in the hash, a moved lamp or a new range invalidates the face, and a
        // face without casters still has a signature of its own.
        Mix(stillSignature, &viewProjection, sizeof(viewProjection));
        std::uint64_t movingSignature = kEmptySignature;
        for (const ShadowCaster* c : casters) {
            if (!SphereInPlanes(planes, c->centre, c->radius)) {
                continue;
            }
            // The pointer's offset is the caster's index, so the casters must be elements of the
            // vector last passed to FollowMotion.
            bool moves = moving_[static_cast<std::size_t>(c - casterBase_)] != 0;
            (moves ? moving : still).push_back(c);
            MixCaster(moves ? movingSignature : stillSignature, *c);
        }
        // A caster that comes to rest moves from one list to the other. That changes both
        // signatures, so the face and its still map are drawn once more although nothing moved
        // that frame.
        std::uint64_t signature = stillSignature;
        Mix(signature, &movingSignature, sizeof(movingSignature));
        auto k = static_cast<std::size_t>(face);
        if (slot.drawn && slot.signature[k] == signature) {
            continue;
        }
        slot.signature[k] = signature;
        ++lastRedrawn_;
        if (slot.stillSignature[k] != stillSignature) {
            DrawFace(slot.still, face, viewProjection, still, true);
            slot.stillSignature[k] = stillSignature;
            ++lastStillRedrawn_;
        }
        // The still face copied, the movers (if any are left) drawn over it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFramebuffer_);
        // Only the read side switches to the copy framebuffer; the draw side stays on
        // framebuffer_. Both cubes share one depth format, which a depth blit requires.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, slot.still, 0);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, slot.cube, 0);
        glBlitFramebuffer(0, 0, slot.resolution, slot.resolution, 0, 0, slot.resolution, slot.resolution,
                          GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        if (!moving.empty()) {
            // Not cleared, so the copied depths stay and the depth test keeps whichever surface is
            // nearer the lamp. With no movers the copy alone wipes out those that have left.
            DrawFace(slot.cube, face, viewProjection, moving, false);
        }
    }
    glBindVertexArray(0);
}

// Expects framebuffer_ bound for drawing, the shadow program in use and the viewport set to the
// cube's resolution.
void ShadowMaps::DrawFace(GLuint cube, int face, const Mat4& viewProjection,
                          const std::vector<const ShadowCaster*>& casters, bool clear) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                           cube, 0);
    if (clear) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glUniformMatrix4fv(program_.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    for (const ShadowCaster* c : casters) {
        glUniformMatrix4fv(program_.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(c->model));
        glBindVertexArray(c->vao);
        // Indices are 32-bit and read from the start of the element buffer recorded in the vertex
        // array.
        glDrawElements(GL_TRIANGLES, c->indexCount, GL_UNSIGNED_INT, nullptr);
    }
}

void ShadowMaps::BindCubes() const {
    for (int i = 0; i < kMaxLights; ++i) {
        const Slot& s = slots_[static_cast<std::size_t>(i)];
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kFirstUnit + i));
        // A slot without a light gets the empty cube, so its unit still holds a complete depth
        // cube, one that reads as lit.
        glBindTexture(GL_TEXTURE_CUBE_MAP, s.light ? s.cube : emptyCube_);
    }
    glActiveTexture(GL_TEXTURE0);
}

Vec4 ShadowMaps::ParamsOf(int slot, const SceneLook& look) const {
    const Slot& s = slots_[static_cast<std::size_t>(slot)];
    // At distance 1 a 90 degree face is 2 units wide, so a resolution of 1024 gives texels of
    // about 0.00195. A slot never allocated gives 0.
    float texel = s.resolution > 0 ? 2.0f / static_cast<float>(s.resolution) : 0.0f;
    // The far value is kept at twice kNear or more, so near and far never coincide even for an
    // unused slot. The slot index is not checked: SlotOf's -1 must not be passed in.
    return Vec4(kNear, std::max(s.range, kNear * 2.0f), texel, std::max(look.shadowSoftness, 0.0f) * texel);
}

} // namespace platform
